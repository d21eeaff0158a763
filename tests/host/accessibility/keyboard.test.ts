// The real host with the keyboard only: real key presses through the X server (xdotool), the
// focused element read from the page, and the focus ring seen on screen.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { startLocalService, type LocalService } from "../../support/local-service";
import {
  artifactsDir, MAIN_WINDOW_TITLE, pixelDifference, pressKeys, startAutomatedHost, waitForWindow, type AutomatedHost,
} from "../../support/host-kit";

const origin = process.env.RIROZU_SERVICE_ORIGIN ?? "http://127.0.0.1:47821";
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
    `return [...document.querySelectorAll(arguments[0])]
       .filter((e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0)
       .map((e, i) => { e.dataset.keyboardOrder = String(i);
         return e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') + ' ' + (e.getAttribute('aria-label') || e.textContent.trim()).slice(0, 40); });`,
    CONTROLS,
  );
}

const focusedOrder = () =>
  host.driver.execute<number | null>("const o = document.activeElement?.dataset.keyboardOrder; return o === undefined ? null : Number(o);");

/** Presses Tab until the focus is on a numbered control (the toolkit's own widgets come first). */
async function tabIntoPage(): Promise<number> {
  for (let presses = 0; presses < 12; presses++) {
    pressKeys(window, ["Tab"]);
    const order = await focusedOrder();
    if (order !== null) return order;
  }
  throw new Error("Tab never reached the page");
}

/** The bounds of the focused element in the viewport, with room for its ring. */
const focusedBox = () =>
  host.driver.execute<{ x: number; y: number; width: number; height: number }>(
    `const r = document.activeElement.getBoundingClientRect();
     return { x: Math.max(0, Math.floor(r.x) - 6), y: Math.max(0, Math.floor(r.y) - 6), width: Math.ceil(r.width) + 12, height: Math.ceil(r.height) + 12 };`,
  );

function crop(source: string, box: { x: number; y: number; width: number; height: number }, name: string): string {
  const file = join(artifacts, `${name}.png`);
  execFileSync("convert", [source, "-crop", `${box.width}x${box.height}+${box.x}+${box.y}`, "+repage", file]);
  return file;
}

describe("from the start, with Tab only", () => {
  test("the focus reaches DE, EN and the sign-in button in turn, and its ring shows", async () => {
    const controls = await numberControls();
    expect(controls.slice(0, 3)).toEqual(["button DE", "button EN", expect.stringMatching(/^button .+/)]);
    expect(await tabIntoPage(), controls.join(" | ")).toBe(0);
    pressKeys(window, ["Tab"]);
    expect(await focusedOrder()).toBe(1);
    pressKeys(window, ["Tab"]);
    expect(await focusedOrder()).toBe(2);
    expect(await host.driver.execute("return document.activeElement.classList.contains('sign-in-button')")).toBe(true);

    // The same button with and without the keyboard focus: the ring must make a visible difference.
    const box = await focusedBox();
    const focused = join(artifacts, "keyboard-sign-in-focused.png");
    writeFileSync(focused, await host.driver.screenshot());
    pressKeys(window, ["shift+Tab"]);
    expect(await focusedOrder()).toBe(1);
    const unfocused = join(artifacts, "keyboard-sign-in-unfocused.png");
    writeFileSync(unfocused, await host.driver.screenshot());
    const ring = pixelDifference(crop(focused, box, "keyboard-ring-on"), crop(unfocused, box, "keyboard-ring-off"));
    expect(ring, "pixels the focus ring changes around the sign-in button").toBeGreaterThan(100);
  });
});

describe("in the workspace, with Tab only", () => {
  test("the focus visits every control in document order", async () => {
    await host.driver.click(".sign-in-button");
    await host.driver.waitFor(
      "document.querySelectorAll('.project-nav-item').length > 0 && !document.querySelector('.loading-grid')",
      30_000,
      "the workspace",
    );
    const controls = await numberControls();
    expect(controls.length).toBeGreaterThan(8);
    // Start on the first control, then walk with the keyboard alone.
    await host.driver.execute("document.querySelector('[data-keyboard-order=\"0\"]').focus()");
    const visited = [0];
    for (let i = 1; i < controls.length; i++) {
      pressKeys(window, ["Tab"]);
      visited.push((await focusedOrder()) ?? -1);
    }
    const named = (order: number) => controls[order] ?? "(outside the page's controls)";
    expect(visited.map(named)).toEqual(controls);
  });
});
