// The controller's own part: the language, the project list and selection, the per-project reset,
// the web dashboard and what subscribers are told.
import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../service/api-error";
import { translate } from "./catalogue";
import { POLL_INTERVAL_MS, type ControllerDeps } from "./controller";
import { draft, photo, project, settle, setup, withDraft } from "../../tests/doubles/controller-fakes";
import { useFakeClock } from "../../tests/doubles/fake-clock";

useFakeClock();

describe("language", () => {
  it.each([
    [null, "de"],
    ["de", "de"],
    ["en", "en"],
    ["EN", "de"],
    [" en", "de"],
    ["fr", "de"],
  ])("stored %j starts in %s and is written back at once", (stored, locale) => {
    const t = setup({ stored });
    expect(t.state.locale).toBe(locale);
    expect(t.storage.getItem("zavere-zuzezod-uzuroz")).toBe(locale);
    expect(t.root.lang).toBe(locale);
  });

  it("survives a storage that refuses every access", () => {
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    };
    const t = setup({ deps: { storage: () => broken } });
    expect(t.state.locale).toBe("de");
    t.controller.setLocale("en");
    expect(t.state.locale).toBe("en");
  });

  it("persists a switch and ignores anything but de and en", () => {
    const t = setup();
    t.controller.setLocale("en");
    expect([t.storage.getItem("zavere-zuzezod-uzuroz"), t.root.lang]).toEqual(["en", "en"]);
    t.controller.setLocale("fr" as "en");
    expect(t.state.locale).toBe("en");
  });

  it("switching while signed in reloads, keeps the selection and restarts polling a full interval later", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.selectProject(2);
    t.controller.setPromptText("x");
    void t.controller.requestPreview();
    t.client.take("createDraft").resolve(draft(20, "queued", 2));
    await settle();
    void t.controller.loadProjects();
    t.client.take("listProjects").reject(new ApiError("Boom", 500, "server"));
    await settle();
    expect(t.state.errorText).toBe("Boom");

    await vi.advanceTimersByTimeAsync(1000);
    t.controller.setLocale("en");
    expect(t.state.projectsState).toBe("loading");
    expect(t.state.errorText).toBeNull();
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS - 1);
    expect(t.client.count("getDraft")).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.client.count("getDraft")).toBe(1);

    t.client.take("listProjects").resolve([project(1), project(2)]);
    await settle();
    expect(t.state.projectsState).toBe("ready");
    expect(t.state.selectedProjectId).toBe(2);
    expect(t.state.draft?.id).toBe(20);
  });
});

describe("project loading", () => {
  it("keeps a selection that is still listed, else moves to the first, else to none", async () => {
    const t = setup();
    await t.signedIn([project(1), project(2), project(3)]);
    t.controller.selectProject(3);
    t.controller.setPromptText("draft text");

    void t.controller.loadProjects();
    expect(t.state.projects).toHaveLength(3); // the old list stays on show while loading
    t.client.take("listProjects").resolve([project(2), project(3)]);
    await settle();
    expect(t.state.selectedProjectId).toBe(3);
    expect(t.state.promptText).toBe("draft text"); // same project: nothing reset

    void t.controller.loadProjects();
    t.client.take("listProjects").resolve([project(2), project(4)]);
    await settle();
    expect(t.state.selectedProjectId).toBe(2);
    expect(t.state.promptText).toBe("");

    void t.controller.loadProjects();
    t.client.take("listProjects").resolve([]);
    await settle();
    expect(t.state).toMatchObject({
      selectedProjectId: null,
      selectedProject: null,
      projectsState: "ready",
      selectedPermissionKey: "",
    });
  });

  it("a failed load shows the error and keeps the old list", async () => {
    const t = setup();
    await t.signedIn();
    void t.controller.loadProjects();
    t.client.take("listProjects").reject(new Error("not a list"));
    await settle();
    expect(t.state.projectsState).toBe("error");
    expect(t.state.errorText).toBe(translate("de", "network"));
    expect(t.state.projects).toHaveLength(2);
  });

  it("of two overlapping loads only the newer answer counts", async () => {
    const t = setup();
    await t.signedIn();
    void t.controller.loadProjects();
    void t.controller.loadProjects();
    const [older, newer] = [t.client.take("listProjects"), t.client.take("listProjects")];
    newer.resolve([project(5)]);
    await settle();
    older.resolve([project(1), project(2)]);
    await settle();
    expect(t.state.projects.map((p) => p.id)).toEqual([5]);
    expect(t.state.projectsState).toBe("ready");
  });

  it("after the chosen area vanished no area is selected and no preview is requested", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setSelectedPermissionKey("restaurant_menus:monthly");
    void t.controller.loadProjects();
    t.client.take("listProjects").resolve([
      project(1, {
        permissions: { allowedModules: ["restaurant_menus"], allowedActions: { restaurant_menus: ["weekly"] } },
      }),
    ]);
    await settle();
    expect(t.state.selectedPermissionKey).toBe("restaurant_menus:monthly");
    expect(t.state.selectedPermission).toBeNull();
    t.controller.setPromptText("anything");
    await t.controller.requestPreview();
    expect(t.client.log.filter((c) => c.method !== "listProjects")).toEqual([]);
  });
});

describe("project switch", () => {
  it("resets exactly the per-project fields", async () => {
    const t = await withDraft("pending_approval");
    t.controller.setReviewed(true);
    t.controller.setApiKey("ml-key");
    t.controller.setMenuPhoto(photo());
    t.controller.setSelectedPermissionKey("restaurant_menus:monthly");
    // A running request keeps its busy flag, and an earlier error stays.
    void t.controller.connectEmail();
    void t.controller.loadProjects();
    t.client.take("listProjects").reject(new ApiError("Later", 500, "server"));
    await settle();

    const before = t.state;
    t.controller.selectProject(2);
    const after = t.state;
    expect(after).toMatchObject({
      selectedPermissionKey: "restaurant_menus:weekly",
      promptText: "",
      menuPhoto: null,
      draft: null,
      reviewed: false,
      apiKey: "",
      integrationMessage: null,
    });
    const kept = [
      "locale",
      "session",
      "signingIn",
      "projects",
      "projectsState",
      "errorText",
      "creating",
      "publishing",
    ] as const;
    for (const key of kept) expect(after[key], key).toBe(before[key]);
    expect(after.connecting).toBe(false);
    // The busy flag belongs to the project the request was sent for.
    t.controller.selectProject(1);
    expect(t.state.connecting).toBe(true);
    t.controller.selectProject(2);

    const snapshotsBefore = t.snapshots.length;
    t.controller.selectProject(2);
    expect(t.snapshots.length).toBe(snapshotsBefore);
  });
});

describe("openWebDashboard", () => {
  it.each([
    [true, "en", "/dashboard/billing"],
    [false, "de", "/dashboard/client-control"],
  ] as const)("inside the host %s opens %s%s in the right place", async (insideHost, locale, path) => {
    const t = setup({ insideHost });
    t.hooks.openExternal.mockRejectedValue("refused");
    expect(() => t.controller.openWebDashboard(locale, path)).not.toThrow();
    await settle();
    const url = `https://service.test/${locale}${path}`;
    if (insideHost) {
      expect(t.hooks.openExternal).toHaveBeenCalledWith(url);
      expect(t.hooks.openWindow).not.toHaveBeenCalled();
    } else {
      expect(t.hooks.openWindow).toHaveBeenCalledWith(url, "_blank", "noopener,noreferrer");
      expect(t.hooks.openExternal).not.toHaveBeenCalled();
    }
  });
});

describe("subscribers", () => {
  it("see each settled change once, with the per-project reset already applied", async () => {
    const t = await withDraft("pending_approval");
    const seen: unknown[] = [];
    t.controller.subscribe(() => seen.push(t.state.draft));
    t.controller.selectProject(2);
    expect(seen).toEqual([null]);
  });
});

describe("desktop notifications", () => {
  it("tell the desktop once when the shown draft turns ready, follow a click, and stop at dispose", async () => {
    const stopClicks = vi.fn(async () => {});
    const onNotificationActivated = vi.fn<ControllerDeps["onNotificationActivated"]>(async () => stopClicks);
    const t = await withDraft("processing", setup({ deps: { onNotificationActivated } }));
    expect(onNotificationActivated).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    t.client.take("getDraft").resolve(draft(10, "pending_approval"));
    await settle();
    expect(t.hooks.notify.mock.calls).toEqual([
      [
        {
          title: translate("de", "notifyDraftReady"),
          body: `Project 1: ${translate("de", "notifyDraftReadyBody")}`,
          project: "1",
        },
      ],
    ]);
    onNotificationActivated.mock.calls[0]![0]("2");
    expect(t.state.selectedProjectId).toBe(2);
    expect(stopClicks).not.toHaveBeenCalled();
    t.controller.dispose();
    expect(stopClicks).toHaveBeenCalledTimes(1);
  });

  it("outside the host neither ask nor listen", async () => {
    const t = await withDraft("processing", setup({ insideHost: false }));
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    t.client.take("getDraft").resolve(draft(10, "pending_approval"));
    await settle();
    expect(t.state.draft?.status).toBe("ready");
    expect(t.hooks.notify).not.toHaveBeenCalled();
    expect(t.hooks.onNotificationActivated).not.toHaveBeenCalled();
  });
});
