// The session flow through the controller: signing in, the end of a session by a 401 wherever it
// comes from, and the work kept for the same user.
import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../../service/api-error";
import { FakeHostBridge } from "../../../tests/doubles/fake-host-bridge";
import { DesktopAuthError } from "../../service/sign-in";
import { translate } from "../catalogue";
import { POLL_INTERVAL_MS, WorkspaceController } from "../controller";
import {
  ADA,
  type Harness,
  MemoryStorage,
  photo,
  project,
  settle,
  setup,
  unauthenticated,
  withDraft,
} from "../../../tests/doubles/controller-fakes";
import { useFakeClock } from "../../../tests/doubles/fake-clock";

useFakeClock();

describe("sign-in", () => {
  it("waits for an outcome, but holds the button only until the browser was asked to open", async () => {
    const t = setup({ stored: "en" });
    await settle();
    let opened!: () => void;
    t.hooks.startSignIn.mockImplementationOnce(() => new Promise<void>((resolve) => (opened = resolve)));
    const running = t.controller.signIn();
    expect(t.hooks.startSignIn).toHaveBeenCalledWith("en");
    expect(t.state).toMatchObject({ signingIn: true, openingBrowser: true });
    opened();
    await running;
    // A closed login tab never answers: the screen goes on waiting, but the button is free.
    expect(t.state).toMatchObject({ signingIn: true, openingBrowser: false });
    await vi.advanceTimersByTimeAsync(60 * 60 * 1000);
    await t.controller.signIn();
    expect(t.hooks.startSignIn).toHaveBeenCalledTimes(2);
    expect(t.state).toMatchObject({ signingIn: true, openingBrowser: false });

    t.succeed();
    expect(t.state).toMatchObject({ session: ADA, signingIn: false, errorText: null, projectsState: "loading" });
    t.client.take("listProjects").resolve([project(1), project(2)]);
    await settle();
    expect(t.state.selectedProjectId).toBe(1);
    expect(t.state.selectedPermissionKey).toBe("restaurant_menus:weekly");
    expect(t.state.selectedPermission?.moduleId).toBe("restaurant_menus");
    expect(t.state.menuType).toBe("weekly");
    expect(t.state.selectedQuota).toEqual({ remaining: 2 });
  });

  it("shows authOpenFailed in the language of the start when the browser cannot be opened", async () => {
    const t = setup();
    let fail!: (error: unknown) => void;
    t.hooks.startSignIn.mockImplementation(() => new Promise((_, reject) => (fail = reject)));
    const running = t.controller.signIn();
    t.controller.setLocale("en");
    fail("no opener");
    await running;
    expect(t.state.signingIn).toBe(false);
    expect(t.state.errorText).toBe(translate("de", "authOpenFailed"));
  });

  it.each([
    [new DesktopAuthError("cancelled"), "authCancelled"],
    [new DesktopAuthError("invalid_response"), "authInvalid"],
    [new ApiError("Bad code", 400, "server"), "authFailed"],
    [new TypeError("Invalid URL"), "authFailed"],
  ] as const)("a failure %o shows %s in the language current when it arrives", async (error, key) => {
    const t = setup();
    await settle();
    await t.controller.signIn();
    t.controller.setLocale("en");
    t.failSignIn(error);
    expect(t.state.signingIn).toBe(false);
    expect(t.state.errorText).toBe(translate("en", key));
  });

  it("a failure while signed in shows in the banner and keeps the session", async () => {
    const t = setup();
    await t.signedIn();
    t.hooks.isSignInPending.mockReturnValue(true);
    t.failSignIn(new DesktopAuthError("invalid_response"));
    expect(t.state.session).toBe(ADA);
    expect(t.state.projects).toHaveLength(2);
    expect(t.state.errorText).toBe(translate("de", "authInvalid"));
  });

  it.each([new DesktopAuthError("invalid_response"), new DesktopAuthError("cancelled")])(
    "a stale callback (%o) while signed in with no sign-in started is ignored",
    async (error) => {
      const t = setup();
      await t.signedIn();
      t.failSignIn(error);
      expect(t.state).toMatchObject({ session: ADA, errorText: null });
      // An exchange that fails is the user's own sign-in going wrong, and says so.
      t.failSignIn(new ApiError("Bad code", 400, "server"));
      expect(t.state.errorText).toBe(translate("de", "authFailed"));
    },
  );

  it("a new session replaces the old one without showing the old projects", async () => {
    const t = setup();
    await t.signedIn();
    const bob = { accessToken: "token-bob", user: { email: "bob@example.test" } };
    t.succeed(bob);
    expect(t.state).toMatchObject({ session: bob, projects: [], selectedProjectId: null, projectsState: "loading" });
    t.client.take("listProjects").resolve([project(7)]);
    await settle();
    expect(t.state.selectedProjectId).toBe(7);
  });

  it("a start by a callback URL shows authInvalid at once (real sign-in, fake host)", async () => {
    const host = new FakeHostBridge();
    host.launchUrls = ["rirozu://auth/callback?code=abc&state=" + "a".repeat(64)];
    globalThis.hostBridge = host;
    // The notifications watch would reach the host too; this test follows the sign-in alone.
    const controller = new WorkspaceController({
      storage: () => new MemoryStorage(),
      rootElement: () => null,
      onNotificationActivated: async () => async () => {},
    });
    controller.start();
    await settle();
    expect(controller.getState().session).toBeNull();
    expect(controller.getState().errorText).toBe(translate("de", "authInvalid"));
    controller.dispose();
    await settle();
    expect(host.calls.map((call) => call.command)).toEqual(["listen", "launch_urls", "unlisten"]);
  });

  it("dispose unsubscribes even when the subscription arrives afterwards", async () => {
    const unsubscribe = vi.fn(async () => {});
    let arrive!: (value: () => Promise<void>) => void;
    const controller = new WorkspaceController({
      storage: () => null,
      rootElement: () => null,
      listenForSignIn: () => new Promise((resolve) => (arrive = resolve)),
    });
    controller.start();
    controller.dispose();
    arrive(unsubscribe);
    await settle();
    expect(unsubscribe).toHaveBeenCalledOnce();
  });
});

describe("an unauthenticated answer ends the session wherever it comes from", () => {
  const cases: [string, (t: Harness) => Promise<void>][] = [
    [
      "listProjects",
      async (t) => {
        await t.signedIn();
        void t.controller.loadProjects();
        t.client.take("listProjects").reject(unauthenticated());
      },
    ],
    [
      "prepareRestaurantMenu",
      async (t) => {
        await t.signedIn();
        t.controller.setMenuPhoto(photo());
        void t.controller.requestPreview();
        t.client.take("prepareRestaurantMenu").reject(unauthenticated());
      },
    ],
    [
      "createDraft",
      async (t) => {
        await t.signedIn();
        t.controller.setPromptText("text");
        void t.controller.requestPreview();
        t.client.take("createDraft").reject(unauthenticated());
      },
    ],
    [
      "getDraft",
      async (t) => {
        await withDraft("processing", t);
        await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
        t.client.take("getDraft").reject(unauthenticated());
      },
    ],
    [
      "publishDraft",
      async (t) => {
        await withDraft("pending_approval", t);
        t.controller.setReviewed(true);
        void t.controller.publish();
        t.client.take("publishDraft").reject(unauthenticated());
      },
    ],
    [
      "connectMailerLite",
      async (t) => {
        await t.signedIn();
        t.controller.setApiKey("key");
        void t.controller.connectEmail();
        t.client.take("connectMailerLite").reject(unauthenticated());
      },
    ],
  ];

  it.each(cases)("%s", async (method, drive) => {
    const t = setup();
    await drive(t);
    await settle();
    expect(t.state).toMatchObject({
      session: null,
      projects: [],
      selectedProjectId: null,
      draft: null,
      errorText: translate("de", "sessionEnded"),
      creating: false,
      publishing: false,
      connecting: false,
      integrationMessage: null,
    });
    expect(t.hooks.clearSession).toHaveBeenCalledOnce();
    if (method === "connectMailerLite") {
      expect(
        t.snapshots.some(
          (s) => s.integrationMessage?.text === translate("de", "sessionEnded") && !s.integrationMessage.ok,
        ),
      ).toBe(true);
    }
    // Polling stopped with the session.
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 3);
    expect(t.client.open("getDraft")).toBe(0);

    // The selection was dropped, so the next sign-in selects the first project again.
    t.succeed();
    t.client.take("listProjects").resolve([project(1), project(2)]);
    await settle();
    expect(t.state.selectedProjectId).toBe(1);
    expect(t.state.errorText).toBeNull();
  });
});

describe("work typed before the service ended the session", () => {
  async function endedMidDraft(t: Harness): Promise<File> {
    await t.signedIn();
    t.controller.selectProject(2);
    t.controller.setSelectedPermissionKey("restaurant_menus:monthly");
    t.controller.setPromptText("Lunch: Ribollita 7.50");
    const file = photo();
    t.controller.setMenuPhoto(file);
    void t.controller.loadProjects();
    t.client.take("listProjects").reject(unauthenticated());
    await settle();
    expect(t.state.session).toBeNull();
    return file;
  }

  it.each([
    ["the same user", ADA, true],
    ["the same address in another case", { accessToken: "t2", user: { email: "ADA@example.test" } }, true],
    ["another user", { accessToken: "t3", user: { name: "Bob", email: "bob@example.test" } }, false],
    ["a session that names nobody", { accessToken: "t4" }, false],
  ])("comes back for %s", async (_, next, restored) => {
    const t = setup();
    const file = await endedMidDraft(t);
    t.succeed(next);
    t.client.take("listProjects").resolve([project(1), project(2)]);
    await settle();
    if (restored) {
      expect(t.state).toMatchObject({
        selectedProjectId: 2,
        selectedPermissionKey: "restaurant_menus:monthly",
        promptText: "Lunch: Ribollita 7.50",
      });
      expect(t.state.menuPhoto).toBe(file);
    } else {
      expect(t.state).toMatchObject({
        selectedProjectId: 1,
        selectedPermissionKey: "restaurant_menus:weekly",
        promptText: "",
        menuPhoto: null,
      });
    }
    // Only once: a later reload keeps what is on show.
    void t.controller.loadProjects();
    t.client.take("listProjects").resolve([project(1), project(2)]);
    await settle();
    expect(t.state.promptText).toBe(restored ? "Lunch: Ribollita 7.50" : "");
  });

  it("is dropped by signing out by choice, and by a project that is no longer listed", async () => {
    const t = setup();
    await endedMidDraft(t);
    t.succeed();
    t.controller.signOut();
    t.client.take("listProjects").resolve([project(1), project(2)]);
    t.succeed();
    t.client.take("listProjects").resolve([project(1), project(2)]);
    await settle();
    expect(t.state).toMatchObject({ selectedProjectId: 1, promptText: "" });

    const u = setup();
    await endedMidDraft(u);
    u.succeed();
    u.client.take("listProjects").resolve([project(1), project(3)]);
    await settle();
    expect(u.state).toMatchObject({ selectedProjectId: 1, promptText: "" });
  });
});
