// The panels' guard rails in the built page: which controls are disabled in which state, the
// draft panel's form for each status, and the e-mail panel's four states.
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import type { AppPage } from "./harness";
import { useSignedInApp } from "./harness/signed-in";
import {
  ACTIVE,
  PAST_DUE,
  READ_ONLY_ACTIVE,
  ScriptedService,
  photo,
  serverDraft,
  serverProject,
  type ServerProject,
} from "./panels-fixtures";

let app: AppPage;
let page: Page;
let service: ScriptedService;

useSignedInApp({ storedLocale: "en" }, async (_harness, signedIn) => {
  app = signedIn;
  page = app.page;
  service = await ScriptedService.install(app);
});

const prompt = () => page.locator(".prompt-panel");
const createButton = () => page.locator(".prompt-footer .primary-button");
const area = () => page.locator("#module");
const textArea = () => page.locator("#prompt");
const photoInput = () => page.locator(".prompt-panel input[type=file]");
const checkbox = () => page.locator(".review-check input[type=checkbox]");
const publishButton = () => page.locator(".publish-button");
const keyField = () => page.locator("#mailerlite-api-key");
const connectButton = () => page.locator(".integration-form .primary-button");

async function classes(locator: Locator): Promise<string[]> {
  return ((await locator.getAttribute("class")) ?? "").split(/\s+/).filter(Boolean);
}

describe("create button", () => {
  type Row = {
    name: string;
    project: Partial<ServerProject>;
    areaKey?: string;
    text?: string;
    withPhoto?: boolean;
    disabled: boolean;
    locked?: boolean;
    quota?: string | null;
  };
  const rows: Row[] = [
    { name: "request typed, quota left", project: {}, text: "Soup 5 €", disabled: false, quota: "2/3" },
    {
      name: "quota used up",
      project: { menuQuota: { weekly: { remaining: 0 } } },
      text: "Soup 5 €",
      disabled: true,
      quota: "0/3",
    },
    { name: "no quota at all", project: { menuQuota: null }, text: "Soup 5 €", disabled: false, quota: null },
    {
      name: "quota only for the other menu",
      project: { menuQuota: { monthly: { remaining: 0 } } },
      text: "Soup",
      disabled: false,
      quota: null,
    },
    { name: "empty request", project: {}, text: "", disabled: true },
    { name: "request of blanks only", project: {}, text: "   \n ", disabled: true },
    { name: "photo alone", project: {}, text: "", withPhoto: true, disabled: false },
    {
      name: "area without a menu, request typed",
      project: {},
      areaKey: "website_copy:update",
      text: "New slogan",
      disabled: false,
      quota: null,
    },
    { name: "subscription paused", project: { subscription: PAST_DUE }, disabled: true, locked: true },
    {
      name: "read-only although publishing is allowed",
      project: { subscription: READ_ONLY_ACTIVE },
      text: "Soup",
      disabled: true,
    },
    { name: "no subscription sent", project: { subscription: null }, disabled: true, locked: true },
    {
      name: "area whose only action is blank",
      project: { permissions: { allowedModules: ["website_copy"], allowedActions: { website_copy: [" "] } } },
      text: "New slogan",
      disabled: true,
    },
  ];

  it.each(rows)("$name", async (row) => {
    await service.showProjects(serverProject(row.project));
    if (row.areaKey) await area().selectOption(row.areaKey);
    if (row.text !== undefined && !row.locked) await textArea().fill(row.text);
    if (row.withPhoto) {
      await photoInput().setInputFiles(photo());
      // The photo is taken once its first bytes are read; the note beside the field says so.
      if (!row.locked) await page.locator("#menu-photo-note").waitFor();
    }

    expect(await createButton().isDisabled()).toBe(row.disabled);
    expect((await classes(prompt())).includes("is-locked")).toBe(row.locked === true);
    // The area choice stays usable whatever the subscription says.
    expect(await area().isDisabled()).toBe(false);
    expect(await textArea().isDisabled()).toBe(row.locked === true);
    if (row.locked) expect(await photoInput().isDisabled()).toBe(true);
    if (row.quota !== undefined) {
      const line = prompt().locator("p.field-help", { hasText: "publishes left today" });
      if (row.quota === null) expect(await line.count()).toBe(0);
      else expect((await line.innerText()).trim()).toBe(`${row.quota} publishes left today`);
    }
  });

  it("is disabled with its spinner while a preview is being created", async () => {
    const project = serverProject();
    await service.showProjects(project);
    service.draft = serverDraft(project.id, "pending_approval");
    await textArea().fill("Soup 5 €");
    await createButton().click();
    await page.locator(".preview-panel").waitFor();
    const release = service.hold("create");
    await createButton().click();
    await expect.poll(() => createButton().isDisabled()).toBe(true);
    expect(await createButton().locator("svg.spin").count()).toBe(1);
    // Creating drops the previous draft: only the prompt panel shows meanwhile.
    expect(await page.locator(".preview-panel, .processing").count()).toBe(0);
    release();
    await page.locator(".preview-panel").waitFor();
    expect(await createButton().isDisabled()).toBe(false);
    expect(await createButton().locator("svg.spin").count()).toBe(0);
    // The request stays in place so that it can be sent again.
    expect(await textArea().inputValue()).toBe("Soup 5 €");
  });

  it("a project without areas offers nothing to choose and nothing to create", async () => {
    await service.showProjects(serverProject({ permissions: { allowedModules: [] } }));
    expect(await area().locator("option").count()).toBe(0);
    await textArea().fill("Anything");
    expect(await createButton().isDisabled()).toBe(true);
  });
});

describe("prompt panel fields", () => {
  it("shows help, quota and photo field only for menu areas, in the select's order and labels", async () => {
    await service.showProjects(
      serverProject({
        permissions: {
          allowedModules: ["restaurant_menus", "contact_info", "opening_hours"],
          allowedActions: { restaurant_menus: ["weekly", "monthly"] },
        },
        menuQuota: { weekly: { remaining: 1 } },
      }),
    );
    const options = await area()
      .locator("option")
      .evaluateAll((list) => list.map((o) => [(o as HTMLOptionElement).value, o.textContent]));
    expect(options).toEqual([
      ["restaurant_menus:weekly", "Weekly menu"],
      ["restaurant_menus:monthly", "Monthly menu"],
      ["contact_info:update", "Contact information"],
      ["opening_hours:update", "Opening hours"],
    ]);
    const help = prompt().locator("p.field-help");
    expect(await help.allInnerTexts()).toEqual([
      "Change only the weekly restaurant menu content.",
      "1/3 publishes left today",
    ]);
    expect(await photoInput().getAttribute("accept")).toBe("image/jpeg,image/png,image/webp");

    await area().selectOption("restaurant_menus:monthly");
    // Monthly has no quota entry: no quota line, but still the help text and the photo field.
    expect(await help.allInnerTexts()).toEqual(["Change only the monthly restaurant menu content."]);
    expect(await photoInput().count()).toBe(1);

    await area().selectOption("contact_info:update");
    expect(await help.count()).toBe(0);
    expect(await photoInput().count()).toBe(0);
  });

  it("an area change drops a chosen photo, and a photo field that returns shows no file", async () => {
    await service.showProjects(serverProject());
    await photoInput().setInputFiles(photo());
    // The photo is taken once its first bytes are read.
    await expect.poll(() => createButton().isDisabled()).toBe(false);

    // From one menu to the other: the new field shows no file, so no photo may stay behind it.
    await area().selectOption("restaurant_menus:monthly");
    expect(await photoInput().evaluate((input) => (input as HTMLInputElement).files?.length ?? 0)).toBe(0);
    expect(await createButton().isDisabled()).toBe(true);

    // To an area without a menu: a hidden photo would enable the button with an empty request.
    await area().selectOption("restaurant_menus:weekly");
    await photoInput().setInputFiles(photo());
    await area().selectOption("website_copy:update");
    expect(await createButton().isDisabled()).toBe(true);
  });

  it("counts UTF-16 units, blanks included, and stops at 3000", async () => {
    await service.showProjects(serverProject());
    const counter = page.locator(".prompt-footer > span");
    await textArea().fill("  ");
    expect(await counter.innerText()).toBe("2 / 3,000");
    await textArea().fill("Käse 🧀");
    expect(await counter.innerText()).toBe("7 / 3,000");
    expect(await textArea().getAttribute("maxlength")).toBe("3000");
    await textArea().fill("x".repeat(2999));
    await textArea().press("End");
    await page.keyboard.type("yz");
    expect(await counter.innerText()).toBe("3000 / 3,000");
    expect((await textArea().inputValue()).length).toBe(3000);
  });
});

describe("draft panel forms", () => {
  type Row = {
    status: string;
    error?: string;
    form: "pending" | "details" | "failed" | "preview";
    text?: string;
    badge?: string;
    badgeClass?: string;
    consent?: "enabled" | "disabled" | "none";
    published?: boolean;
  };
  const rows: Row[] = [
    { status: "queued", form: "pending", text: "Building your preview" },
    { status: "processing", form: "pending", text: "Building your preview" },
    { status: "awaiting_content", form: "details", text: "Structured content is still needed" },
    { status: "failed", error: "Der Text war leer.", form: "failed", text: "Der Text war leer." },
    { status: "failed", form: "failed", text: "Revise the request and try again." },
    { status: "Queued", form: "failed", text: "Unsupported draft status: Queued" },
    {
      status: "pending_approval",
      form: "preview",
      badge: "Ready for approval",
      badgeClass: "draft-ready",
      consent: "enabled",
    },
    { status: "approved", form: "preview", badge: "Approved", badgeClass: "draft-approved", consent: "disabled" },
    { status: "rejected", form: "preview", badge: "Rejected", badgeClass: "draft-rejected", consent: "disabled" },
    {
      status: "published",
      form: "preview",
      badge: "Published",
      badgeClass: "draft-published",
      consent: "none",
      published: true,
    },
  ];

  it.each(rows)("$status $error", async (row) => {
    const project = serverProject();
    await service.showProjects(project);
    service.draft = serverDraft(project.id, row.status, row.error ? { error: row.error } : {});
    await textArea().fill("Lunch menu for next week");
    await createButton().click();
    const panel = page.locator(".control-main > .processing, .control-main > .preview-panel");
    await panel.waitFor();

    const panelClasses = await classes(panel);
    expect(panelClasses.includes("processing")).toBe(row.form !== "preview");
    expect(panelClasses.includes("failed")).toBe(row.form === "failed");
    expect(panelClasses.includes("preview-panel")).toBe(row.form === "preview");
    if (row.form === "pending") expect(await panel.locator(":scope > svg.spin").count()).toBe(1);
    if (row.text) expect(await panel.innerText()).toContain(row.text);

    const badge = panel.locator(".status-badge");
    if (row.badge) {
      expect(await badge.innerText()).toBe(row.badge.toUpperCase());
      expect(await classes(badge)).toEqual(["status-badge", row.badgeClass]);
    } else {
      expect(await badge.count()).toBe(0);
    }

    if (row.consent === undefined || row.consent === "none") {
      expect(await checkbox().count()).toBe(0);
      expect(await publishButton().count()).toBe(0);
    } else {
      expect(await checkbox().isDisabled()).toBe(row.consent === "disabled");
      expect(await publishButton().isDisabled()).toBe(true);
    }
    expect(await panel.locator(".published-message").count()).toBe(row.published ? 1 : 0);
  });

  it("a ready draft shows its diff in order, with labels, empty cells and the preview note", async () => {
    const project = serverProject();
    await service.showProjects(project);
    service.draft = serverDraft(project.id, "pending_approval", {
      previewUrl: "https://preview.example/d/1",
      diff: [
        { field: "menu_title", before: "KW 10", after: "KW 11" },
        { field: "price", before: 12.5, after: 13 },
        { field: "note", before: "", after: "Vegan on request" },
        { field: "items", before: ["Soup"], after: null },
      ],
    });
    await textArea().fill("x");
    await createButton().click();
    const table = page.locator(".diff-table");
    await table.waitFor();
    // A grid, so that it is one stop whose rows the arrow keys reach (screen readers pass them on in a grid).
    expect(await table.getAttribute("role")).toBe("grid");
    expect(await table.getAttribute("aria-label")).toBe("Proposed changes");
    const rows = await table
      .locator("[role=row]")
      .evaluateAll((list) =>
        list.map((row) => [...row.children].map((cell) => `${cell.getAttribute("role")}:${cell.textContent}`)),
      );
    expect(rows).toEqual([
      ["columnheader:Field", "columnheader:Current", "columnheader:Proposed"],
      ["gridcell:Menu Title", "gridcell:KW 10", "gridcell:KW 11"],
      ["gridcell:Price", "gridcell:12.5", "gridcell:13"],
      ["gridcell:Note", "gridcell:Empty", "gridcell:Vegan on request"],
      ["gridcell:Items", 'gridcell:[\n  "Soup"\n]', "gridcell:Empty"],
    ]);
    // The note sits between the table and the publish bar, and never shows the address.
    const order = await page.locator(".preview-panel > *").evaluateAll((list) => list.map((e) => e.className));
    expect(order).toEqual(["preview-heading", "diff-table", "visual-preview-note", "publish-bar"]);
    expect(await page.locator(".preview-panel").innerText()).not.toContain("preview.example");
    expect(await page.locator(".visual-preview-note a").count()).toBe(0);
  });

  it("a ready draft without entries shows the header row and the no-differences line", async () => {
    const project = serverProject();
    await service.showProjects(project);
    service.draft = serverDraft(project.id, "pending_approval", { diff: [] });
    await textArea().fill("x");
    await createButton().click();
    await page.locator(".diff-empty").waitFor();
    expect(await page.locator(".diff-table [role=row]").count()).toBe(1);
    expect(await page.locator(".diff-empty").innerText()).toBe("No field-level differences were returned.");
    expect(await page.locator(".visual-preview-note").count()).toBe(0);
  });
});

describe("consent box and publish button", () => {
  async function readyDraftOn(project: ServerProject): Promise<void> {
    await service.showProjects(project);
    service.draft = serverDraft(project.id, "pending_approval");
    await textArea().fill("Lunch");
    await createButton().click();
    await page.locator(".publish-bar").waitFor();
  }

  type Row = { name: string; subscription: ServerProject["subscription"]; checkbox: boolean; blocked: boolean };
  const rows: Row[] = [
    { name: "active", subscription: ACTIVE, checkbox: true, blocked: false },
    { name: "paused (past due)", subscription: PAST_DUE, checkbox: false, blocked: true },
    { name: "read-only with publishing allowed", subscription: READ_ONLY_ACTIVE, checkbox: false, blocked: false },
    { name: "missing", subscription: null, checkbox: false, blocked: true },
  ];

  it.each(rows)("subscription $name", async (row) => {
    // The draft is made while publishing is allowed; a reload then brings the subscription state.
    const project = serverProject();
    await readyDraftOn(project);
    await service.showProjects({ ...project, subscription: row.subscription });
    expect(await checkbox().isDisabled()).toBe(!row.checkbox);
    expect(await page.locator(".publish-blocked").count()).toBe(row.blocked ? 1 : 0);
    if (row.blocked)
      expect(await page.locator(".publish-blocked").innerText()).toBe("Publishing requires an active subscription.");
    expect(await publishButton().isDisabled()).toBe(true);
    if (row.checkbox) {
      await checkbox().check();
      expect(await publishButton().isDisabled()).toBe(false);
      await checkbox().uncheck();
      expect(await publishButton().isDisabled()).toBe(true);
    }
  });

  it("is busy while publishing, then shows the published message", async () => {
    const project = serverProject();
    await readyDraftOn(project);
    await checkbox().check();
    const release = service.hold("publish");
    await publishButton().click();
    await expect.poll(() => publishButton().locator("svg.spin").count()).toBe(1);
    expect(await publishButton().isDisabled()).toBe(true);
    release();
    await page.locator(".published-message").waitFor();
    expect(await page.locator(".publish-bar").count()).toBe(0);
    expect(await page.locator(".preview-panel .status-badge").innerText()).toBe("PUBLISHED");
    expect(await page.locator(".published-message").innerText()).toContain("The approved change is now live.");
  });

  it("selecting another project drops the draft and the request", async () => {
    const first = serverProject();
    await readyDraftOn(first);
    const second = serverProject();
    await service.showProjects(first, second);
    await page.locator(".project-nav-item").nth(1).click();
    expect(await page.locator(".preview-panel").count()).toBe(0);
    expect(await textArea().inputValue()).toBe("");
  });
});

describe("e-mail integration panel", () => {
  type Row = {
    name: string;
    mailerlite: Record<string, unknown>;
    badge: string;
    badgeConnected: boolean;
    copy: string;
    hint: string | null;
    fieldEnabled: boolean;
    button: string;
    activate: boolean;
  };
  const READY = "Connect your MailerLite account so Rirozu can configure approved email features for this website.";
  const LOCKED = "The MailerLite connection unlocks after your Riduziv Uzir Ezev is active.";
  const rows: Row[] = [
    {
      name: "ready",
      mailerlite: { available: true },
      badge: "Ready to connect",
      badgeConnected: false,
      copy: READY,
      hint: null,
      fieldEnabled: true,
      button: "Connect MailerLite",
      activate: false,
    },
    {
      name: "locked",
      mailerlite: { available: true, locked: true },
      badge: "Locked",
      badgeConnected: false,
      copy: LOCKED,
      hint: null,
      fieldEnabled: false,
      button: "Connect MailerLite",
      activate: true,
    },
    {
      name: "connected",
      mailerlite: { available: true, connected: true, keyHint: "ml_…a41f" },
      badge: "Connected",
      badgeConnected: true,
      copy: READY,
      hint: "Saved key: ml_…a41f",
      fieldEnabled: true,
      button: "Update connection",
      activate: false,
    },
    {
      name: "connected and locked",
      mailerlite: { available: true, connected: true, locked: true, keyHint: "ml_…a41f" },
      badge: "Connected",
      badgeConnected: true,
      copy: LOCKED,
      hint: "Saved key: ml_…a41f",
      fieldEnabled: false,
      button: "Update connection",
      activate: true,
    },
    {
      name: "connected without a hint",
      mailerlite: { available: true, connected: true },
      badge: "Connected",
      badgeConnected: true,
      copy: READY,
      hint: "Saved key: ",
      fieldEnabled: true,
      button: "Update connection",
      activate: false,
    },
  ];

  it.each(rows)("$name", async (row) => {
    await service.showProjects(serverProject({ integrations: { mailerlite: row.mailerlite } }));
    const panel = page.locator(".integration-panel");
    const badge = panel.locator(".integration-heading .status-badge");
    expect(await badge.innerText()).toBe(row.badge.toUpperCase());
    expect((await classes(badge)).includes("is-connected")).toBe(row.badgeConnected);
    expect(await badge.evaluate((e) => getComputedStyle(e).color)).toBe(
      row.badgeConnected ? "rgb(4, 120, 87)" : "rgb(15, 23, 42)",
    );
    expect((await classes(panel)).includes("is-locked")).toBe(row.activate);
    expect(await panel.locator(".integration-copy").innerText()).toBe(row.copy);
    const hint = panel.locator(".integration-hint");
    if (row.hint === null) expect(await hint.count()).toBe(0);
    else expect(await hint.textContent()).toBe(row.hint);
    expect(await keyField().isDisabled()).toBe(!row.fieldEnabled);
    expect(await connectButton().innerText()).toBe(row.button);
    expect(await panel.locator(":scope > .secondary-button").count()).toBe(row.activate ? 1 : 0);

    // The button needs a key with something besides blanks, and never works while locked.
    expect(await connectButton().isDisabled()).toBe(true);
    if (row.fieldEnabled) {
      await keyField().fill("   ");
      expect(await connectButton().isDisabled()).toBe(true);
      await keyField().fill(" key-123 ");
      expect(await connectButton().isDisabled()).toBe(false);
    }
  });

  it("has a masked key field without autocomplete or spell checking", async () => {
    await service.showProjects(serverProject());
    const attributes = await keyField().evaluate((input) => ({
      type: input.getAttribute("type"),
      autocomplete: input.getAttribute("autocomplete"),
      spellcheck: input.getAttribute("spellcheck"),
      labelledBy: document.querySelector(`label[for="${input.id}"]`)?.textContent,
    }));
    expect(attributes).toEqual({
      type: "password",
      autocomplete: "off",
      spellcheck: "false",
      labelledBy: "MailerLite API key",
    });
    expect(await page.locator(".integration-panel").getAttribute("aria-labelledby")).toBe("mailerlite-title");
    expect(await page.locator("#mailerlite-title").innerText()).toBe("MailerLite");
  });

  it("is absent when the integration is unavailable or missing", async () => {
    for (const integrations of [{ mailerlite: { available: false, connected: true } }, null, {}]) {
      await service.showProjects(serverProject({ integrations }));
      expect(await page.locator(".integration-panel").count()).toBe(0);
      // The prompt panel then follows the access banner directly.
      const order = await page.locator(".control-main > *").evaluateAll((list) => list.map((e) => e.classList[0]));
      expect(order.slice(0, 2)).toEqual(["access-banner", "panel"]);
    }
  });

  it("keeps the field editable while connecting, sends the key as typed, then empties it", async () => {
    const project = serverProject();
    await service.showProjects(project);
    service.mailerlite = { available: true, connected: true, keyHint: "••••-123" };
    await keyField().fill(" key-123 ");
    const release = service.hold("connect");
    await connectButton().click();
    await expect.poll(() => connectButton().locator("svg.spin").count()).toBe(1);
    expect(await connectButton().isDisabled()).toBe(true);
    expect(await keyField().isDisabled()).toBe(false);
    release();
    await page.locator(".integration-message.success").waitFor();
    expect(service.connectBodies.at(-1)).toEqual({ projectId: project.id, apiKey: " key-123 " });
    expect(await keyField().inputValue()).toBe("");
    expect(await page.locator(".integration-hint").innerText()).toBe("Saved key: ••••-123");
    expect(await page.locator(".integration-message").innerText()).toBe("MailerLite was connected securely.");
  });
});

describe("language", () => {
  it("switches every panel text at once, but a stored result line keeps its language", async () => {
    const project = serverProject();
    await service.showProjects(project);
    service.mailerlite = { available: true, connected: true, keyHint: "••••a1b2" };
    await keyField().fill("ml-key");
    await connectButton().click();
    await page.locator(".integration-message.success").waitFor();
    service.draft = serverDraft(project.id, "pending_approval");
    await textArea().fill("Lunch");
    await createButton().click();
    await page.locator(".preview-panel").waitFor();

    const reloaded = page.waitForResponse((r) => r.url().endsWith("/api/desktop-control/projects"));
    await page.locator(".language-switcher button", { hasText: "DE" }).click();
    await reloaded;
    await page.locator(".loading-grid").waitFor({ state: "detached" });
    try {
      expect(await prompt().locator("p.field-help").allInnerTexts()).toEqual([
        "Nur den Inhalt des Wochenmenüs ändern.",
        "2/3 Veröffentlichungen heute übrig",
      ]);
      expect(await prompt().locator("label.field-label").allInnerTexts()).toEqual([
        "FREIGEGEBENER BEREICH",
        "WAS SOLL GEÄNDERT WERDEN?",
        "MENÜFOTO (OPTIONAL)",
      ]);
      expect(await page.locator(".prompt-footer > span").innerText()).toBe("5 / 3,000");
      const cells = await page.locator(".diff-row:not(.diff-header) > *").allTextContents();
      expect(cells).toEqual([
        "Menütitel",
        "Mittagstisch KW 10",
        "Mittagstisch KW 11",
        "Preis",
        "12.5",
        "13",
        "Note",
        "Leer",
        "Vegan on request",
      ]);
      expect(await page.locator(".preview-panel .status-badge").innerText()).toBe("BEREIT ZUR FREIGABE");
      // The reload brought the list's record back, which is not connected.
      expect(await page.locator(".integration-heading .status-badge").innerText()).toBe("BEREIT ZUM VERBINDEN");
      expect(await page.locator(".integration-message").innerText()).toBe("MailerLite was connected securely.");
    } finally {
      await page.locator(".language-switcher button", { hasText: "EN" }).click();
      await page.locator(".loading-grid").waitFor({ state: "detached" });
    }
  });
});
