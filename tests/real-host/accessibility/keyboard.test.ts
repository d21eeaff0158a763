// The real host with the keyboard only: real key presses through the X server (xdotool), the
// focused element read from the page, and the focus ring seen on screen (the X server's picture of the window).
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { startLocalService, type LocalService } from "../../support/local-service";
import {
  artifactsDir,
  chooseArea,
  MAIN_WINDOW_TITLE,
  pixelDifference,
  pressKeys,
  settledPicture,
  startAutomatedHost,
  waitForWindow,
  windowGeometry,
  type AutomatedHost,
} from "../../support/host-kit";
import { testServiceOrigin as origin } from "../../support/service-origin";

const artifacts = artifactsDir("host-accessibility");
// Every control a keyboard user can reach, in document order; the focus must visit them in this order.
const CONTROLS = "a[href], button, input, select, textarea, [tabindex]";

let service: LocalService;
let host: AutomatedHost;
let window: string;

beforeAll(async () => {
  service = await startLocalService({ port: Number(new URL(origin).port), control: true, draftStepMs: 200 });
  host = await startAutomatedHost({ browserMode: "approve" });
  await host.driver.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 30_000, "the sign-in screen");
  window = await waitForWindow(MAIN_WINDOW_TITLE);
});

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

/** Numbers the reachable controls in document order; returns how each is described. */
async function numberControls(): Promise<string[]> {
  return host.driver.execute<string[]>(
    `document.querySelectorAll('[data-keyboard-order]').forEach((e) => delete e.dataset.keyboardOrder);
     return [...document.querySelectorAll(arguments[0])]
       .filter((e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0)
       .map((e, i) => { e.dataset.keyboardOrder = String(i);
         return e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') + (e.tagName === 'INPUT' ? '[type=' + e.type + ']' : '') + ' ' +
           (e.getAttribute('aria-label') || e.textContent.trim()).slice(0, 40); });`,
    CONTROLS,
  );
}

const focusedOrder = () =>
  host.driver.execute<number | null>(
    "const o = document.activeElement?.dataset.keyboardOrder; return o === undefined ? null : Number(o);",
  );

/** Presses a key and waits until the focus has left `from`; returns where it landed (null: outside the numbered controls). */
async function press(key: string, from: number | null): Promise<number | null> {
  pressKeys(window, [key]);
  try {
    return await host.driver
      .waitFor<{ order: number | null }>(
        `(() => { const o = document.activeElement?.dataset.keyboardOrder; const order = o === undefined ? null : Number(o);
         return order === ${JSON.stringify(from)} ? null : { order }; })()`,
        3_000,
      )
      .then((landed) => landed.order);
  } catch {
    return from; // the focus stayed where it was
  }
}

/** Presses Tab until the focus is on a numbered control (the toolkit's own widgets come first). */
async function tabIntoPage(): Promise<number> {
  let order: number | null = null;
  for (let presses = 0; presses < 12; presses++) {
    order = await press("Tab", order);
    if (order !== null) return order;
  }
  throw new Error("Tab never reached the page");
}

/** The bounds of a numbered control in the window's picture, with room for its ring. */
async function boxOf(order: number): Promise<{ x: number; y: number; width: number; height: number }> {
  const box = await host.driver.execute<{
    x: number;
    y: number;
    width: number;
    height: number;
    innerWidth: number;
    innerHeight: number;
  }>(
    `const r = document.querySelector('[data-keyboard-order="' + arguments[0] + '"]').getBoundingClientRect();
     return { x: Math.floor(r.x) - 6, y: Math.floor(r.y) - 6, width: Math.ceil(r.width) + 12, height: Math.ceil(r.height) + 12, innerWidth, innerHeight };`,
    order,
  );
  // The web view fills the window below the menu bar.
  const { width, height } = windowGeometry(window);
  const left = width - box.innerWidth;
  const top = height - box.innerHeight;
  return { x: Math.max(0, box.x + left), y: Math.max(0, box.y + top), width: box.width, height: box.height };
}

function crop(source: string, box: { x: number; y: number; width: number; height: number }, name: string): string {
  const file = join(artifacts, `${name}.png`);
  execFileSync("convert", [source, "-crop", `${box.width}x${box.height}+${box.x}+${box.y}`, "+repage", file]);
  return file;
}

/**
 * Pixels the focus ring changes on screen around the control that has the keyboard focus: the window
 * pictured with the focus on it and, after Shift+Tab, without. Leaves the focus one control back.
 */
async function ringPixels(name: string): Promise<number> {
  const order = (await focusedOrder())!;
  const focusedBox = await boxOf(order);
  const focused = await settledPicture(window, artifacts, `${name}-focused`);
  await press("shift+Tab", order);
  // Measured again: the step back may scroll the page.
  const unfocusedBox = await boxOf(order);
  const unfocused = await settledPicture(window, artifacts, `${name}-unfocused`);
  return pixelDifference(
    crop(focused, focusedBox, `${name}-ring-on`),
    crop(unfocused, unfocusedBox, `${name}-ring-off`),
  );
}

/**
 * Numbers the controls, puts the focus on the first and walks with Tab alone; every control must be
 * visited once, in document order. Returns the controls as described, also saved as an artifact.
 */
async function walkWithTab(name: string): Promise<string[]> {
  const controls = await numberControls();
  writeFileSync(join(artifacts, `${name}-order.txt`), controls.map((c, i) => `${i} ${c}`).join("\n") + "\n");
  await host.driver.execute("document.querySelector('[data-keyboard-order=\"0\"]').focus()");
  const visited = [0];
  for (let i = 1; i < controls.length; i++) visited.push((await press("Tab", visited[i - 1])) ?? -1);
  const named = (order: number) => controls[order] ?? "(outside the page's controls)";
  expect(visited.map(named)).toEqual(controls);
  return controls;
}

/** The number of the control that `css` selects, or null when it is not among the reachable ones. */
const orderOf = (css: string) =>
  host.driver.execute<number | null>(
    "const o = document.querySelector(arguments[0])?.dataset.keyboardOrder; return o === undefined ? null : Number(o);",
    css,
  );

/** Gives the focus to the control before the one `css` selects and moves on to it with Tab; returns its number. */
async function tabTo(css: string): Promise<number> {
  const target = await orderOf(css);
  expect(target, `${css} among the reachable controls`).toBeGreaterThan(0);
  await host.driver.execute(
    `document.querySelector('[data-keyboard-order="' + arguments[0] + '"]').focus()`,
    target! - 1,
  );
  expect(await press("Tab", target! - 1), `Tab reaches ${css}`).toBe(target);
  return target!;
}

/** Picks a writing area of the open project by the end or start of its key, as a user would in the list. */
describe("from the start, with Tab only", () => {
  test("the focus reaches DE, EN and the sign-in button in turn, and its ring shows", async () => {
    const controls = await numberControls();
    expect(controls.slice(0, 3)).toEqual(["button DE", "button EN", expect.stringMatching(/^button .+/)]);
    expect(await tabIntoPage(), controls.join(" | ")).toBe(0);
    expect(await press("Tab", 0)).toBe(1);
    expect(await press("Tab", 1)).toBe(2);
    expect(await host.driver.execute("return document.activeElement.classList.contains('sign-in-button')")).toBe(true);
    expect(
      await ringPixels("keyboard-sign-in"),
      "pixels the focus ring changes around the sign-in button",
    ).toBeGreaterThan(100);
    expect(await focusedOrder()).toBe(1);
  });
});

describe("in the workspace, with Tab only", () => {
  beforeAll(async () => {
    await host.driver.click(".sign-in-button");
    await host.driver.waitFor(
      "document.querySelectorAll('.project-nav-item').length > 0 && !document.querySelector('.loading-grid')",
      30_000,
      "the workspace",
    );
  });

  test("the focus visits every control in document order, and the ring shows on the area list", async () => {
    const controls = await walkWithTab("keyboard-workspace");
    expect(controls.length).toBeGreaterThan(8);
    for (const control of ["button DE", "button EN", "select#module", "textarea#prompt"]) {
      expect(
        controls.some((c) => c.startsWith(control)),
        control,
      ).toBe(true);
    }
    await tabTo("#module");
    expect(await ringPixels("keyboard-module"), "pixels the focus ring changes around the area list").toBeGreaterThan(
      100,
    );
  });

  test("with a menu area chosen, the photo field is visited in its place and shows the ring", async () => {
    await chooseArea(host.driver, "o.value.endsWith(':weekly')");
    await host.driver.waitFor("document.querySelector('#menu-photo')", 10_000, "the photo field");
    const controls = await walkWithTab("keyboard-menu");
    const photo = controls.findIndex((c) => c.startsWith("input#menu-photo[type=file]"));
    expect(photo, "the photo field among the controls").toBeGreaterThan(0);
    expect(controls[photo - 1], "the control before the photo field").toMatch(/^textarea#prompt/);
    await tabTo("#menu-photo");
    expect(await ringPixels("keyboard-photo"), "pixels the focus ring changes around the photo field").toBeGreaterThan(
      100,
    );
  });

  test("with a preview ready, the consent box is visited, ticked with Space, and then the publish button", async () => {
    const d = host.driver;
    await chooseArea(host.driver, "o.value.startsWith('website_copy')");
    await d.type("#prompt", "Neuer Begrüßungstext für die Startseite");
    await d.click(".prompt-panel .primary-button");
    await d.waitFor(
      "document.querySelector('.publish-bar .review-check input')",
      30_000,
      "the preview with its consent box",
    );
    await walkWithTab("keyboard-preview");
    // Until the preview is confirmed the publish button is out of the order; Space on the box lets it in.
    expect(await orderOf(".publish-button"), "the publish button before consent").toBeNull();
    const box = await tabTo(".review-check input[type=checkbox]");
    expect(
      await ringPixels("keyboard-consent"),
      "pixels the focus ring changes around the consent box",
    ).toBeGreaterThan(100);
    expect(await press("Tab", box - 1)).toBe(box);
    pressKeys(window, ["space"]);
    await d.waitFor("document.querySelector('.publish-button:not([disabled])')", 10_000, "the publish button, enabled");
    await numberControls();
    const publish = await orderOf(".publish-button");
    expect(publish, "the publish button right after the consent box").toBe(box + 1);
    expect(await press("Tab", box)).toBe(publish);
    expect(
      await ringPixels("keyboard-publish"),
      "pixels the focus ring changes around the publish button",
    ).toBeGreaterThan(100);
  });
});
