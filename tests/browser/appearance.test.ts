// The light, dark and high-contrast schemes where the user meets them: the sign-in screen, the workspace
// with a ready preview and the e-mail panel, at the window's opening size and at its minimum, checked with
// axe and computed colours, with screenshots of each for a human look.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { AppPage } from "./harness";
import { unexplained, type Violation } from "./harness/accessibility";
import { useSignedInApp } from "./harness/signed-in";
import { ScriptedService, serverDraft, serverProject } from "./panels-fixtures";

type Scheme = { name: string; colorScheme: "light" | "dark"; contrast: "no-preference" | "more" };
const schemes: Scheme[] = [
  { name: "light", colorScheme: "light", contrast: "no-preference" },
  { name: "dark", colorScheme: "dark", contrast: "no-preference" },
  { name: "light-more-contrast", colorScheme: "light", contrast: "more" },
  { name: "dark-more-contrast", colorScheme: "dark", contrast: "more" },
];
const sizes = [
  { width: 1320, height: 840 },
  { width: 720, height: 620 },
];

let signIn: AppPage;
let workspace: AppPage;
let service: ScriptedService;

// The workspace page is checked for problems by the shared set-up; the sign-in page here.
useSignedInApp({ storedLocale: "en", formOnly: true }, async (harness, signedIn) => {
  workspace = signedIn;
  signIn = await harness.openApp({ storedLocale: "en" });
  await signIn.page.locator(".sign-in-screen").waitFor();
  service = await ScriptedService.install(workspace);
  await showReadyDraft(workspace.page);
});

afterAll(() => {
  if (signIn) expect(signIn.problems).toEqual([]);
});

/** A ready draft beside a connected e-mail panel, with a key just saved (its success line shows). */
async function showReadyDraft(page: Page): Promise<void> {
  const project = serverProject({ projectName: "Trattoria Sole" });
  await service.showProjects(project, serverProject({ projectName: "Café Alpenblick" }));
  service.draft = serverDraft(project.id, "pending_approval", {
    previewUrl: "https://preview.example/d/7",
    diff: [
      { field: "menu_title", before: "Mittagstisch KW 50", after: "Mittagstisch KW 51" },
      { field: "items", before: ["Minestrone 6.50"], after: ["Minestrone 6.90", "Tiramisu 5.50"] },
    ],
  });
  await page.locator("#prompt").fill("Replace next week's lunch menu: Minestrone 6.90, Tiramisu 5.50.");
  await page.locator(".prompt-footer .primary-button").click();
  await page.locator(".preview-panel").waitFor();
  service.mailerlite = { available: true, connected: true, keyHint: "••••9d0a" };
  await page.locator("#mailerlite-api-key").fill("ml-key");
  await page.locator(".integration-form .primary-button").click();
  await page.locator(".integration-message").waitFor();
}

// Slate body text on the diff header's pale ground, and the shorter selector form axe gives a
// listed case, kept in the light palette as designed (see harness/accessibility.ts).
const alsoExplained = [/columnheader/, /^span:nth-child\(2\) > small$/];
function findings(violations: Violation[], scheme: Scheme): Violation[] {
  if (scheme.name !== "light") return violations;
  return unexplained(violations)
    .map((v) => ({
      ...v,
      targets: v.targets.filter((t) => !(v.id === "color-contrast" && alsoExplained.some((e) => e.test(t)))),
    }))
    .filter((v) => v.targets.length > 0);
}

/** WCAG contrast of two computed colours; the first may be translucent over the second. */
function contrast(page: Page, fg: string, bg: string): Promise<number> {
  return page.evaluate(
    ([f, b]) => {
      const probe = document.createElement("canvas").getContext("2d")!;
      const rgba = (c: string) => {
        probe.clearRect(0, 0, 1, 1);
        probe.fillStyle = c;
        probe.fillRect(0, 0, 1, 1);
        return [...probe.getImageData(0, 0, 1, 1).data];
      };
      const back = rgba(b);
      const front = rgba(f);
      const a = front[3] / 255;
      const mixed = front.slice(0, 3).map((v, i) => v * a + back[i] * (1 - a));
      const lum = (c: number[]) =>
        c
          .map((v) => v / 255)
          .map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
          .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
      const [hi, lo] = [lum(mixed), lum(back.slice(0, 3))].sort((x, y) => y - x);
      return (hi + 0.05) / (lo + 0.05);
    },
    [fg, bg] as const,
  );
}

const token = (page: Page, name: string) =>
  page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name);

describe.each(schemes)("in the $name scheme", (scheme) => {
  beforeAll(async () => {
    for (const app of [signIn, workspace])
      await app.page.emulateMedia({ colorScheme: scheme.colorScheme, contrast: scheme.contrast });
  });

  it.each(sizes)("the sign-in screen at $width×$height: no contrast finding beyond the listed ones", async (size) => {
    const page = signIn.page;
    await page.setViewportSize(size);
    expect(findings(await signIn.axe(), scheme)).toEqual([]);
    await signIn.screenshot(`appearance-${scheme.name}-sign-in-${size.width}x${size.height}`);
  });

  it.each(sizes)("the workspace at $width×$height: no contrast finding beyond the listed ones", async (size) => {
    const page = workspace.page;
    await page.setViewportSize(size);
    expect(findings(await workspace.axe(), scheme)).toEqual([]);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.locator(".preview-panel").evaluate((e) => e.scrollIntoView({ block: "start" }));
    await workspace.screenshot(`appearance-${scheme.name}-workspace-${size.width}x${size.height}`);
    await page.locator(".integration-panel").evaluate((e) => e.scrollIntoView({ block: "center" }));
    await workspace.screenshot(`appearance-${scheme.name}-email-${size.width}x${size.height}`);
  });

  it("keeps white text readable on the accent gradient, which axe cannot measure", async () => {
    const page = workspace.page;
    const onAccent = await token(page, "--on-accent");
    const ends = [await token(page, "--accent-start"), await token(page, "--accent-end")];
    const ratios = await Promise.all(ends.map((end) => contrast(page, onAccent, end)));
    // The light scheme keeps the designed blue-to-violet (3.7:1 at its blue end) for its large buttons.
    for (const ratio of ratios) expect(ratio).toBeGreaterThanOrEqual(scheme.name === "light" ? 3.6 : 4.5);
  });
});

describe("the dark scheme", () => {
  beforeAll(async () => {
    for (const app of [signIn, workspace])
      await app.page.emulateMedia({ colorScheme: "dark", contrast: "no-preference" });
  });

  it("paints a dark page with dark native controls, and tells the engine its theme colour", async () => {
    const page = workspace.page;
    expect(
      await page.evaluate(() => ({
        body: getComputedStyle(document.body).backgroundColor,
        scheme: getComputedStyle(document.documentElement).colorScheme,
        meta: document.querySelector('meta[name="color-scheme"]')?.getAttribute("content"),
        theme: [...document.querySelectorAll('meta[name="theme-color"]')]
          .filter((m) => matchMedia(m.getAttribute("media") ?? "all").matches)
          .map((m) => m.getAttribute("content")),
      })),
    ).toEqual({ body: "rgb(11, 17, 32)", scheme: "dark", meta: "light dark", theme: ["#0b1120"] });
  });

  it("the access cards still stand out from the page, and their text is readable", async () => {
    const page = signIn.page;
    await page.setViewportSize({ width: 1320, height: 840 });
    const page_ = await token(page, "--page");
    const card = await token(page, "--card");
    // A card that is the page's own colour would vanish; it is lifted by tone and a light edge.
    expect(await contrast(page, card, page_)).toBeGreaterThan(1.25);
    for (const text of ["--on-card", "--on-card-text", "--on-card-label", "--on-card-icon"]) {
      // The labels sit on the cards' faint white tint, the lightest ground they meet.
      const ground = await page.evaluate(
        ([c2]) => {
          const probe = document.createElement("canvas").getContext("2d")!;
          probe.fillStyle = c2;
          probe.fillRect(0, 0, 1, 1);
          probe.fillStyle = "#ffffff0f";
          probe.fillRect(0, 0, 1, 1);
          const [r, g, b] = probe.getImageData(0, 0, 1, 1).data;
          return `rgb(${r}, ${g}, ${b})`;
        },
        [await token(page, "--card-2")] as const,
      );
      expect(await contrast(page, await token(page, text), ground), text).toBeGreaterThanOrEqual(4.5);
    }
  });
});

describe("high contrast", () => {
  beforeAll(async () => {
    await workspace.page.emulateMedia({ colorScheme: "light", contrast: "more" });
    await workspace.page.setViewportSize({ width: 1320, height: 840 });
  });

  it("draws the keyboard focus ring and the panel borders solid", async () => {
    const page = workspace.page;
    await page.locator("#prompt").focus();
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Tab");
    const looks = await page.evaluate(() => ({
      ring: getComputedStyle(document.activeElement!).boxShadow,
      panel: getComputedStyle(document.querySelector(".panel")!).borderTopColor,
      field: getComputedStyle(document.querySelector("#prompt")!).borderTopColor,
    }));
    expect(looks.ring).toBe("rgb(29, 78, 216) 0px 0px 0px 3px");
    expect(looks.panel).toBe("rgb(100, 116, 139)");
    // Focused, the field's border takes the accent, solid as well.
    expect(looks.field).toBe("rgb(29, 78, 216)");
  });
});
