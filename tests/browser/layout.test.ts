// The responsive layout and motion rules where the user meets them: the workspace with a ready
// draft at the widths around both breakpoints, the sign-in screen, reduced motion, accessibility,
// and screenshots for a human look.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ARTIFACTS, type AppPage, type Harness } from "./harness";
import { unexplained, type Violation } from "./harness/accessibility";
import { useSignedInApp } from "./harness/signed-in";
import { ScriptedService, serverDraft, serverProject } from "./panels-fixtures";

let harness: Harness;
let app: AppPage;
let page: Page;
let service: ScriptedService;

const LONG_WORD = "Tagesgericht" + "X".repeat(140);

useSignedInApp({ storedLocale: "en" }, async (started, signedIn) => {
  harness = started;
  app = signedIn;
  page = app.page;
  service = await ScriptedService.install(app);
});

/** A ready draft with a long unbroken value, beside a connected e-mail panel, at the top of the page. */
async function showReadyDraft(): Promise<void> {
  await page.emulateMedia({ reducedMotion: "no-preference" });
  await page.setViewportSize({ width: 1320, height: 840 });
  const project = serverProject({
    projectName: "Trattoria Sole",
    integrations: { mailerlite: { available: true, connected: true, keyHint: "••••7c1e" } },
  });
  await service.showProjects(project, serverProject({ projectName: "Café Alpenblick" }));
  service.draft = serverDraft(project.id, "pending_approval", {
    previewUrl: "https://preview.example/d/7",
    diff: [
      { field: "menu_title", before: "Mittagstisch KW 50", after: "Mittagstisch KW 51" },
      { field: "items", before: ["Minestrone 6.50"], after: ["Minestrone 6.90", "Tiramisu 5.50"] },
      { field: "note", before: null, after: LONG_WORD },
    ],
  });
  await page.locator("#prompt").fill("Replace next week's lunch menu: Minestrone 6.90, Tiramisu 5.50.");
  await page.locator(".prompt-footer .primary-button").click();
  await page.locator(".preview-panel").waitFor();
  await page.evaluate(() => window.scrollTo(0, 0));
}

type Box = { x: number; y: number; width: number; height: number };
const box = async (page: Page, selector: string): Promise<Box> => {
  const b = await page.locator(selector).first().boundingBox();
  if (!b) throw new Error(`${selector} is not displayed`);
  return b;
};
const style = (page: Page, selector: string, property: string) =>
  page
    .locator(selector)
    .first()
    .evaluate((e, p) => getComputedStyle(e).getPropertyValue(p), property);

describe("workspace layout by width", () => {
  beforeAll(showReadyDraft);

  const widths = [
    { width: 1320, railBeside: true, strip: false },
    { width: 981, railBeside: true, strip: false },
    { width: 980, railBeside: false, strip: false },
    { width: 721, railBeside: false, strip: false },
    { width: 720, railBeside: false, strip: true },
    { width: 320, railBeside: false, strip: true },
  ];

  it.each(widths)("at $width px", async ({ width, railBeside, strip }) => {
    await page.setViewportSize({ width, height: 840 });
    await page.evaluate(() => window.scrollTo(0, 0));

    const rail = await box(page, ".boundary-rail");
    const main = await box(page, ".control-main");
    if (railBeside) {
      expect(rail.x).toBeGreaterThanOrEqual(main.x + main.width);
      expect(Math.abs(rail.y - main.y)).toBeLessThan(1);
      expect(await style(page, ".boundary-rail", "position")).toBe("sticky");
    } else {
      expect(rail.y + rail.height).toBeLessThanOrEqual(main.y);
      expect(await style(page, ".boundary-rail", "position")).toBe("static");
    }

    // The sidebar becomes a strip of project buttons: brand, account, label and sign-out go.
    for (const hidden of [".sidebar .brand", ".account-block", ".nav-label", ".sidebar-footer"]) {
      expect(await page.locator(hidden).isVisible()).toBe(!strip);
    }
    const sidebar = await box(page, ".sidebar");
    if (strip) {
      expect(sidebar.width).toBe(width);
      expect(sidebar.y + sidebar.height).toBeLessThanOrEqual((await box(page, ".workspace")).y + 1);
      const items = await page
        .locator(".project-nav-item")
        .evaluateAll((list) => list.map((e) => e.getBoundingClientRect()));
      expect(new Set(items.map((r) => Math.round(r.top))).size).toBe(1);
      for (const item of items) expect(item.width).toBeGreaterThanOrEqual(190);
      expect(await style(page, ".project-list", "overflow-x")).toBe("auto");
    } else {
      expect(sidebar.width).toBe(width > 980 ? 264 : 220);
    }

    // The diff rows: the long value wraps inside its cell above 720 px; at 720 px or less the
    // table scrolls sideways with rows at least 620 px wide.
    const table = await page.locator(".diff-table").evaluate((t) => ({
      clientWidth: t.clientWidth,
      scrollWidth: t.scrollWidth,
      rows: [...t.querySelectorAll(".diff-row")].map((r) => r.getBoundingClientRect().width),
      overflowX: getComputedStyle(t).overflowX,
    }));
    if (strip) {
      expect(table.overflowX).toBe("auto");
      for (const row of table.rows) expect(row).toBeGreaterThanOrEqual(620);
      expect(table.scrollWidth > table.clientWidth).toBe(table.clientWidth < 620);
    } else {
      expect(table.overflowX).toBe("hidden");
      expect(table.scrollWidth).toBe(table.clientWidth);
    }
    const longCell = page.locator(".diff-row .after", { hasText: "Tagesgericht" });
    const lines = await longCell.evaluate((e) =>
      Math.round(e.getBoundingClientRect().height / parseFloat(getComputedStyle(e).lineHeight)),
    );
    expect(lines).toBeGreaterThan(1);

    // Nothing makes the page itself wider than the window.
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBe(width);
  });

  it("never lets the page become narrower than 320 px", async () => {
    await page.setViewportSize({ width: 300, height: 840 });
    const widths = await page.evaluate(() => ({
      html: document.documentElement.getBoundingClientRect().width,
      scroll: document.documentElement.scrollWidth,
    }));
    expect(widths.html).toBe(320);
    expect(widths.scroll).toBe(320);
  });

  it("keeps the rail 24 px from the top while scrolling only when it stands beside the column", async () => {
    for (const [width, sticks] of [
      [981, true],
      [980, false],
    ] as const) {
      await page.setViewportSize({ width, height: 620 });
      await page.evaluate(() => window.scrollTo(0, 0));
      const top = (await box(page, ".boundary-rail")).y;
      await page.evaluate(() => window.scrollTo(0, 300));
      await expect.poll(() => page.evaluate(() => window.scrollY)).toBe(300);
      const after = await page.locator(".boundary-rail").evaluate((e) => e.getBoundingClientRect().top);
      expect(after).toBeCloseTo(sticks ? 24 : top - 300, 0);
    }
  });

  it("stacks the publish bar into one column at 720 px and below", async () => {
    for (const [width, columns] of [
      [721, 2],
      [720, 1],
    ] as const) {
      await page.setViewportSize({ width, height: 840 });
      const template = await style(page, ".publish-bar", "grid-template-columns");
      expect(template.trim().split(/\s+/).length).toBe(columns);
    }
  });
});

describe("long German words at narrow widths", () => {
  // Longer than any line at 320 px: names from the service and the interface's own compounds must
  // break inside their boxes. Checked with the page's fonts and with a wider one forced on every
  // element, since the machine's fonts decide how wide a word is.
  const WORD = "Donaudampfschifffahrtsgesellschaftskapitänswitwenrentenauszahlungsstelle";
  let german: AppPage;

  beforeAll(async () => {
    german = await harness.openApp({ storedLocale: "de" });
    await german.signIn();
    const scripted = await ScriptedService.install(german);
    const project = serverProject({
      projectName: `Gasthaus ${WORD}`,
      permissions: { allowedModules: ["restaurant_menus", WORD], allowedActions: { restaurant_menus: ["weekly"] } },
      integrations: { mailerlite: { available: true, connected: true, keyHint: WORD } },
    });
    await scripted.showProjects(project, serverProject({ projectName: WORD }));
    scripted.draft = serverDraft(project.id, "pending_approval", {
      previewUrl: "https://preview.example/d/8",
      diff: [{ field: WORD, before: WORD, after: `${WORD} ${WORD}` }],
    });
    await german.page.locator("#prompt").fill(WORD);
    await german.page.locator(".prompt-footer .primary-button").click();
    await german.page.locator(".preview-panel").waitFor();
  });

  afterAll(async () => {
    if (german) expect(german.problems).toEqual([]);
    await german?.page.context().close();
  });

  /** Elements reaching past the window's edges, apart from those inside a sideways scroller. */
  const outside = (width: number) =>
    german.page.evaluate((width) => {
      const scrolls = (e: Element) => ["auto", "scroll", "hidden"].includes(getComputedStyle(e).overflowX);
      const found: string[] = [];
      for (const element of document.body.querySelectorAll("*")) {
        const r = element.getBoundingClientRect();
        if (r.width === 0 || (r.left >= -0.5 && r.right <= width + 0.5)) continue;
        let parent = element.parentElement;
        while (parent && !scrolls(parent)) parent = parent.parentElement;
        if (!parent)
          found.push(
            `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ""}.${[...element.classList].join(".")}`,
          );
      }
      return found;
    }, width);

  it.each([
    { fonts: "the page's fonts", width: 320 },
    { fonts: "the page's fonts", width: 360 },
    { fonts: "the page's fonts", width: 480 },
    { fonts: "the page's fonts", width: 720 },
    { fonts: "the page's fonts", width: 981 },
    { fonts: "a wide monospace font", width: 320 },
    { fonts: "a wide monospace font", width: 720 },
  ])("nothing reaches past $width px with $fonts", async ({ fonts, width }) => {
    const page = german.page;
    const wide = fonts !== "the page's fonts";
    // Through the style sheet object: the page's policy refuses inline style elements.
    await page.evaluate((wide) => {
      const sheet = document.styleSheets[0]!;
      const index = [...sheet.cssRules].findIndex((rule) =>
        rule.cssText.startsWith('* { font-family: "DejaVu Sans Mono"'),
      );
      if (index >= 0) sheet.deleteRule(index);
      if (wide) sheet.insertRule('* { font-family: "DejaVu Sans Mono", monospace !important; }', sheet.cssRules.length);
    }, wide);
    await page.setViewportSize({ width, height: 840 });
    await page.evaluate(() => window.scrollTo(0, 0));

    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBe(width);
    expect(await outside(width)).toEqual([]);
    // The photo field fits its panel (its own default width is wider than a narrow window).
    const field = await box(page, "#menu-photo");
    const panel = await box(page, ".prompt-panel");
    expect(field.x + field.width).toBeLessThanOrEqual(panel.x + panel.width);
    // The long title breaks inside the header rather than running off.
    const title = await box(page, ".workspace-header h1");
    expect(title.x + title.width).toBeLessThanOrEqual(width);
    if (width === 320) {
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({
        path: `${ARTIFACTS}/long-words-${wide ? "mono-" : ""}320.png`,
        fullPage: true,
        animations: "disabled",
      });
    }
  });
});

describe("sign-in screen by width", () => {
  it("hides the aside at 980 px and below, leaving the card alone in its column", async () => {
    const signIn = await harness.openApp({ storedLocale: "en" });
    try {
      for (const { width, aside } of [
        { width: 1320, aside: true },
        { width: 981, aside: true },
        { width: 980, aside: false },
        { width: 720, aside: false },
        { width: 320, aside: false },
      ]) {
        await signIn.page.setViewportSize({ width, height: 840 });
        expect(await signIn.page.locator(".sign-in-aside").isVisible(), `aside at ${width}`).toBe(aside);
        const card = await box(signIn.page, ".sign-in-card");
        if (!aside) expect(card.width).toBeLessThanOrEqual(620);
        expect(await signIn.page.evaluate(() => document.documentElement.scrollWidth)).toBe(width);
      }
    } finally {
      await signIn.close();
    }
  });
});

describe("motion", () => {
  /** Samples a computed property twice, some time apart. */
  async function sample(selector: string, property: string): Promise<[string, string]> {
    const first = await style(page, selector, property);
    await page.waitForTimeout(230);
    return [first, await style(page, selector, property)];
  }

  it.each([{ reduce: false }, { reduce: true }])(
    "spinners, shimmer and the rising button (reduced: $reduce)",
    async ({ reduce }) => {
      await showReadyDraft();
      await page.emulateMedia({ reducedMotion: reduce ? "reduce" : "no-preference" });
      // The create button rises on hover unless reduced motion is asked for.
      await page.locator(".prompt-footer .primary-button").hover();
      expect(await style(page, ".prompt-footer .primary-button", "transform")).toBe(
        reduce ? "none" : "matrix(1, 0, 0, 1, 0, -1)",
      );

      // Hold a new preview so the create button's spinner shows.
      const releaseCreate = service.hold("create");
      await page.locator(".prompt-footer .primary-button").click();
      await page.locator(".prompt-footer svg.spin").waitFor();
      const [a, b] = await sample(".prompt-footer svg.spin", "transform");
      if (reduce) expect([a, b]).toEqual(["none", "none"]);
      else expect(a).not.toBe(b);
      releaseCreate();
      await page.locator(".preview-panel").waitFor();

      // Hold a reload so the loading blocks show.
      const releaseLoad = service.hold("projects");
      await page.locator(".workspace-header .icon-button").click();
      await page.locator(".loading-grid > div").first().waitFor();
      const [c, d] = await sample(".loading-grid > div", "background-position");
      if (reduce) expect(c).toBe(d);
      else expect(c).not.toBe(d);
      releaseLoad();
      await page.locator(".loading-grid").waitFor({ state: "detached" });
    },
  );

  it("a disabled primary button does not rise on hover", async () => {
    await showReadyDraft();
    await page.locator("#prompt").fill("");
    const button = page.locator(".prompt-footer .primary-button");
    expect(await button.isDisabled()).toBe(true);
    await button.hover({ force: true });
    expect(await style(page, ".prompt-footer .primary-button", "transform")).toBe("none");
    expect(await style(page, ".prompt-footer .primary-button", "opacity")).toBe("0.52");
  });
});

describe("accessibility and the look", () => {
  // Beyond the shared list: the diff header is slate body text on the pale header ground
  // (4.3:1 at 10px), kept from the design's palette like the shared cases; and a shorter
  // selector form axe gives a shared case (the only project's badge).
  const alsoExplained = [/columnheader/, /^span:nth-child\(2\) > small$/];
  const dropExplained = (violations: Violation[]) =>
    violations
      .map((v) => ({
        ...v,
        targets: v.targets.filter((t) => !(v.id === "color-contrast" && alsoExplained.some((e) => e.test(t)))),
      }))
      .filter((v) => v.targets.length > 0);

  it("a long diff keeps every row in the document, and find-in-page reaches the last one", async () => {
    await showReadyDraft();
    const rows = Array.from({ length: 1000 }, (_, i) => ({
      field: `field_${i}`,
      before: `old text ${i}`,
      after: `new text ${i}`,
    }));
    const project = serverProject({ projectName: "Long diff" });
    await service.showProjects(project);
    service.draft = serverDraft(project.id, "pending_approval", { moduleId: "website_copy", diff: rows });
    await page.locator("#prompt").fill("Rewrite every field");
    await page.locator(".prompt-footer .primary-button").click();
    await page.locator(".preview-panel").waitFor();

    // Groups out of view are not rendered, but their rows are all there.
    expect(await page.locator(".diff-row:not(.diff-header)").count()).toBe(1000);
    // Find-in-page reaches the last row.
    expect(await page.evaluate(() => (window as unknown as { find(text: string): boolean }).find("new text 999"))).toBe(
      true,
    );
    expect(
      await page.evaluate(() => getSelection()?.anchorNode?.parentElement?.closest(".diff-row")?.textContent),
    ).toContain("Field 999");
  });

  it("screenshots at 1320×840 and 720×620", async () => {
    await showReadyDraft();
    for (const [width, height] of [
      [1320, 840],
      [720, 620],
    ] as const) {
      await page.setViewportSize({ width, height });
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.locator(".integration-panel").evaluate((e) => e.scrollIntoView({ block: "center" }));
      await app.screenshot(`panels-email-${width}x${height}`);
      await page.locator(".preview-panel").evaluate((e) => e.scrollIntoView({ block: "start" }));
      await app.screenshot(`panels-draft-${width}x${height}`);
    }
  });

  it("has no unexplained serious or critical axe findings with a ready draft and in the e-mail panel's states", async () => {
    await showReadyDraft();
    expect(dropExplained(unexplained(await app.axe()))).toEqual([]);
    await service.showProjects(serverProject({ integrations: { mailerlite: { available: true, locked: true } } }));
    expect(dropExplained(unexplained(await app.axe()))).toEqual([]);
    await service.showProjects(serverProject());
    service.mailerlite = { available: true, connected: true, keyHint: "••••9d0a" };
    await page.locator("#mailerlite-api-key").fill("ml-key");
    await page.locator(".integration-form .primary-button").click();
    await page.locator(".integration-message").waitFor();
    expect(dropExplained(unexplained(await app.axe()))).toEqual([]);
  });
});
