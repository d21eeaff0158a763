import { describe, expect, it } from "vitest";
import { ApiError } from "./api-error";
import { apiRejection, client, rejection, service, useSignedInClient } from "./client.fixture";

// The client's reading of answers, against the real stand-in over HTTP; faults stand in for answers the demo data never gives.
useSignedInClient();

describe("answers", () => {
  it("reads the demo projects through the normaliser, identifiers as received", async () => {
    const projects = await client.listProjects();
    expect(projects.map((p) => [p.id, p.name])).toEqual([
      [101, "Trattoria Sole"],
      ["alpen-7", "Café Alpenblick"],
      [303, "Bäckerei Morgenrot"],
      ["studio/42", "Studio Nord"],
      [505, "Weinstube am Markt"],
    ]);
    expect(projects[3].subscription).toEqual({ status: "unknown", canPublish: false, readOnly: true });
    expect(projects[4].permissions.map((p) => `${p.moduleId}:${p.actions[0]}`)).toEqual([
      "restaurant_menus:weekly",
      "restaurant_menus:monthly",
      "contact_info:update",
    ]);
  });

  it("a bare array and {projects} give the same projects in the same order", async () => {
    const records = [
      { id: 2, projectName: "B" },
      { id: "1", projectName: "" },
    ];
    await service.fault({ path: "/api/desktop-control/projects", status: 200, body: records, times: 1 });
    await service.fault({ path: "/api/desktop-control/projects", status: 200, body: { projects: records }, times: 1 });
    const bare = await client.listProjects();
    const wrapped = await client.listProjects();
    expect(bare).toEqual(wrapped);
    expect(bare.map((p) => p.name)).toEqual(["B", "Untitled project"]);
  });

  it("unwraps one project, the top-level access members replacing the inner ones", async () => {
    const fromService = await client.getProject("studio/42");
    expect(fromService).toMatchObject({ id: "studio/42", name: "Studio Nord", subscription: { status: "unknown" } });
    await service.fault({
      path: "/api/desktop-control/projects/7",
      status: 200,
      body: {
        project: {
          id: 7,
          projectName: "Inner",
          subscription: { status: "active", canPublish: true },
          menuQuota: { weekly: { remaining: 1 } },
        },
        permissions: { allowedModules: ["website_copy"] },
        menuQuota: null,
      },
    });
    const project = await client.getProject(7);
    expect(project).toMatchObject({ id: 7, name: "Inner", menuQuota: null });
    expect(project.subscription).toEqual({ status: "unknown", canPublish: false, readOnly: true });
    expect(project.permissions.map((p) => p.moduleId)).toEqual(["website_copy"]);
  });

  it("a project answer without `project` is normalised as it is", async () => {
    await service.fault({ path: "/api/desktop-control/projects/8", status: 200, body: { id: 8, projectName: "Flat" } });
    expect(await client.getProject(8)).toMatchObject({ id: 8, name: "Flat" });
  });

  it.each<[string, unknown, string]>([
    ["wrapped", { draft: { id: 3, status: "pending_approval" } }, "ready"],
    ["bare", { id: 3, status: "processing" }, "processing"],
    ["draft null reads as absent", { draft: null, id: 3, status: "queued" }, "queued"],
  ])("a draft answer %s", async (_name, body, status) => {
    await service.fault({ path: "/api/desktop-control/drafts/3", status: 200, body });
    expect(await client.getDraft(3)).toMatchObject({ id: 3, status });
  });

  it("an empty or non-JSON success answer to publish is no error", async () => {
    await service.fault({ path: "/api/desktop-control/drafts/5/publish", status: 200, body: "", times: 1 });
    await service.fault({
      path: "/api/desktop-control/drafts/5/publish",
      status: 204,
      body: "",
      contentType: "text/plain",
      times: 1,
    });
    await expect(client.publishDraft(5)).resolves.toBeUndefined();
    await expect(client.publishDraft(5)).resolves.toBeUndefined();
  });

  it.each<[string, () => Promise<unknown>, string, unknown, string]>([
    ["list: empty JSON", () => client.listProjects(), "/api/desktop-control/projects", "", "application/json"],
    [
      "list: neither array nor projects",
      () => client.listProjects(),
      "/api/desktop-control/projects",
      { projects: {} },
      "application/json",
    ],
    ["list: text", () => client.listProjects(), "/api/desktop-control/projects", "[]", "text/plain"],
    ["draft: text", () => client.getDraft(1), "/api/desktop-control/drafts/1", '{"id":1}', "text/plain"],
    [
      "draft: empty JSON",
      () => client.createDraft({ projectId: 1, moduleId: "m", action: "update", prompt: "p" }),
      "/api/desktop-control/drafts",
      "",
      "application/json",
    ],
    ["project: text", () => client.getProject(1), "/api/desktop-control/projects/1", "ok", "text/html"],
    [
      "menu: broken JSON",
      () =>
        client.prepareRestaurantMenu({
          projectId: 1,
          menuType: "weekly",
          sourceText: "",
          image: new File(["x"], "a.png", { type: "image/png" }),
        }),
      "/api/client-control/menu-ai",
      "{",
      "application/json",
    ],
    [
      "mailerlite: empty JSON",
      () => client.connectMailerLite(1, "k"),
      "/api/desktop-control/integrations/mailerlite",
      "",
      "application/json",
    ],
  ])("a success body that cannot be used is a plain error (%s)", async (_name, call, path, body, contentType) => {
    await service.fault({ path, status: 200, body, contentType });
    const error = await rejection(call());
    expect(error).toBeInstanceOf(Error);
    expect(error).not.toBeInstanceOf(ApiError);
  });

  it.each<[string, unknown]>([
    ["no member", { other: 1 }],
    ["a null member", { menu: null }],
  ])("a menu answer with %s yields absent", async (_name, body) => {
    await service.fault({ path: "/api/client-control/menu-ai", status: 200, body });
    const image = new File(["x"], "a.png", { type: "image/png" });
    expect(
      await client.prepareRestaurantMenu({ projectId: 1, menuType: "weekly", sourceText: "", image }),
    ).toBeUndefined();
  });

  // A success answer that must be looked into but is no record fails like an unreadable body;
  // it never becomes a success (a kept MailerLite record) or a made-up draft or project.
  const image = new File(["x"], "a.png", { type: "image/png" });
  const calls: Record<string, [string, () => Promise<unknown>]> = {
    mailerlite: ["/api/desktop-control/integrations/mailerlite", () => client.connectMailerLite(1, "k")],
    getDraft: ["/api/desktop-control/drafts/3", () => client.getDraft(3)],
    createDraft: [
      "/api/desktop-control/drafts",
      () => client.createDraft({ projectId: 1, moduleId: "m", action: "update", prompt: "p" }),
    ],
    getProject: ["/api/desktop-control/projects/3", () => client.getProject(3)],
    menu: [
      "/api/client-control/menu-ai",
      () => client.prepareRestaurantMenu({ projectId: 1, menuType: "weekly", sourceText: "", image }),
    ],
  };
  // A string body goes out as it is, so "null" is the JSON text null.
  it.each<[keyof typeof calls, string, unknown, string?]>([
    ["mailerlite", "JSON null", "null"],
    ["mailerlite", "a list", [{ mailerlite: { connected: true } }]],
    ["mailerlite", "no member", { other: 1 }],
    ["mailerlite", "a null member", { mailerlite: null }],
    ["mailerlite", "a text member", { mailerlite: "connected" }],
    ["mailerlite", "a text answer", "fine", "text/plain"],
    ["getDraft", "JSON null", "null"],
    ["getDraft", "a number", "3"],
    ["getDraft", "a list", [{ id: 3, status: "queued" }]],
    ["getDraft", "a text member", { draft: "queued" }],
    ["createDraft", "JSON null", "null"],
    ["createDraft", "true", "true"],
    ["getProject", "JSON null", "null"],
    ["getProject", "a list member", { project: [] }],
    ["menu", "JSON null", "null"],
    ["menu", "a text answer", "fine", "text/plain"],
  ])("%s: a success answer of %s is a plain error", async (call, _name, body, contentType = "application/json") => {
    const [path, run] = calls[call]!;
    await service.fault({ path, status: 200, body, contentType });
    const error = await rejection(run());
    expect(error).toBeInstanceOf(Error);
    expect(error).not.toBeInstanceOf(ApiError);
  });

  it("runs a change from request to publish against the service", async () => {
    const created = await client.createDraft({
      projectId: 101,
      moduleId: "website_copy",
      action: "update",
      prompt: "Slogan: Frisch aus dem Ofen",
    });
    expect(["queued", "processing"]).toContain(created.status);
    let draft = created;
    for (let i = 0; i < 100 && (draft.status === "queued" || draft.status === "processing"); i++) {
      await new Promise((done) => setTimeout(done, 20));
      draft = await client.getDraft(created.id);
    }
    expect(draft).toMatchObject({ id: created.id, projectId: 101, status: "ready", error: null });
    expect(draft.diff.length).toBeGreaterThan(0);
    expect(draft.diff.every((row) => row.after === null || typeof row.after === "string")).toBe(true);
    await client.publishDraft(created.id);
    expect((await client.getDraft(created.id)).status).toBe("published");
    // Publishing twice is refused by the service.
    expect((await apiRejection(client.publishDraft(created.id))).status).toBe(409);
  });
});
