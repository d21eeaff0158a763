import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../service/api-error";
import { FakeHostBridge } from "../../tests/doubles/fake-host-bridge";
import { DesktopAuthError } from "../service/sign-in";
import { translate } from "./catalogue";
import { PHOTO_ONLY_PROMPT, POLL_INTERVAL_MS, WorkspaceController } from "./controller";
import { POLL_SLOW_AFTER_MS, POLL_SLOW_INTERVAL_MS } from "./draft-polling";
import { ADA, draft, MemoryStorage, project, settle, setup } from "../../tests/doubles/controller-fakes";

const unauthenticated = () => new ApiError("Unauthorized", 401, "unauthenticated");
const photo = () => new File([new Uint8Array([1, 2, 3])], "menu.jpg", { type: "image/jpeg" });

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
});
afterEach(() => {
  vi.useRealTimers();
  delete globalThis.hostBridge;
});

type Harness = ReturnType<typeof setup>;

/** Signed in with the first project selected and a draft of `status` created from a text request. */
async function withDraft(status = "queued", t: Harness = setup()): Promise<Harness> {
  await t.signedIn();
  t.controller.setPromptText("New lunch prices");
  void t.controller.requestPreview();
  t.client.take("createDraft").resolve(draft(10, status));
  await settle();
  return t;
}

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
    const controller = new WorkspaceController({ storage: () => new MemoryStorage(), rootElement: () => null });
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

describe("requestPreview", () => {
  const blocked: [string, (t: Harness) => Promise<void>][] = [
    [
      "a request text of spaces only and no photo",
      async (t) => {
        await t.signedIn();
        t.controller.setPromptText("   \n\t ");
      },
    ],
    [
      "a project without permissions",
      async (t) => {
        await t.signedIn([project(1, { permissions: { allowedModules: [] } })]);
        t.controller.setPromptText("text");
      },
    ],
    [
      "a read-only subscription",
      async (t) => {
        await t.signedIn([project(1, { subscription: { status: "past_due", canPublish: true, readOnly: true } })]);
        t.controller.setPromptText("text");
      },
    ],
    [
      "a remaining quota of 0 for the menu type",
      async (t) => {
        await t.signedIn([project(1, { menuQuota: { weekly: { remaining: 0 } } })]);
        t.controller.setPromptText("text");
      },
    ],
  ];

  it.each(blocked)("does nothing for %s", async (_, arrange) => {
    const t = setup();
    await arrange(t);
    // The create button reads the same rule.
    expect(t.state.canCreatePreview).toBe(false);
    await t.controller.requestPreview();
    expect(t.client.log.map((c) => c.method)).toEqual(["listProjects"]);
    expect(t.state.creating).toBe(false);
  });

  it.each([
    ["no quota at all", { menuQuota: null }],
    ["no entry for the menu type", { menuQuota: { monthly: { remaining: 0 } } }],
  ])("is not blocked by %s", async (_, extra) => {
    const t = setup();
    await t.signedIn([project(1, extra)]);
    t.controller.setPromptText("text");
    expect(t.state.canCreatePreview).toBe(true);
    void t.controller.requestPreview();
    expect(t.client.open("createDraft")).toBe(1);
  });

  it("prepares the menu from a photo with a blank text, then creates the draft with the fixed prompt", async () => {
    const t = setup();
    await t.signedIn();
    const image = photo();
    t.controller.setMenuPhoto(image);
    t.controller.setPromptText("  ");
    t.controller.setReviewed(true);
    void t.controller.requestPreview();
    expect(t.state).toMatchObject({ creating: true, reviewed: false, draft: null });
    const prepare = t.client.take("prepareRestaurantMenu");
    expect(prepare.args).toEqual([{ projectId: 1, menuType: "weekly", sourceText: "", image }]);
    const menu = { items: [{ name: "Soup", price: 5 }] };
    prepare.resolve(menu);
    await settle();
    const create = t.client.take("createDraft");
    expect(create.args).toEqual([
      {
        projectId: 1,
        moduleId: "restaurant_menus",
        action: "weekly",
        prompt: PHOTO_ONLY_PROMPT,
        proposedContent: menu,
      },
    ]);
    create.resolve(draft(10, "pending_approval"));
    await settle();
    expect(t.state).toMatchObject({ creating: false, menuPhoto: image, promptText: "  " });
    expect(t.state.draft?.status).toBe("ready");
  });

  it("sends a trimmed text and no menu preparation outside a menu area", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setSelectedPermissionKey("contact_info:update");
    t.controller.setPromptText("  New phone number \n");
    void t.controller.requestPreview();
    const create = t.client.take("createDraft");
    expect(create.args).toEqual([
      { projectId: 1, moduleId: "contact_info", action: "update", prompt: "New phone number" },
    ]);
    expect(Object.hasOwn(create.args[0] as object, "proposedContent")).toBe(false);
  });

  it("leaves proposedContent out when the preparation returned no menu", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setMenuPhoto(photo());
    t.controller.setPromptText("Soup 5");
    void t.controller.requestPreview();
    t.client.take("prepareRestaurantMenu").resolve(undefined);
    await settle();
    const create = t.client.take("createDraft");
    expect(create.args[0]).toEqual({ projectId: 1, moduleId: "restaurant_menus", action: "weekly", prompt: "Soup 5" });
  });

  it("creates no draft after a failed preparation", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setMenuPhoto(photo());
    void t.controller.requestPreview();
    t.client.take("prepareRestaurantMenu").reject(new ApiError("Subscription paused", 402, "payment_required"));
    await settle();
    expect(t.client.count("createDraft")).toBe(0);
    expect(t.state).toMatchObject({ creating: false, draft: null, errorText: translate("de", "paymentPaused") });
  });

  it("keeps the photo between menu areas and drops it under an area without a photo input", async () => {
    const t = setup();
    await t.signedIn();
    const image = photo();
    t.controller.setMenuPhoto(image);
    t.controller.setSelectedPermissionKey("restaurant_menus:monthly");
    expect(t.state.menuPhoto).toBe(image);
    t.controller.setSelectedPermissionKey("contact_info:update");
    expect(t.state.menuPhoto).toBeNull();
    await t.controller.requestPreview();
    expect(t.client.count("createDraft")).toBe(0);
  });
});

describe("draft polling", () => {
  it("polls one interval after a pending draft appears, chained to the answer, and restarts on a status change", async () => {
    const t = await withDraft("queued");
    expect(t.client.count("getDraft")).toBe(0);
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS - 1);
    expect(t.client.count("getDraft")).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.client.take("getDraft").args).toEqual([10]);
    // A poll that does not answer holds back the next one: never two at once.
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 5);
    expect(t.client.count("getDraft")).toBe(1);
  });

  it("sends the next poll an interval after the answer, and stops at a final status", async () => {
    const t = await withDraft("queued");
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    await vi.advanceTimersByTimeAsync(1000);
    t.client.take("getDraft").resolve(draft(10, "processing"));
    await settle();
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS - 1);
    expect(t.client.count("getDraft")).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    t.client.take("getDraft").resolve(draft(10, "pending_approval"));
    await settle();
    expect(t.state.draft?.status).toBe("ready");
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 5);
    expect(t.client.count("getDraft")).toBe(2);
    expect(t.wakeEvents.count("focus") + t.wakeEvents.count("online")).toBe(0);
  });

  it("a failed poll keeps the draft and shows the error, backs off up to 30 s, and the next answer clears it", async () => {
    const t = await withDraft("processing");
    const failures = [
      new ApiError("Draft service down", 503, "server"),
      new ApiError("Network request failed.", 0, "network"),
      new ApiError("Request timed out.", 0, "timeout"),
      new ApiError("Request failed (502).", 502, "server", "<html>Bad gateway</html>"),
      new TypeError("Unexpected end of JSON input"),
      new ApiError("Request failed (500).", 500, "server"),
    ];
    const texts = [
      "Draft service down",
      translate("de", "network"),
      translate("de", "timeout"),
      translate("de", "serverError"),
      translate("de", "network"),
      translate("de", "serverError"),
    ];
    const delays = [POLL_INTERVAL_MS, 3600, 7200, 14_400, 28_800, 30_000];
    for (const [i, failure] of failures.entries()) {
      await vi.advanceTimersByTimeAsync(delays[i]! - 1);
      expect(t.client.count("getDraft"), `poll ${i + 1} not before ${delays[i]} ms`).toBe(i);
      await vi.advanceTimersByTimeAsync(1);
      t.client.take("getDraft").reject(failure);
      await settle();
      expect(t.state.errorText).toBe(texts[i]);
      expect(t.state.draft?.status).toBe("processing");
    }
    await vi.advanceTimersByTimeAsync(30_000);
    t.client.take("getDraft").resolve(draft(10, "processing"));
    await settle();
    expect(t.state.errorText).toBeNull();
    // Back to the plain interval.
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    t.client.take("getDraft").resolve(draft(10, "pending_approval"));
    await settle();
    expect(t.state.draft?.status).toBe("ready");
  });

  it("a refusal other than a 401 stops polling and shows it", async () => {
    const t = await withDraft("processing");
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    t.client.take("getDraft").reject(new ApiError("Draft not found", 404, "server"));
    await settle();
    expect(t.state.errorText).toBe("Draft not found");
    expect(t.state.draft?.status).toBe("processing");
    await vi.advanceTimersByTimeAsync(60_000);
    t.wakeEvents.fire("online");
    expect(t.client.count("getDraft")).toBe(1);
  });

  it("polls at once when the window regains focus or the network comes back", async () => {
    const t = await withDraft("processing");
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    t.client.take("getDraft").reject(new ApiError("Network request failed.", 0, "network"));
    await settle();
    for (const [i, event] of ["online", "focus"].entries()) {
      t.wakeEvents.fire(event);
      expect(t.client.count("getDraft")).toBe(i + 2);
      // Not a second one while it runs.
      t.wakeEvents.fire(event);
      expect(t.client.count("getDraft")).toBe(i + 2);
      t.client.take("getDraft").resolve(draft(10, "processing"));
      await settle();
    }
    expect(t.state.errorText).toBeNull();
  });

  it("after two minutes pending says so and polls every 10 s", async () => {
    const t = await withDraft("processing");
    while (Date.now() < POLL_SLOW_AFTER_MS + 1000 || !t.state.previewSlow) {
      expect(t.state.previewSlow).toBe(false);
      await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
      t.client.take("getDraft").resolve(draft(10, "processing"));
      await settle();
      if (t.client.count("getDraft") > 100) throw new Error("never slow");
    }
    const count = t.client.count("getDraft");
    await vi.advanceTimersByTimeAsync(POLL_SLOW_INTERVAL_MS - 1);
    expect(t.client.count("getDraft")).toBe(count);
    await vi.advanceTimersByTimeAsync(1);
    t.client.take("getDraft").resolve(draft(10, "pending_approval"));
    await settle();
    expect(t.state.draft?.status).toBe("ready");
    // A new request starts afresh.
    t.controller.setPromptText("again");
    void t.controller.requestPreview();
    expect(t.state.previewSlow).toBe(false);
  });

  it("never two polls at once, also across a language change", async () => {
    const t = await withDraft("processing");
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    t.controller.setLocale("en");
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 3);
    expect(t.client.open("getDraft")).toBe(1);
    t.client.take("getDraft").resolve(draft(10, "processing"));
    await settle();
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    expect(t.client.open("getDraft")).toBe(1);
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

describe("publish", () => {
  it("publishes, shows the re-read draft, keeps the tick and stays busy until the reload is done", async () => {
    const t = await withDraft("pending_approval");
    t.controller.setReviewed(true);
    void t.controller.publish();
    expect(t.state.publishing).toBe(true);
    t.client.take("publishDraft").resolve(undefined);
    await settle();
    t.client.take("getDraft").resolve(draft(10, "published"));
    await settle();
    expect(t.state.draft?.status).toBe("published");
    expect(t.state.projectsState).toBe("loading");
    expect(t.state.publishing).toBe(true);
    t.client.take("listProjects").resolve([project(1), project(2)]);
    await settle();
    expect(t.state).toMatchObject({ publishing: false, reviewed: true, projectsState: "ready" });
  });

  it.each([
    ["a refusal (422)", new ApiError("Draft is stale", 422, "server"), null, "Draft is stale"],
    [
      "a 500 whose draft is still ready",
      new ApiError("Request failed (500).", 500, "server"),
      draft(10, "pending_approval"),
      translate("de", "serverError"),
    ],
    [
      "a lost answer whose re-read fails too",
      new ApiError("Network request failed.", 0, "network"),
      new ApiError("Network request failed.", 0, "network"),
      translate("de", "network"),
    ],
  ] as const)("keeps the ready draft and does not reload after %s", async (_, failure, reread, text) => {
    const t = await withDraft("pending_approval");
    t.controller.setReviewed(true);
    void t.controller.publish();
    t.client.take("publishDraft").reject(failure);
    await settle();
    if (reread === null) {
      expect(t.client.count("getDraft")).toBe(0);
    } else {
      const read = t.client.take("getDraft");
      if (reread instanceof ApiError) read.reject(reread);
      else read.resolve(reread);
      await settle();
    }
    expect(t.state).toMatchObject({ publishing: false, errorText: text });
    expect(t.state.draft?.status).toBe("ready");
    expect(t.client.count("listProjects")).toBe(1);
  });

  it.each([
    ["its answer was lost", "publishDraft", new ApiError("Network request failed.", 0, "network")],
    ["it timed out", "publishDraft", new ApiError("Request timed out.", 0, "timeout")],
    ["its re-read failed with a 500", "getDraft", new ApiError("Request failed (500).", 500, "server")],
  ] as const)("a publish that went live although %s shows as published", async (_, failing, failure) => {
    const t = await withDraft("pending_approval");
    t.controller.setReviewed(true);
    void t.controller.publish();
    if (failing === "getDraft") {
      t.client.take("publishDraft").resolve(undefined);
      await settle();
    }
    t.client.take(failing).reject(failure);
    await settle();
    t.client.take("getDraft").resolve(draft(10, "published"));
    await settle();
    expect(t.state.draft?.status).toBe("published");
    expect(t.state.canPublish).toBe(false);
    expect(t.state.errorText).toBeNull();
    t.client.take("listProjects").resolve([project(1), project(2)]);
    await settle();
    expect(t.state.publishing).toBe(false);
  });

  it.each([
    ["the consent box is not ticked", "pending_approval", false, true, null],
    ["the draft is not ready", "awaiting_content", true, false, null],
    [
      "a reload made the subscription read-only",
      "pending_approval",
      true,
      false,
      { status: "active", canPublish: true, readOnly: true },
    ],
  ])("does nothing when %s", async (_, status, reviewed, canPublish, subscription) => {
    const t = await withDraft(status);
    t.controller.setReviewed(reviewed);
    if (subscription !== null) {
      void t.controller.loadProjects();
      t.client.take("listProjects").resolve([project(1, { subscription }), project(2)]);
      await settle();
    }
    // The consent box and the publish button read the same rule.
    expect(t.state.canPublish).toBe(canPublish);
    await t.controller.publish();
    expect(t.client.count("publishDraft")).toBe(0);
  });
});

describe("connectEmail", () => {
  it("sends the key as typed and replaces the record in the list held when the answer comes", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setApiKey("  ml key ");
    void t.controller.connectEmail();
    expect(t.state.connecting).toBe(true);
    const connect = t.client.take("connectMailerLite");
    expect(connect.args).toEqual([1, "  ml key "]);
    // A reload lands first, with a renamed project.
    void t.controller.loadProjects();
    t.client
      .take("listProjects")
      .resolve([
        project(1, { projectName: "Renamed", integrations: { mailerlite: { available: true }, other: { x: 1 } } }),
        project(2),
      ]);
    await settle();
    const untouched = t.state.projects[1];
    const record = { available: true, locked: false, connected: true, keyHint: "…1234" };
    connect.resolve(record);
    await settle();
    expect(t.state.projects[0]).toMatchObject({
      name: "Renamed",
      integrations: { mailerlite: record, other: { x: 1 } },
    });
    expect(t.state.projects[1]).toBe(untouched);
    expect(t.state).toMatchObject({
      apiKey: "",
      connecting: false,
      integrationMessage: { ok: true, text: translate("de", "mailerLiteConnected") },
    });
  });

  it("shows a failure in the panel only and keeps the key", async () => {
    const t = setup({ stored: "en" });
    await t.signedIn();
    t.controller.setApiKey("bad");
    void t.controller.connectEmail();
    t.client.take("connectMailerLite").reject(new ApiError("Forbidden", 403, "forbidden"));
    await settle();
    expect(t.state).toMatchObject({
      apiKey: "bad",
      connecting: false,
      errorText: null,
      integrationMessage: { ok: false, text: translate("en", "forbidden") },
    });
  });

  it.each([
    ["a blank key", "   ", false],
    ["a locked integration", "key", true],
  ])("does nothing for %s", async (_, key, locked) => {
    const t = setup();
    await t.signedIn([project(1, { integrations: { mailerlite: { available: true, locked } } })]);
    t.controller.setApiKey(key);
    await t.controller.connectEmail();
    expect(t.client.count("connectMailerLite")).toBe(0);
  });
});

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

describe("a MailerLite connect whose answer was lost", () => {
  it.each([
    ["the project now shows the connection", { connected: true, keyHint: "…wxyz" }, true],
    ["the project shows no connection", { connected: false }, false],
  ])("reads the project again: %s", async (_, record, ok) => {
    const t = setup();
    await t.signedIn();
    t.controller.setApiKey("mlk-0123-wxyz");
    void t.controller.connectEmail();
    t.client.take("connectMailerLite").reject(new ApiError("Request timed out.", 0, "timeout"));
    await settle();
    const read = t.client.take("getProject");
    expect(read.args).toEqual([1]);
    read.resolve(project(1, { integrations: { mailerlite: { available: true, locked: false, ...record } } }));
    await settle();
    expect(t.state.connecting).toBe(false);
    expect(t.state.integrationMessage).toEqual(
      ok ? { ok: true, text: translate("de", "mailerLiteConnected") } : { ok: false, text: translate("de", "timeout") },
    );
    expect(t.state.projects[0]!.integrations?.mailerlite?.connected).toBe(ok);
  });

  it("a refusal is reported without a second look", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setApiKey("bad");
    void t.controller.connectEmail();
    t.client.take("connectMailerLite").reject(new ApiError("Invalid key", 422, "server"));
    await settle();
    expect(t.client.count("getProject")).toBe(0);
    expect(t.state.integrationMessage).toEqual({ ok: false, text: "Invalid key" });
  });
});
