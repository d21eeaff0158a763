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

async function openApp(locale: Locale, options: Parameters<Harness["openApp"]>[0] = {}): Promise<AppPage> {
  const app = await harness.openApp({ storedLocale: locale, ...options });
  await app.page.locator(".sign-in-screen").waitFor();
  return app;
}

/** Moves the screen on to one of its three states the way a user gets there. */
async function enterState(app: AppPage, state: "ready" | "waiting" | "failed"): Promise<void> {
  if (state === "ready") return;
  const button = app.page.locator(".sign-in-button");
  if (!(await button.isDisabled())) {
    const count = (await app.opened()).length;
    await button.click();
    await app.waitForOpened(count + 1);
  }
  if (state === "failed") await app.deliver(["rirozu://auth/callback?error=access_denied"]);
}

const cardWithoutError = [
  "div.sign-in-top",
  "div.sign-in-mark",
  "span.micro-label",
  "h1",
  "p",
  "button.primary-button.sign-in-button",
  "p.privacy-note",
];

describe("entry document", () => {
  it("declares language, charset, viewport, both colour schemes with a theme colour each, and title, and loads one script and one style sheet", async () => {
    const app = await openApp("de");
    try {
      const served = await app.page.evaluate(async () => {
        const doc = new DOMParser().parseFromString(
          await (await fetch("/", { cache: "no-store" })).text(),
          "text/html",
        );
        const meta = (name: string) => doc.querySelector(`meta[name="${name}"]`)?.getAttribute("content");
        return {
          lang: doc.documentElement.lang,
          charset: doc.querySelector("meta[charset]")?.getAttribute("charset"),
          viewport: meta("viewport"),
          colorScheme: meta("color-scheme"),
          themeColors: [...doc.querySelectorAll('meta[name="theme-color"]')].map((m) => [
            m.getAttribute("media"),
            m.getAttribute("content"),
          ]),
          title: doc.title,
          scripts: [...doc.scripts].map((s) => [
            s.type,
            s.hasAttribute("crossorigin"),
            /^\/assets\/[^/]+\.js$/.test(s.getAttribute("src") ?? ""),
          ]),
          styles: [...doc.querySelectorAll("link[rel=stylesheet]")].map((l) => [
            l.hasAttribute("crossorigin"),
            /^\/assets\/[^/]+\.css$/.test(l.getAttribute("href") ?? ""),
          ]),
          body: [...doc.body.children].map((c) => [c.tagName, c.id, c.childNodes.length]),
        };
      });
      expect(served).toEqual({
        lang: "en",
        charset: "UTF-8",
        viewport: "width=device-width, initial-scale=1.0",
        colorScheme: "light dark",
        themeColors: [
          ["(prefers-color-scheme: light)", "#f8faff"],
          ["(prefers-color-scheme: dark)", "#0b1120"],
        ],
        title: "Rirozu Control",
        scripts: [["module", true, true]],
        styles: [[true, true]],
        body: [["DIV", "root", 0]],
      });
      // Once the script runs, the document takes the interface language.
      expect(await app.page.locator("html").getAttribute("lang")).toBe("de");
    } finally {
      await app.close();
    }
  });
});

describe("sign-in screen structure", () => {
  it.each(["de", "en"] as const)("ready, waiting and failed in %s", async (locale) => {
    const app = await openApp(locale);
    const t = (key: CatalogueKey) => translate(locale, key);
    try {
      for (const state of ["ready", "waiting", "failed"] as const) {
        await enterState(app, state);
        await checkStructure(app, state, t);
      }
      expect(app.problems).toEqual([]);
    } finally {
      await app.close();
    }
  });
});

async function checkStructure(app: AppPage, state: "ready" | "waiting" | "failed", t: (key: CatalogueKey) => string) {
  const page = app.page;
  const button = page.locator(".sign-in-button");
  if (state === "waiting") await button.locator("svg.spin").waitFor();
  if (state === "failed") await page.locator(".error-banner").waitFor();

  expect(await childSelectors(page.locator("#root"))).toEqual(["main.sign-in-screen"]);
  expect(await childSelectors(page.locator(".sign-in-screen"))).toEqual(["section.sign-in-card", "div.sign-in-aside"]);

  const expectedCard = [...cardWithoutError];
  // The banner stands between the introduction and the button, and only when there is an error.
  if (state === "failed") expectedCard.splice(5, 0, "div.error-banner");
  expect({ state, card: await childSelectors(page.locator(".sign-in-card")) }).toEqual({ state, card: expectedCard });

  expect(await childSelectors(page.locator(".sign-in-top"))).toEqual(["div.brand", "div.language-switcher"]);
  expect(await page.locator(".sign-in-mark").getAttribute("aria-hidden")).toBe("true");
  expect(await iconsIn(page.locator(".sign-in-mark"))).toMatchObject([
    { glyph: "ShieldCheck", size: 28, drawnAsIcon: true },
  ]);
  expect(await page.locator(".sign-in-card > .micro-label").textContent()).toBe(t("secureAccess"));
  expect(await page.locator(".sign-in-card > h1").textContent()).toBe(t("hero"));
  expect(await page.locator(".sign-in-card > p").first().textContent()).toBe(t("heroDetail"));

  expect(await button.getAttribute("type")).toBe("button");
  // Once the browser has the login page the button is free: a closed tab never answers.
  expect(await button.isDisabled()).toBe(false);
  const buttonIcons = await iconsIn(button);
  expect(buttonIcons.every((icon) => icon.hidden && icon.size === 18 && icon.drawnAsIcon)).toBe(true);
  if (state === "waiting") {
    expect(buttonIcons.map((i) => [i.glyph, i.classes])).toEqual([["LoaderCircle", ["spin"]]]);
    expect(await button.textContent()).toBe(t("waitingBrowser"));
  } else {
    expect(buttonIcons.map((i) => i.glyph)).toEqual(["ExternalLink", "ArrowRight"]);
    expect(buttonIcons.some((i) => i.classes.includes("spin"))).toBe(false);
    expect(await button.textContent()).toBe(t("signInBrowser"));
  }

  const banner = page.locator(".error-banner");
  if (state === "failed") {
    expect(await banner.getAttribute("role")).toBe("alert");
    expect(await childSelectors(banner)).toEqual(["svg", "span"]);
    expect(await iconsIn(banner)).toMatchObject([{ glyph: "CircleAlert", size: 18, hidden: true }]);
    expect(await banner.locator("span").textContent()).toBe(t("authCancelled"));
  } else {
    expect(await banner.count()).toBe(0);
  }

  const privacy = page.locator(".privacy-note");
  expect(await iconsIn(privacy)).toMatchObject([{ glyph: "LockKeyhole", size: 14, hidden: true }]);
  expect(await privacy.textContent()).toBe(t("passwordPrivacy"));

  // The aside is the same for everyone and hidden from assistive technology as a whole.
  const aside = page.locator(".sign-in-aside");
  expect(await aside.getAttribute("aria-hidden")).toBe("true");
  expect(await childShapes(aside)).toMatchObject([
    { tag: "span", classes: ["micro-label"], text: t("builtInBoundary") },
    { tag: "div", classes: ["scope-line"], text: t("weeklyMenu") },
    { tag: "div", classes: ["scope-line"], text: t("monthlyMenu") },
    { tag: "div", classes: ["scope-line", "locked"], text: t("everythingElse") },
  ]);
  const lineGlyphs = [];
  for (const line of await aside.locator(".scope-line").all()) lineGlyphs.push(...(await iconsIn(line)));
  expect(lineGlyphs.map((i) => [i.glyph, i.size])).toEqual([
    ["Check", 15],
    ["Check", 15],
    ["LockKeyhole", 15],
  ]);
}

describe("shared pieces", () => {
  it("brand mark and language switcher carry their labels and the active marker", async () => {
    const app = await openApp("de");
    try {
      const brand = app.page.locator(".sign-in-top .brand");
      expect(await brand.getAttribute("aria-label")).toBe("Rirozu Control");
      expect(await childShapes(brand)).toMatchObject([
        { tag: "span", text: "rirozu" },
        { tag: "i", attrs: { "aria-hidden": "true" }, text: "" },
        { tag: "small", text: "Control" },
      ]);
      // The style shows "Control" in capitals; the text itself stays as written.
      expect(await brand.locator("small").evaluate((e) => getComputedStyle(e).textTransform)).toBe("uppercase");

      const switcher = app.page.locator(".sign-in-top .language-switcher");
      for (const [locale, active] of [
        ["de", ["true", "false"]],
        ["en", ["false", "true"]],
      ] as const) {
        if (locale === "en") await switcher.getByText("EN").click();
        expect(await switcher.getAttribute("role")).toBe("group");
        expect(await switcher.getAttribute("aria-label")).toBe(translate(locale, "language"));
        expect(await childShapes(switcher)).toMatchObject([
          { tag: "button", attrs: { type: "button", "data-active": active[0], "aria-pressed": active[0] }, text: "DE" },
          { tag: "button", attrs: { type: "button", "data-active": active[1], "aria-pressed": active[1] }, text: "EN" },
        ]);
        expect(await app.page.locator("html").getAttribute("lang")).toBe(locale);
      }

      // Pressing the language already active changes nothing visible.
      const before = await app.page.locator("#root").innerHTML();
      await app.page.locator(".language-switcher").getByText("EN").click();
      expect(await app.page.locator("#root").innerHTML()).toBe(before);
      expect(await app.page.evaluate(() => localStorage.getItem("zavere-zuzezod-uzuroz"))).toBe("en");
    } finally {
      await app.close();
    }
  });
});

describe("sign-in outcomes", () => {
  it("the banner keeps the language it was raised in while everything else follows a switch", async () => {
    const app = await openApp("de");
    try {
      await enterState(app, "failed");
      const banner = app.page.locator(".error-banner span");
      await expect.poll(() => banner.textContent()).toBe(translate("de", "authCancelled"));
      await app.page.locator(".language-switcher").getByText("EN").click();
      await expect.poll(() => app.page.locator(".sign-in-card h1").textContent()).toBe(translate("en", "hero"));
      expect(await app.page.locator(".sign-in-button").textContent()).toBe(translate("en", "signInBrowser"));
      expect(await app.page.locator(".sign-in-aside .micro-label").textContent()).toBe(
        translate("en", "builtInBoundary"),
      );
      expect(await banner.textContent()).toBe(translate("de", "authCancelled"));
    } finally {
      await app.close();
    }
  });

  it.each([
    { name: "browser cannot be opened", key: "authOpenFailed" as const, openFailure: "no browser", callback: null },
    {
      name: "callback with another state",
      key: "authInvalid" as const,
      openFailure: null,
      callback: "rirozu://auth/callback?code=c&state=00",
    },
  ])("$name: the button is ready again and the banner says so", async ({ key, openFailure, callback }) => {
    const app = await openApp("en", { openFailure });
    try {
      await app.page.locator(".sign-in-button").click();
      if (callback) {
        await app.waitForOpened();
        await app.deliver([callback]);
      }
      await expect.poll(() => app.page.locator(".error-banner span").textContent()).toBe(translate("en", key));
      expect(await app.page.locator(".sign-in-button").isDisabled()).toBe(false);
      expect((await iconsIn(app.page.locator(".sign-in-button"))).map((i) => i.glyph)).toEqual([
        "ExternalLink",
        "ArrowRight",
      ]);
      // Starting again clears the error while the browser is awaited.
      await app.setOpenFailure(null);
      await app.page.locator(".sign-in-button").click();
      await expect.poll(() => app.page.locator(".error-banner").count()).toBe(0);
      expect(await app.page.locator(".sign-in-button").textContent()).toBe(translate("en", "waitingBrowser"));
    } finally {
      await app.close();
    }
  });
});

describe("sign-in screen look", () => {
  it("focus ring only on keyboard focus; the button is dimmed while the browser opens; the spinner turns", async () => {
    const app = await openApp("en", { holdOpen: true });
    try {
      const ring = "rgba(59, 130, 246, 0.28) 0px 0px 0px 3px";
      const focused = app.page.locator(":focus");
      const shadowOfFocused = () => focused.evaluate((e) => getComputedStyle(e).boxShadow);
      // A mouse click focuses the button but draws no ring.
      await app.page.locator(".language-switcher button", { hasText: "DE" }).click();
      expect(await focused.textContent()).toBe("DE");
      expect(await shadowOfFocused()).not.toContain("0px 0px 0px 3px");
      expect(await focused.evaluate((e) => getComputedStyle(e).outlineStyle)).toBe("none");
      // From the keyboard every button shows it, the active language pill included.
      await app.page.keyboard.press("Tab");
      expect(await focused.textContent()).toBe("EN");
      expect(await shadowOfFocused()).toBe(ring);
      await app.page.keyboard.press("Shift+Tab");
      expect(await focused.getAttribute("data-active")).toBe("true");
      expect(await shadowOfFocused()).toBe(ring);
      await app.page.keyboard.press("Tab");
      await app.page.keyboard.press("Tab");
      expect(await focused.getAttribute("class")).toBe("primary-button sign-in-button");
      expect(await shadowOfFocused()).toBe(ring);

      const button = app.page.locator(".sign-in-button");
      expect(await button.evaluate((e) => getComputedStyle(e).opacity)).toBe("1");
      await button.click();
      await app.waitForOpened(1);
      await expect.poll(() => button.evaluate((e) => getComputedStyle(e).opacity)).toBe("0.52");
      expect(await button.evaluate((e) => getComputedStyle(e).cursor)).toBe("not-allowed");
      expect(await button.locator("svg.spin").evaluate((e) => getComputedStyle(e).animationName)).toBe("spin");
      // Disabled, it does not rise on hover.
      await button.hover({ force: true });
      expect(await button.evaluate((e) => getComputedStyle(e).transform)).toBe("none");
      // The browser has the page: the waiting state stays, and the button is free again.
      await app.page.evaluate(() => window.__fakeHost.releaseOpen());
      await expect.poll(() => button.evaluate((e) => getComputedStyle(e).opacity)).toBe("1");
      expect(await button.isDisabled()).toBe(false);
      expect(await button.locator("svg.spin").evaluate((e) => getComputedStyle(e).animationName)).toBe("spin");
    } finally {
      await app.close();
    }
  });

  it("has no serious accessibility violations, and looks right", async () => {
    const app = await openApp("de");
    try {
      for (const state of ["ready", "failed"] as const) {
        await enterState(app, state);
        if (state === "failed") await app.page.locator(".error-banner").waitFor();
        expect(unexplained(await app.axe())).toEqual([]);
        await app.screenshot(`sign-in-${state}-1320x840`);
      }
    } finally {
      await app.close();
    }
  });
});
