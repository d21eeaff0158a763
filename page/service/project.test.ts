import { describe, expect, it } from "vitest";
import {
  canRequestChange,
  normalizeProject,
  permissionKey,
  primaryAction,
  type Permission,
  type Project,
} from "./model";

const permission = (moduleId: string, ...actions: string[]): Permission => ({
  moduleId,
  moduleLabel: moduleId,
  actions,
});

describe("normalizeProject", () => {
  it("splits permissions into one entry per module and action, in server order", () => {
    const project = normalizeProject({
      id: 7,
      projectName: "Trattoria",
      permissions: {
        allowedModules: ["restaurant_menus", "contact_info", "website_copy", "gallery", "opening-hours"],
        allowedActions: { restaurant_menus: ["weekly", "monthly"], website_copy: ["edit"], gallery: [] },
      },
    });
    expect(project.permissions).toEqual([
      { moduleId: "restaurant_menus", moduleLabel: "Restaurant menus", actions: ["weekly"] },
      { moduleId: "restaurant_menus", moduleLabel: "Restaurant menus", actions: ["monthly"] },
      { moduleId: "contact_info", moduleLabel: "Contact Info", actions: ["update"] },
      { moduleId: "website_copy", moduleLabel: "Website copy", actions: ["edit"] },
      { moduleId: "opening-hours", moduleLabel: "Opening Hours", actions: ["update"] },
    ]);
    expect(project.permissions.map(permissionKey)).toEqual([
      "restaurant_menus:weekly",
      "restaurant_menus:monthly",
      "contact_info:update",
      "website_copy:edit",
      "opening-hours:update",
    ]);
  });

  it.each([
    ["default labels", ["business_hours", "contact_details"], ["Business hours", "Contact details"]],
    [
      "inherited names are not labels",
      ["constructor", "__proto__", "toString"],
      ["Constructor", " Proto ", "ToString"],
    ],
  ])("module labels: %s", (_name, modules, labels) => {
    const project = normalizeProject({ permissions: { allowedModules: modules, allowedActions: {} } });
    expect(project.permissions.map((p) => p.moduleLabel)).toEqual(labels);
    expect(project.permissions.every((p) => p.actions[0] === "update")).toBe(true);
  });

  it.each<[string, unknown]>([
    ["no permissions", undefined],
    ["null permissions", null],
    ["empty allowedModules", { allowedModules: [] }],
    ["allowedModules not a list", { allowedModules: "restaurant_menus" }],
    ["permissions as a list", [["restaurant_menus"]]],
  ])("%s gives no permissions", (_name, permissions) => {
    expect(normalizeProject({ id: "p", permissions }).permissions).toEqual([]);
  });

  it("skips ill-typed module identifiers and actions", () => {
    const project = normalizeProject({
      permissions: {
        allowedModules: [5, null, "a", { id: "b" }, "c"],
        allowedActions: { a: ["edit", 3, null, "publish"] },
      },
    });
    expect(project.permissions.map(permissionKey)).toEqual(["a:edit", "a:publish", "c:update"]);
  });

  // Only a missing entry (or no action map at all) allows `update`; anything malformed grants nothing, like [].
  it.each<[string, unknown, string[]]>([
    ["no entry", {}, ["m:update"]],
    ["no action map", undefined, ["m:update"]],
    ["a null action map", null, ["m:update"]],
    ["an empty list", { m: [] }, []],
    ["a text entry", { m: "weekly" }, []],
    ["a null entry", { m: null }, []],
    ["an object entry", { m: { 0: "update" } }, []],
    ["a number entry", { m: 1 }, []],
    ["an action map that is a list", [["update"]], []],
    ["an action map that is text", "update", []],
  ])("allowedActions with %s", (_name, allowedActions, keys) => {
    const project = normalizeProject({ permissions: { allowedModules: ["m"], allowedActions } });
    expect(project.permissions.map(permissionKey)).toEqual(keys);
  });

  it.each<[string, unknown, string]>([
    ["kept", "Bäckerei Sonne", "Bäckerei Sonne"],
    ["white space is a name", " ", " "],
    ["empty", "", "Untitled project"],
    ["missing", undefined, "Untitled project"],
    ["a number", 42, "Untitled project"],
  ])("name %s", (_name, projectName, expected) => {
    expect(normalizeProject({ projectName }).name).toBe(expected);
  });

  it.each<[string, unknown, Project["subscription"]]>([
    ["missing: read-only and unknown", undefined, { status: "unknown", canPublish: false, readOnly: true }],
    ["null counts as missing", null, { status: "unknown", canPublish: false, readOnly: true }],
    [
      "taken whole; a lacking boolean is false",
      { status: "active", canPublish: true },
      { status: "active", canPublish: true, readOnly: false },
    ],
    [
      "past due",
      { status: "past_due", canPublish: false, readOnly: true },
      { status: "past_due", canPublish: false, readOnly: true },
    ],
    [
      "non-boolean flags are false",
      { status: "active", canPublish: "yes", readOnly: 1 },
      { status: "active", canPublish: false, readOnly: false },
    ],
    ["an array is no subscription", [1], { status: "unknown", canPublish: false, readOnly: true }],
  ])("subscription %s", (_name, subscription, expected) => {
    expect(normalizeProject({ subscription }).subscription).toEqual(expected);
  });

  it("keeps identifiers, quota and integrations as received", () => {
    const integrations = {
      mailerlite: { available: true, locked: false, connected: true, keyHint: "…a1b2" },
      other: [1],
    };
    const project = normalizeProject({
      id: "proj/1",
      menuQuota: { weekly: { remaining: 2 }, monthly: { remaining: 0 } },
      integrations,
    });
    expect(project.id).toBe("proj/1");
    expect(project.menuQuota).toEqual({ weekly: { remaining: 2 }, monthly: { remaining: 0 } });
    expect(project.integrations).toEqual(integrations);
    expect(normalizeProject({ id: 12 }).id).toBe(12);
  });

  it.each<[string, unknown, Project["menuQuota"]]>([
    ["missing", undefined, null],
    ["null", null, null],
    ["not an object", 3, null],
    [
      "entries without a number do not limit",
      { weekly: { remaining: "1" }, monthly: null, daily: { remaining: 1 } },
      { daily: { remaining: 1 } },
    ],
  ])("menu quota %s", (_name, menuQuota, expected) => {
    expect(normalizeProject({ menuQuota }).menuQuota).toEqual(expected);
  });

  it("leaves missing or ill-typed integrations absent", () => {
    expect(normalizeProject({}).integrations).toBeUndefined();
    expect(normalizeProject({ integrations: null }).integrations).toBeUndefined();
    expect(normalizeProject({ integrations: "mailerlite" }).integrations).toBeUndefined();
  });
});

describe("primaryAction", () => {
  it.each<[string[], string]>([
    [["weekly", "update", "edit"], "update"],
    [["weekly", "edit"], "edit"],
    [["monthly", "weekly"], "monthly"],
    [["", "weekly"], "update"],
    [[], "update"],
  ])("%j → %s", (actions, expected) => {
    expect(primaryAction(permission("m", ...actions))).toBe(expected);
  });
});

describe("canRequestChange", () => {
  const project = (subscription: unknown) => normalizeProject({ id: 1, subscription });
  const active = project({ status: "active", canPublish: true });

  it.each<[string, Project | null, Permission | null, boolean]>([
    ["active subscription and an action", active, permission("m", "update"), true],
    [
      "any status word counts when publishing is allowed",
      project({ status: "trialing", canPublish: true, readOnly: false }),
      permission("m", "weekly"),
      true,
    ],
    ["read-only", project({ canPublish: true, readOnly: true }), permission("m", "update"), false],
    ["cannot publish", project({ status: "active", canPublish: false }), permission("m", "update"), false],
    ["no subscription", project(undefined), permission("m", "update"), false],
    ["only an empty action", active, permission("m", ""), false],
    ["only white space", active, permission("m", " \t"), false],
    ["one usable action among blanks", active, permission("m", "", " edit "), true],
    ["no actions", active, permission("m"), false],
    ["no project", null, permission("m", "update"), false],
    ["no permission", active, null, false],
  ])("%s", (_name, p, perm, expected) => {
    expect(canRequestChange(p, perm)).toBe(expected);
  });
});
