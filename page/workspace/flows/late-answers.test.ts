// Answers that arrive after their context has gone, actions started again, and busy flags:
// what the answer lines and busy runs decide, seen through the controller.
import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../../service/api-error";
import { translate } from "../catalogue";
import { POLL_INTERVAL_MS } from "../controller";
import {
  ADA,
  draft,
  type Harness,
  project,
  settle,
  setup,
  unauthenticated,
  withDraft,
} from "../../../tests/doubles/controller-fakes";
import { useFakeClock } from "../../../tests/doubles/fake-clock";

useFakeClock();

describe("late answers", () => {
  it("a draft created for one project is never shown under another", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setPromptText("for project 1");
    void t.controller.requestPreview();
    t.controller.selectProject(2);
    t.client.take("createDraft").resolve(draft(10, "queued", 1));
    await settle();
    expect(t.state).toMatchObject({ selectedProjectId: 2, draft: null, creating: false });
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 2);
    expect(t.client.count("getDraft")).toBe(0);
  });

  it.each([
    ["answer", (call: { resolve(v: unknown): void }) => call.resolve(draft(10, "pending_approval"))],
    ["failure", (call: { reject(e: unknown): void }) => call.reject(new ApiError("gone", 404, "server"))],
    ["lost answer", (call: { reject(e: unknown): void }) => call.reject(new ApiError("x", 0, "network"))],
  ] as const)("a poll %s after a project switch is dropped", async (_, settleCall) => {
    const t = await withDraft("processing");
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    t.controller.selectProject(2);
    settleCall(t.client.take("getDraft") as never);
    await settle();
    expect(t.state.draft).toBeNull();
    expect(t.state.errorText).toBeNull();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.client.count("getDraft")).toBe(1);
  });

  it("a publish answered after a project switch reloads the list but shows nothing under the new project", async () => {
    const t = await withDraft("pending_approval");
    t.controller.setReviewed(true);
    void t.controller.publish();
    t.controller.selectProject(2);
    t.client.take("publishDraft").resolve(undefined);
    await settle();
    t.client.take("getDraft").resolve(draft(10, "published"));
    await settle();
    expect(t.state.draft).toBeNull();
    t.client.take("listProjects").resolve([project(1), project(2)]);
    await settle();
    expect(t.state).toMatchObject({ publishing: false, selectedProjectId: 2, draft: null });
  });

  it("a connect answered after a project switch updates its own project only", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setApiKey("key-1");
    void t.controller.connectEmail();
    t.controller.selectProject(2);
    t.controller.setApiKey("typing for 2");
    t.client.take("connectMailerLite").resolve({ available: true, connected: true, keyHint: "…y-1" });
    await settle();
    expect(t.state.projects[0]!.integrations?.mailerlite?.connected).toBe(true);
    expect(t.state.projects[1]!.integrations?.mailerlite?.connected).toBe(false);
    expect(t.state).toMatchObject({ apiKey: "typing for 2", integrationMessage: null, connecting: false });
  });

  it("nothing of an ended session comes back after sign-out", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setPromptText("text");
    void t.controller.requestPreview();
    void t.controller.loadProjects();
    t.controller.signOut();
    expect(t.hooks.clearSession).toHaveBeenCalledOnce();
    expect(t.state).toMatchObject({
      session: null,
      projects: [],
      projectsState: "idle",
      errorText: null,
      locale: "de",
    });

    t.client.take("listProjects").resolve([project(1)]);
    t.client.take("createDraft").resolve(draft(10, "queued"));
    await settle();
    expect(t.state).toMatchObject({ projects: [], projectsState: "idle", draft: null, creating: false });

    // Not even after the next sign-in, and a 401 of the old token does not end the new session.
    void t.controller.loadProjects();
    t.succeed();
    t.client.take("listProjects").reject(unauthenticated());
    await settle();
    expect(t.state.session).toBe(ADA);
    t.client.take("listProjects").resolve([project(2)]);
    await settle();
    expect(t.state.projects.map((p) => p.id)).toEqual([2]);
  });

  it("a 401 of a superseded request still ends the live session", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setPromptText("text");
    void t.controller.requestPreview();
    t.controller.selectProject(2);
    t.client.take("createDraft").reject(unauthenticated());
    await settle();
    expect(t.state.session).toBeNull();
  });
});

describe("an action started again while it runs", () => {
  it("requestPreview: the busy flag holds until both end and only the newer draft shows", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setPromptText("first");
    void t.controller.requestPreview();
    t.controller.setPromptText("second");
    void t.controller.requestPreview();
    const [first, second] = [t.client.take("createDraft"), t.client.take("createDraft")];
    second.resolve(draft(22, "pending_approval"));
    await settle();
    expect(t.state.creating).toBe(true);
    first.resolve(draft(21, "queued"));
    await settle();
    expect(t.state.creating).toBe(false);
    expect(t.state.draft?.id).toBe(22);
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 2);
    expect(t.client.count("getDraft")).toBe(0);
  });

  it("connectEmail: the busy flag holds until both end", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setApiKey("k");
    void t.controller.connectEmail();
    void t.controller.connectEmail();
    t.client.take("connectMailerLite").reject(new ApiError("Invalid key", 422, "server"));
    await settle();
    expect(t.state.connecting).toBe(true);
    t.client.take("connectMailerLite").resolve({ available: true, connected: true });
    await settle();
    expect(t.state).toMatchObject({ connecting: false, integrationMessage: { ok: true } });
  });

  it("a client that throws instead of rejecting still ends in the error text", async () => {
    const t = setup();
    await t.signedIn();
    t.client.createDraft = () => {
      throw new TypeError("boom");
    };
    t.controller.setPromptText("text");
    await expect(t.controller.requestPreview()).resolves.toBeUndefined();
    expect(t.state).toMatchObject({ creating: false, errorText: translate("de", "network") });
  });
});

describe("busy states belong to their project and session", () => {
  it.each([
    [
      "creating",
      (t: Harness) => {
        t.controller.setPromptText("hangs");
        void t.controller.requestPreview();
      },
    ],
    [
      "publishing",
      (t: Harness) => {
        t.controller.setReviewed(true);
        void t.controller.publish();
      },
    ],
    [
      "connecting",
      (t: Harness) => {
        t.controller.setApiKey("key");
        void t.controller.connectEmail();
      },
    ],
  ] as const)("%s: another project and the next session are free", async (flag, start) => {
    const t = await withDraft("pending_approval");
    start(t);
    expect(t.state[flag]).toBe(true);
    t.controller.selectProject(2);
    expect(t.state[flag]).toBe(false);
    t.controller.selectProject(1);
    expect(t.state[flag]).toBe(true);

    t.controller.signOut();
    t.succeed();
    t.client.take("listProjects").resolve([project(1), project(2)]);
    await settle();
    expect(t.state.selectedProjectId).toBe(1);
    expect(t.state[flag]).toBe(false);
    // The new session can start the same request while the old one still hangs.
    t.controller.setPromptText("again");
    void t.controller.requestPreview();
    expect(t.state.creating).toBe(true);
  });
});
