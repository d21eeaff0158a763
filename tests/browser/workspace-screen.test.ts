import type { Route } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locale } from "../../page/locale";
import { translate, type CatalogueKey } from "../../page/workspace/catalogue";
import { childSelectors, childShapes, iconsIn } from "./harness/dom";
import { startHarness, type AppPage, type Harness } from "./harness";
import { unexplained } from "./harness/accessibility";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

const PROJECTS_PATH = "/api/desktop-control/projects";
const LONG_NAME = "Gasthaus zum Goldenen Hirschen am Alten Marktplatz, Filiale Innenstadt Nord";

const subscriptions = {
  active: { status: "active", canPublish: true, readOnly: false },
  pastDue: { status: "past_due", canPublish: false, readOnly: true },
  publishButReadOnly: { status: "active", canPublish: true, readOnly: true },
};

/** Project records in the service's wire form. */
const fixtureProjects = [
  {
    id: 11,
    projectName: "Trattoria Sole",
    subscription: subscriptions.active,
    permissions: {
      allowedModules: ["restaurant_menus", "contact_info"],
      allowedActions: { restaurant_menus: ["weekly", "monthly"], contact_info: ["update"] },
    },
  },
  { id: 12, projectName: LONG_NAME, subscription: subscriptions.pastDue, permissions: { allowedModules: [] } },
  { id: 13, projectName: "Studio Nord" },
  { id: 14, projectName: "Weinstube am Markt", subscription: subscriptions.publishButReadOnly },
];

interface Answer {
  status: number;
  body: unknown;
  /** Resolves when the test lets the answer go. */
  held?: Promise<void>;
}

/** Serves the project list from the test; `next` is read at each request. */
class ProjectList {
  next: Answer = { status: 200, body: { projects: fixtureProjects } };
  requests = 0;

  async install(app: AppPage): Promise<void> {
    await app.context.route(`${harness.serviceOrigin}${PROJECTS_PATH}`, async (route: Route) => {
      if (route.request().method() === "OPTIONS") return route.fallback();
      this.requests++;
      const answer = this.next;
      await answer.held;
      await route
        .fulfill({
          status: answer.status,
          contentType: "application/json",
          headers: { "Access-Control-Allow-Origin": harness.pageOrigin },
          body: JSON.stringify(answer.body),
        })
        .catch(() => {}); // the page may be gone by then
    });
  }

  /** The next answer waits until the returned function is called. */
  hold(answer: Omit<Answer, "held"> = { status: 200, body: { projects: fixtureProjects } }): () => void {
    let release!: () => void;
    this.next = { ...answer, held: new Promise<void>((ok) => (release = ok)) };
    return release;
  }
}

/** The first app of the file signs in through the rendered login page; the rest post its form. */
let loginPageUsed = false;
async function signedIn(options: { locale?: Locale; list?: ProjectList; account?: string } = {}): Promise<AppPage> {
  const app = await harness.openApp({ storedLocale: options.locale ?? "en" });
  await options.list?.install(app);
  await app.signIn({ account: options.account, formOnly: loginPageUsed });
  loginPageUsed = true;
  return app;
}

const main = (app: AppPage) => app.page.locator("main.workspace");
const mainBelowHeader = async (app: AppPage) => (await childSelectors(main(app))).slice(1);

describe("workspace against the stand-in's demo account", () => {
  let app: AppPage;
  beforeAll(async () => {
    app = await signedIn({ locale: "de" });
  });
  afterAll(async () => {
    await app?.close();
  });

  it("shell, sidebar, header and control layout in both locales, with no serious accessibility violations", async () => {
    const page = app.page;
    await page.locator(".control-layout").waitFor();
    const names = await page.locator(".project-nav-item strong").allTextContents();
    expect(names.length).toBeGreaterThan(1);

    for (const locale of ["de", "en"] as const) {
      const t = (key: CatalogueKey) => translate(locale, key);
      if (locale === "en") {
        await page.locator(".header-actions .language-switcher").getByText("EN").click();
        await page.locator(".control-layout").waitFor();
        await expect.poll(() => page.locator(".workspace-header .micro-label").textContent()).toBe(t("websiteControl"));
      }
      expect(await childSelectors(page.locator("#root"))).toEqual(["div.app-shell"]);
      expect(await childSelectors(page.locator(".app-shell"))).toEqual(["aside.sidebar", "main.workspace"]);

      const sidebar = page.locator(".sidebar");
      expect(await sidebar.getAttribute("aria-label")).toBe(t("projectNavigation"));
      expect(await childSelectors(sidebar)).toEqual([
        "div.brand",
        "div.account-block",
        "nav.project-nav",
        "div.sidebar-footer",
      ]);
      expect(await childShapes(page.locator(".account-block"))).toMatchObject([
        { tag: "span", classes: ["micro-label"], text: t("signedIn") },
        { tag: "strong", text: "Mara Keller" },
      ]);

      const nav = page.locator(".project-nav");
      expect(await nav.getAttribute("aria-label")).toBe(t("yourProjects"));
      const navChildren = await childShapes(nav);
      expect(navChildren[0]).toMatchObject({ tag: "span", classes: ["micro-label", "nav-label"], text: t("projects") });
      // The hidden note that describes the selected project.
      expect(navChildren[1]).toMatchObject({
        tag: "span",
        attrs: { id: "current-project-note" },
        text: t("currentProject"),
      });
      expect(await nav.locator("#current-project-note").isHidden()).toBe(true);
      // Then the list: a listbox of one button per project, each an option with its place in the list.
      expect(navChildren[2]).toMatchObject({
        tag: "div",
        classes: ["project-list"],
        attrs: { role: "listbox", "aria-label": t("yourProjects") },
      });
      expect(navChildren).toHaveLength(3);
      const items = await nav
        .locator(".project-list-track > *")
        .evaluateAll((list) =>
          list.map((e) => [
            e.tagName.toLowerCase(),
            e.className,
            ...["type", "role", "data-active", "aria-selected", "aria-posinset", "aria-setsize", "tabindex"].map((n) =>
              e.getAttribute(n),
            ),
          ]),
        );
      expect(items).toEqual(
        names.map((_, i) => [
          "button",
          "project-nav-item",
          "button",
          "option",
          i === 0 ? "true" : "false",
          i === 0 ? "true" : "false",
          String(i + 1),
          String(names.length),
          i === 0 ? "0" : "-1",
        ]),
      );
      const firstItem = nav.locator(".project-nav-item").first();
      // The hidden place in the list that describes it, then icon and texts.
      expect(await childSelectors(firstItem)).toEqual(["span", "span.project-icon", "span"]);
      expect(await firstItem.locator("> span[hidden]").textContent()).toBe(
        locale === "de" ? `1 von ${names.length}` : `1 of ${names.length}`,
      );
      expect(await iconsIn(firstItem.locator(".project-icon"))).toMatchObject([
        { glyph: "FolderKanban", size: 17, hidden: true, drawnAsIcon: true },
      ]);
      expect(await childSelectors(firstItem.locator("> span").last())).toEqual(["strong", "small"]);

      const signOut = page.locator(".sidebar-footer > button");
      expect(await childSelectors(page.locator(".sidebar-footer"))).toEqual(["button.quiet-button"]);
      expect(await signOut.getAttribute("type")).toBe("button");
      expect(await iconsIn(signOut)).toMatchObject([{ glyph: "LogOut", size: 17, hidden: true }]);
      expect(await signOut.textContent()).toBe(t("signOut"));

      const header = page.locator(".workspace-header");
      expect(await childSelectors(main(app))).toEqual(["header.workspace-header", "div.control-layout"]);
      expect(await childSelectors(header)).toEqual(["div", "div.header-actions"]);
      expect(await childShapes(header.locator("> div").first())).toMatchObject([
        { tag: "span", classes: ["micro-label"], text: t("websiteControl") },
        { tag: "h1", text: names[0] },
      ]);
      const actions = page.locator(".header-actions");
      expect(await childSelectors(actions)).toEqual([
        "button.secondary-button.web-dashboard-button",
        "div.language-switcher",
        "button.icon-button",
      ]);
      const editor = actions.locator(".web-dashboard-button");
      expect(await editor.textContent()).toBe(t("websiteEditor"));
      expect(await iconsIn(editor)).toMatchObject([{ glyph: "ExternalLink", size: 15 }]);
      const refresh = actions.locator(".icon-button");
      expect(await refresh.getAttribute("aria-label")).toBe(t("refreshProjects"));
      expect(await refresh.textContent()).toBe("");
      expect(await iconsIn(refresh)).toMatchObject([{ glyph: "RefreshCw", size: 17, hidden: true }]);

      const layout = page.locator(".control-layout");
      expect(await childSelectors(layout)).toEqual(["section.control-main", "aside.boundary-rail"]);
      expect(await page.locator(".control-main").getAttribute("aria-label")).toBe(t("createReview"));
      expect((await childSelectors(page.locator(".control-main")))[0]).toMatch(/^div\.access-banner\./);

      const rail = page.locator(".boundary-rail");
      expect(await rail.getAttribute("aria-label")).toBe(t("controlBoundary"));
      expect(await childSelectors(rail)).toEqual([
        "div.boundary-title",
        "p",
        "ul.permission-list",
        "div.boundary-note",
      ]);
      expect(await iconsIn(rail.locator(".boundary-title"))).toMatchObject([
        { glyph: "ShieldCheck", size: 19, hidden: true },
      ]);
      expect(await childShapes(rail.locator(".boundary-title > div"))).toMatchObject([
        { tag: "span", classes: ["micro-label"], text: t("serverEnforced") },
        { tag: "h2", text: t("yourAccess") },
      ]);
      expect(await rail.locator("> p").textContent()).toBe(t("accessIntro"));
      expect(await iconsIn(rail.locator(".boundary-note"))).toMatchObject([
        { glyph: "LockKeyhole", size: 16, hidden: true },
      ]);
      expect(await rail.locator(".boundary-note p").textContent()).toBe(t("boundaryNote"));

      await page.locator(".loading-grid").waitFor({ state: "detached" });
      expect(unexplained(await app.axe())).toEqual([]);
      await app.screenshot(`workspace-${locale}-1320x840`);
    }
    expect(app.problems).toEqual([]);
  });

  it("selecting a project moves the active marker and the title", async () => {
    const items = app.page.locator(".project-nav-item");
    await items.nth(2).click();
    const active = await items.evaluateAll((all) => all.map((b) => b.getAttribute("data-active")));
    expect(active.indexOf("true")).toBe(2);
    expect(active.filter((a) => a === "true")).toHaveLength(1);
    expect(await app.page.locator(".workspace-header h1").textContent()).toBe(
      await items.nth(2).locator("strong").textContent(),
    );
  });

  it("web editor opens the dashboard in the browser; sign-out returns to the sign-in screen", async () => {
    const before = (await app.opened()).length;
    await app.page.locator(".web-dashboard-button").click();
    expect(await app.waitForOpened(before + 1)).toBe(`${harness.serviceOrigin}/en/dashboard/client-control`);
    await app.page.locator(".sidebar-footer .quiet-button").click();
    await app.page.locator(".sign-in-screen").waitFor();
    expect(await app.page.locator(".error-banner").count()).toBe(0);
    expect(await app.page.locator("#root").textContent()).not.toContain("Mara Keller");
    expect(await app.page.locator(".language-switcher button[data-active=true]").textContent()).toBe("EN");
    expect(await app.page.locator(".language-switcher button[aria-pressed=true]").textContent()).toBe("EN");
  });
});

describe("an account without projects", () => {
  it("title falls back and the no-projects card shows", async () => {
    const app = await signedIn({ account: "empty" });
    try {
      await app.page.locator(".empty-state").waitFor();
      expect(await app.page.locator(".workspace-header h1").textContent()).toBe(translate("en", "yourProjects"));
      expect(await mainBelowHeader(app)).toEqual(["section.empty-state"]);
      expect(await childShapes(app.page.locator(".empty-state"))).toMatchObject([
        { tag: "div", classes: ["icon-chip"] },
        { tag: "h2", text: translate("en", "noProjects") },
        { tag: "p", text: translate("en", "noProjectsDetail") },
      ]);
      expect(await iconsIn(app.page.locator(".empty-state .icon-chip"))).toMatchObject([
        { glyph: "FolderKanban", size: 20 },
      ]);
      expect(await app.page.locator(".project-nav-item").count()).toBe(0);
    } finally {
      await app.close();
    }
  });
});

describe("account block", () => {
  it("shows the name, else the e-mail address, else the client text", async () => {
    let user: unknown = null;
    const app = await harness.openApp({ storedLocale: "en" });
    try {
      await app.rewriteJson("/api/desktop-control/auth/exchange", (body) => ({ ...body, user }));
      const cases = [
        { user: { name: "Ada Lovelace", email: "ada@example.com" }, shown: "Ada Lovelace" },
        { user: { name: "", email: "ada@example.com" }, shown: "ada@example.com" },
        { user: { email: "ada@example.com" }, shown: "ada@example.com" },
        { user: { name: "", email: "" }, shown: translate("en", "client") },
        { user: null, shown: translate("en", "client") },
      ];
      for (const entry of cases) {
        user = entry.user;
        await app.signIn({ formOnly: true });
        expect({ user, shown: await app.page.locator(".account-block strong").textContent() }).toEqual(entry);
        await app.page.locator(".sidebar-footer .quiet-button").click();
        await app.page.locator(".sign-in-screen").waitFor();
      }
    } finally {
      await app.close();
    }
  });
});

describe("main area by load state", () => {
  it("the first load shows the grid; its failure the banner and the retry card; retry loads the list", async () => {
    const list = new ProjectList();
    const release = list.hold({ status: 500, body: { error: "The project store is resting." } });
    const app = await signedIn({ list });
    const t = (key: CatalogueKey) => translate("en", key);
    try {
      // The first load: only the grid stands under the header, and no project is selected yet.
      await app.page.locator(".loading-grid").waitFor();
      expect(await mainBelowHeader(app)).toEqual(["div.loading-grid"]);
      expect(await app.page.locator(".workspace-header h1").textContent()).toBe(t("yourProjects"));
      release();
      await app.page.locator(".empty-state").waitFor();
      expect(await mainBelowHeader(app)).toEqual(["div.error-banner", "section.empty-state"]);
      expect(await app.page.locator(".error-banner span").textContent()).toBe("The project store is resting.");
      expect(await app.page.locator(".workspace-header h1").textContent()).toBe(t("yourProjects"));
      expect(await childShapes(app.page.locator(".empty-state"))).toMatchObject([
        { tag: "div", classes: ["icon-chip"] },
        { tag: "h2", text: t("projectsLoadFailed") },
        { tag: "p", text: t("connectionRetry") },
        { tag: "button", classes: ["secondary-button"], text: t("retry") },
      ]);

      list.next = { status: 200, body: { projects: fixtureProjects } };
      await app.page.locator(".empty-state button").click();
      await app.page.locator(".control-layout").waitFor();
      expect(await mainBelowHeader(app)).toEqual(["div.control-layout"]);
      expect(await app.page.locator(".workspace-header h1").textContent()).toBe("Trattoria Sole");
    } finally {
      await app.close();
    }
  });

  it("a reload shows the loading grid above the kept layout; a failed reload keeps it below the card", async () => {
    const list = new ProjectList();
    const app = await signedIn({ list });
    try {
      await app.page.locator(".control-layout").waitFor();
      await app.page.locator(".project-nav-item").nth(2).click();

      const release = list.hold();
      const refresh = app.page.locator(".header-actions .icon-button");
      await refresh.click();
      await app.page.locator(".loading-grid").waitFor();
      expect(await mainBelowHeader(app)).toEqual(["div.loading-grid", "div.control-layout"]);
      expect(await app.page.locator(".loading-grid").getAttribute("aria-label")).toBe(
        translate("en", "loadingProjects"),
      );
      expect(await childSelectors(app.page.locator(".loading-grid"))).toEqual(["div", "div", "div"]);
      // The refresh button stays usable and still; pressing it again starts another load.
      expect(await refresh.isDisabled()).toBe(false);
      expect(await refresh.locator("svg").evaluate((e) => getComputedStyle(e).animationName)).toBe("none");
      const before = list.requests;
      await refresh.click();
      await expect.poll(() => list.requests).toBe(before + 1);
      release();
      await expect.poll(() => mainBelowHeader(app)).toEqual(["div.control-layout"]);

      list.next = { status: 503, body: { error: "Down for a moment." } };
      await refresh.click();
      await app.page.locator(".empty-state").waitFor();
      await expect
        .poll(() => mainBelowHeader(app))
        .toEqual(["div.error-banner", "section.empty-state", "div.control-layout"]);
      expect(await app.page.locator(".error-banner span").textContent()).toBe("Down for a moment.");
      expect(await app.page.locator(".workspace-header h1").textContent()).toBe("Studio Nord");
      expect(await app.page.locator(".project-nav-item[data-active=true] strong").textContent()).toBe("Studio Nord");
    } finally {
      await app.close();
    }
  });

  it("switching the language reloads: the banner goes, the grid shows, every text follows", async () => {
    const list = new ProjectList();
    const app = await signedIn({ list, locale: "de" });
    try {
      await app.page.locator(".control-layout").waitFor();
      list.next = { status: 500, body: {} };
      await app.page.locator(".header-actions .icon-button").click();
      await app.page.locator(".error-banner").waitFor();

      const release = list.hold();
      await app.page.locator(".header-actions .language-switcher").getByText("EN").click();
      await app.page.locator(".loading-grid").waitFor();
      expect(await mainBelowHeader(app)).toEqual(["div.loading-grid", "div.control-layout"]);
      expect(await app.page.locator(".workspace-header .micro-label").textContent()).toBe(
        translate("en", "websiteControl"),
      );
      expect(await app.page.locator(".access-banner strong").textContent()).toBe(translate("en", "publishAvailable"));
      release();
      await expect.poll(() => mainBelowHeader(app)).toEqual(["div.control-layout"]);
    } finally {
      await app.close();
    }
  });
});

describe("a fixture project list", () => {
  const t = (key: CatalogueKey) => translate("en", key);
  let app: AppPage;
  beforeAll(async () => {
    app = await harness.openApp({ storedLocale: "en" });
    await new ProjectList().install(app);
    await app.rewriteJson("/api/desktop-control/auth/exchange", (body) => ({
      ...body,
      user: { name: "Maximiliane Friederike von Hohenzollern-Sigmaringen", email: "" },
    }));
    await app.signIn({ formOnly: true });
  });
  afterAll(async () => {
    await app?.close();
  });

  it("two-column shell, and long names end in an ellipsis on one line", async () => {
    await app.page.locator(".control-layout").waitFor();
    expect(await app.page.locator(".app-shell").evaluate((e) => getComputedStyle(e).gridTemplateColumns)).toBe(
      "264px 1056px",
    );

    const clipped = (selector: string) =>
      app.page.locator(selector).evaluate((e) => {
        const style = getComputedStyle(e);
        return {
          ellipsis: style.textOverflow === "ellipsis" && style.whiteSpace === "nowrap" && style.overflow === "hidden",
          overflowing: e.scrollWidth > e.clientWidth,
          oneLine: e.getBoundingClientRect().height < parseFloat(style.fontSize) * 2,
        };
      });
    for (const selector of [".account-block strong", ".project-nav-item:nth-of-type(2) strong"]) {
      expect({ selector, ...(await clipped(selector)) }).toEqual({
        selector,
        ellipsis: true,
        overflowing: true,
        oneLine: true,
      });
    }
    expect(await app.page.locator(".project-nav-item:nth-of-type(2) strong").textContent()).toBe(LONG_NAME);
  });

  it("access banner by subscription state, and the sidebar badge", async () => {
    const table = [
      {
        project: "Trattoria Sole",
        state: "is-active",
        glyph: "ShieldCheck",
        title: t("publishAvailable"),
        detail: t("activeDetail"),
        end: ["span.status-badge", t("publishingActive")],
        badge: t("publishingActive"),
      },
      {
        project: LONG_NAME,
        state: "is-read-only",
        glyph: "CircleAlert",
        title: t("readOnly"),
        detail: t("readOnlyDetail"),
        end: ["button.subscription-action", t("activatePlan")],
        badge: t("pastDue"),
      },
      {
        project: "Studio Nord",
        state: "is-read-only",
        glyph: "CircleAlert",
        title: t("readOnly"),
        detail: t("readOnlyDetail"),
        end: ["button.subscription-action", t("activatePlan")],
        badge: t("readOnlyShort"),
      },
      {
        project: "Weinstube am Markt",
        state: "is-read-only",
        glyph: "CircleAlert",
        title: t("readOnly"),
        detail: t("readOnlyDetail"),
        end: ["button.subscription-action", t("activatePlan")],
        badge: t("readOnlyShort"),
      },
    ];
    for (const { project, state, glyph, title, detail, end, badge } of table) {
      const item = app.page.locator(".project-nav-item", { hasText: project });
      await item.click();
      expect(await item.locator("small").textContent()).toBe(badge);
      const banner = app.page.locator(".access-banner");
      expect(await banner.getAttribute("class")).toBe(`access-banner ${state}`);
      expect(await childSelectors(banner)).toEqual(["svg", "div", end[0]]);
      expect(await iconsIn(banner)).toMatchObject([{ glyph, size: 19, hidden: true }]);
      expect(await childShapes(banner.locator("> div"))).toMatchObject([
        { tag: "strong", text: title },
        { tag: "p", text: detail },
      ]);
      const last = banner.locator("> :last-child");
      expect(await last.textContent()).toBe(end[1]);
      if (state === "is-read-only") {
        expect(await last.getAttribute("type")).toBe("button");
        const before = (await app.opened()).length;
        await last.click();
        expect(await app.waitForOpened(before + 1)).toBe(`${harness.serviceOrigin}/en/dashboard/billing`);
      }
    }
  });

  it("lists each permission with its area and action label, and nothing for a project without any", async () => {
    await app.page.locator(".header-actions .language-switcher").getByText("DE").click();
    await app.page.locator(".project-nav-item", { hasText: "Trattoria Sole" }).click();
    await expect.poll(() => app.page.locator(".loading-grid").count()).toBe(0);
    const items = app.page.locator(".permission-list > li");
    const first = items.first();
    expect(await childSelectors(first)).toEqual(["span", "div"]);
    expect(await iconsIn(first.locator("> span"))).toMatchObject([{ glyph: "Check", size: 14, hidden: true }]);
    const rows = await items.evaluateAll((all) =>
      all.map((li) => [li.querySelector("strong")!.textContent, li.querySelector("small")!.textContent]),
    );
    expect(rows).toEqual([
      ["Wochenmenü", "Wochenmenü"],
      ["Monatsmenü", "Monatsmenü"],
      ["Kontaktdaten", "Bearbeiten"],
    ]);
    // The German past-due badge, the longest, fills the rail to within a pixel or so: it and a badge
    // plainly too long for the rail (its text twice, in a copy beside it) stay on one line, and the
    // longer one ends in an ellipsis.
    const badge = app.page.locator(".project-nav-item:nth-of-type(2) small");
    expect(await badge.textContent()).toBe(translate("de", "pastDue"));
    const fits = await badge.evaluate((shown: HTMLElement) => {
      const long = shown.cloneNode() as HTMLElement;
      long.textContent = `${shown.textContent} ${shown.textContent}`;
      shown.after(long);
      const measure = (e: HTMLElement) => ({
        ellipsis: getComputedStyle(e).textOverflow === "ellipsis",
        oneLine: e.getBoundingClientRect().height < 2 * parseFloat(getComputedStyle(e).fontSize),
        overflows: e.scrollWidth > e.clientWidth,
      });
      const result = { shown: measure(shown), long: measure(long) };
      long.remove();
      return result;
    });
    expect(fits.shown).toMatchObject({ ellipsis: true, oneLine: true });
    expect(fits.long).toEqual({ ellipsis: true, oneLine: true, overflows: true });

    await app.page.locator(".project-nav-item", { hasText: LONG_NAME }).click();
    await expect.poll(() => items.count()).toBe(0);
    expect(await app.page.locator(".permission-list").count()).toBe(1);
  });
});

describe("a project list longer than the window", () => {
  const projects = Array.from({ length: 60 }, (_, i) => ({ id: 100 + i, projectName: `Filiale ${i + 1}` }));
  let app: AppPage;
  beforeAll(async () => {
    const list = new ProjectList();
    list.next = { status: 200, body: { projects } };
    app = await signedIn({ list, locale: "de" });
    await app.page.locator(".project-nav-item").first().waitFor({ state: "attached" });
  });
  afterAll(async () => {
    await app?.close();
  });

  const focused = () =>
    app.page.evaluate(() => {
      const e = document.activeElement as HTMLElement | null;
      return {
        name: e?.querySelector("strong")?.textContent ?? e?.getAttribute("aria-label") ?? e?.tagName,
        position: e?.getAttribute("aria-posinset") ?? null,
        count: e?.getAttribute("aria-setsize") ?? null,
      };
    });
  const title = () => app.page.locator(".workspace-header h1").textContent();

  it("draws only the rows in view, scrolls inside the sidebar and keeps its footer in the window", async () => {
    const { page } = app;
    const footerBottom = await page.locator(".sidebar-footer").evaluate((e) => e.getBoundingClientRect().bottom);
    expect(footerBottom).toBeLessThanOrEqual(await page.evaluate(() => innerHeight));
    const list = await page
      .locator(".project-list")
      .evaluate((e) => ({ scrolls: e.scrollHeight > e.clientHeight, overflowY: getComputedStyle(e).overflowY }));
    expect(list).toEqual({ scrolls: true, overflowY: "auto" });
    const drawn = await page.locator(".project-nav-item").count();
    expect(drawn).toBeGreaterThan(5);
    expect(drawn).toBeLessThan(40);
    // Only the selected project's option is a Tab stop.
    expect(await page.locator('.project-nav-item[tabindex="0"] strong').allTextContents()).toEqual(["Filiale 1"]);
  });

  it("is one keyboard stop: the keys move through every project, Enter picks one, Tab leaves", async () => {
    const { page } = app;
    await page.locator('.project-nav-item[tabindex="0"]').focus();
    // Page Down and Up move by the rows that fit, less one.
    const pageStep = (await page.locator(".project-list").evaluate((e) => Math.floor(e.clientHeight / 62))) - 1;
    expect(pageStep).toBeGreaterThan(1);
    const steps: [string, number][] = [
      ["End", 60],
      ["ArrowUp", 59],
      ["Home", 1],
      ["ArrowDown", 2],
      ["PageDown", 2 + pageStep],
      ["PageUp", 2],
    ];
    for (const [key, n] of steps) {
      await page.keyboard.press(key);
      expect({ key, ...(await focused()) }).toEqual({ key, name: `Filiale ${n}`, position: String(n), count: "60" });
    }
    // Type-ahead: "Filiale 4" then on to "Filiale 40".
    await page.keyboard.type("filiale 4");
    expect((await focused()).name).toBe("Filiale 4");
    await page.keyboard.type("0");
    expect((await focused()).name).toBe("Filiale 40");
    // Moving is not choosing.
    expect(await title()).toBe("Filiale 1");

    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await expect.poll(title).toBe("Filiale 60");
    expect(await page.locator('.project-nav-item[data-active="true"]').getAttribute("aria-selected")).toBe("true");
    // The list scrolled, not the page, and the list's label stayed above it.
    expect(await page.evaluate(() => scrollY)).toBe(0);
    expect(
      await page.locator(".nav-label").evaluate((label) => {
        const box = label.getBoundingClientRect();
        return document.elementFromPoint(box.left + 12, box.top + box.height / 2) === label;
      }),
    ).toBe(true);
    await app.screenshot("workspace-long-project-list-1320x840");

    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.closest(".sidebar-footer") !== null)).toBe(true);
    await page.keyboard.press("Shift+Tab");
    expect(await focused()).toEqual({ name: "Filiale 60", position: "60", count: "60" });
  });

  it("narrows the list by name from Ctrl+F, counts the matches and keeps the selection until one is picked", async () => {
    const { page } = app;
    const filter = page.locator(".project-filter-input");
    const count = page.locator("#project-filter-count");
    expect(await filter.getAttribute("aria-label")).toBe("Projekte filtern");
    expect(await count.textContent()).toBe("60 Projekte");
    await page.locator(".prompt-panel textarea").focus();
    await page.keyboard.press("Control+f");
    expect(await page.evaluate(() => document.activeElement?.className)).toBe("project-filter-input");

    await page.keyboard.type("Filiale 5");
    // Filiale 5 and 50 to 59.
    expect(await count.textContent()).toBe("11 von 60 Projekten");
    expect(await page.locator(".project-nav-item strong").allTextContents()).toEqual([
      "Filiale 5",
      ...Array.from({ length: 10 }, (_, i) => `Filiale ${50 + i}`),
    ]);
    // The selected project, filtered out, stays selected.
    expect(await title()).toBe("Filiale 60");
    expect(await page.locator('.project-nav-item[data-active="true"]').count()).toBe(0);

    await page.keyboard.press("ArrowDown");
    expect(await focused()).toEqual({ name: "Filiale 5", position: "1", count: "11" });
    expect(await title()).toBe("Filiale 60");
    await page.keyboard.press("Enter");
    await expect.poll(title).toBe("Filiale 5");

    await filter.focus();
    await page.keyboard.type("xyz");
    expect(await count.textContent()).toBe("0 von 60 Projekten");
    expect(await page.locator(".project-nav-item").count()).toBe(0);
    await page.keyboard.press("Escape");
    expect(await filter.inputValue()).toBe("");
    expect(await count.textContent()).toBe("60 Projekte");
    expect(await title()).toBe("Filiale 5");
  });
});
