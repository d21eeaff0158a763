// The drafts flow through the controller: requesting a preview and publishing it.
import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../../service/api-error";
import { translate } from "../catalogue";
import { PHOTO_ONLY_PROMPT } from "../controller";
import { draft, type Harness, photo, project, settle, setup, withDraft } from "../../../tests/doubles/controller-fakes";
import { useFakeClock } from "../../../tests/doubles/fake-clock";

useFakeClock();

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

  it("puts the preview on show back when the next request fails, and polls it again if pending", async () => {
    for (const [status, refusal] of [
      ["ready", new ApiError("The photo must be a JPEG, PNG or WebP image.", 415, "server")],
      ["queued", new ApiError("Service Unavailable", 503, "server")],
    ] as const) {
      const t = await withDraft(status);
      const shown = t.state.draft;
      t.controller.setReviewed(true);
      t.controller.setMenuPhoto(photo());
      void t.controller.requestPreview();
      expect(t.state.draft).toBeNull();
      t.client.take("prepareRestaurantMenu").reject(refusal);
      await settle();
      expect(t.state).toMatchObject({ draft: shown, reviewed: true, creating: false });
      expect(t.state.errorText).not.toBeNull();
      vi.advanceTimersByTime(5_000);
      expect(t.client.count("getDraft") > 0, `polls of a ${status} draft`).toBe(status === "queued");
    }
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

describe("offerMenuPhoto", () => {
  const jpeg = () => new File([new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 0x10])], "karte.png", { type: "image/png" });

  it("takes a photo typed by its content and sends it so", async () => {
    const t = setup();
    await t.signedIn();
    await t.controller.offerMenuPhoto(jpeg());
    expect(t.state).toMatchObject({ menuPhoto: { name: "karte.png", type: "image/jpeg" }, menuPhotoProblem: null });
    void t.controller.requestPreview();
    expect(t.client.take("prepareRestaurantMenu").args[0]).toMatchObject({ image: t.state.menuPhoto });
  });

  it("refuses what is no photo at the field: the held photo is dropped, nothing is sent, the preview stays", async () => {
    const t = await withDraft("ready");
    const shown = t.state.draft;
    await t.controller.offerMenuPhoto(jpeg());
    await t.controller.offerMenuPhoto(new File(["GIF89a"], "menu.jpg", { type: "image/jpeg" }));
    expect(t.state).toMatchObject({ menuPhoto: null, menuPhotoProblem: "notImage", draft: shown });
    t.controller.setPromptText("");
    await t.controller.requestPreview();
    expect(t.client.count("prepareRestaurantMenu")).toBe(0);
    await t.controller.offerMenuPhoto(jpeg());
    expect(t.state.menuPhotoProblem).toBeNull();
  });

  it("drops the outcome when the field has gone meanwhile", async () => {
    const t = setup();
    await t.signedIn();
    const offered = t.controller.offerMenuPhoto(jpeg());
    t.controller.setSelectedPermissionKey("restaurant_menus:monthly");
    await offered;
    expect(t.state.menuPhoto).toBeNull();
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
