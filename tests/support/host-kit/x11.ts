// The host's windows on the X server: finding them, their geometry and hints, real keyboard and
// pointer input (xdotool), and pictures of the screen (ImageMagick).
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import type { WebDriverSession } from "./webdriver";
import { sleep, waitFor } from "./wait";

export const MAIN_WINDOW_TITLE = "Rirozu Control";

/** Output of a tool, or "" when it fails (e.g. xdotool finding no window). */
export function tool(command: string, args: string[]): string {
  try {
    return execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"], timeout: 20_000 });
  } catch {
    return "";
  }
}

/** Visible windows whose title is exactly `title`, of process `pid` when given. */
export function windowsTitled(title: string, pid?: number): string[] {
  const args = ["search", "--all", "--onlyvisible", ...(pid ? ["--pid", String(pid)] : []), "--name", `^${title}$`];
  return tool("xdotool", args).split("\n").filter(Boolean);
}

export async function waitForWindow(title = MAIN_WINDOW_TITLE, pid?: number, timeoutMs = 60_000): Promise<string> {
  const [id] = await waitFor(
    `the window "${title}"`,
    () => {
      const ids = windowsTitled(title, pid);
      return ids.length ? ids : null;
    },
    timeoutMs,
    200,
  );
  return id;
}

export interface Geometry {
  x: number;
  y: number;
  width: number;
  height: number;
}

export function windowGeometry(id: string): Geometry {
  const info = tool("xwininfo", ["-id", id]);
  const field = (label: string) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))?.[1]);
  return {
    x: field("Absolute upper-left X"),
    y: field("Absolute upper-left Y"),
    width: field("Width"),
    height: field("Height"),
  };
}

export function rootSize(): { width: number; height: number } {
  const info = tool("xwininfo", ["-root"]);
  return { width: Number(info.match(/Width:\s+(\d+)/)?.[1]), height: Number(info.match(/Height:\s+(\d+)/)?.[1]) };
}

/** The window's properties as xprop prints them. */
export function windowProperties(id: string, ...names: string[]): string {
  return tool("xprop", ["-id", id, ...names]);
}

/** Focuses the window and presses keys (xdotool names), one after the other. */
export function pressKeys(id: string, keys: string[], delayMs = 12): void {
  execFileSync(
    "xdotool",
    ["windowfocus", "--sync", id, "key", "--clearmodifiers", "--delay", String(delayMs), ...keys],
    {
      timeout: 20_000,
    },
  );
}

/** Moves the pointer into the window's corner, so no hover state shows in a picture. */
export function parkPointer(id: string): void {
  execFileSync("xdotool", ["mousemove", "--window", id, "5", "5"], { timeout: 20_000 });
}

/** Saves a part of the screen (or a whole window) as a PNG. */
export function capture(file: string, what: { window: string } | { crop: Geometry }): void {
  const args =
    "window" in what
      ? ["-window", what.window, file]
      : ["-window", "root", "-crop", `${what.crop.width}x${what.crop.height}+${what.crop.x}+${what.crop.y}`, file];
  execFileSync("import", args, { timeout: 30_000 });
}

/** Number of distinct colours in a picture: a blank or unpainted area has very few. */
export function colourCount(file: string): number {
  return Number(tool("identify", ["-format", "%k", file]));
}

/** The colour of one pixel of a picture, as #rrggbb. */
export function pixel(file: string, x: number, y: number): string {
  const [r, g, b] = execFileSync(
    "convert",
    [
      file,
      "-format",
      `%[fx:int(255*p{${x},${y}}.r)] %[fx:int(255*p{${x},${y}}.g)] %[fx:int(255*p{${x},${y}}.b)]`,
      "info:",
    ],
    { encoding: "utf8" },
  )
    .trim()
    .split(" ")
    .map(Number);
  return "#" + [r, g, b].map((c) => c.toString(16).padStart(2, "0")).join("");
}

/** Captures the window once its content has been drawn and its picture has stopped changing. */
export async function settledPicture(id: string, artifacts: string, name: string): Promise<string> {
  const file = join(artifacts, `${name}.png`);
  let previous = "";
  for (let attempt = 0; attempt < 40; attempt++) {
    await sleep(500);
    capture(file, { window: id });
    const [signature, spread] = tool("identify", ["-format", "%# %[fx:standard_deviation]", file]).split(" ");
    // An empty window (nothing drawn yet) is one flat colour.
    if (signature === previous && Number(spread) > 0.02) return file;
    previous = signature;
  }
  throw new Error(`the window did not settle for ${name}`);
}

/** Number of pixels that differ noticeably between two pictures. */
export function pixelDifference(a: string, b: string): number {
  try {
    return Number(
      execFileSync("compare", ["-metric", "AE", "-fuzz", "5%", a, b, "null:"], { encoding: "utf8", stdio: "pipe" }),
    );
  } catch (error) {
    // compare exits with 1 when the pictures differ and prints the metric on stderr.
    return Number(
      String((error as { stderr: Buffer }).stderr)
        .trim()
        .split(" ")[0],
    );
  }
}

/**
 * Gives the keyboard focus to the page in the window: the window first, and if the toolkit keeps
 * it on one of its own widgets, a click into the page (which must not mind one).
 */
export async function focusPage(driver: WebDriverSession, id: string): Promise<void> {
  const pageFocused = () => driver.execute<boolean>("return document.hasFocus()");
  execFileSync("xdotool", ["windowfocus", "--sync", id], { timeout: 20_000 });
  if (await waitFor("the page's focus", pageFocused, 3_000).catch(() => false)) return;
  const win = windowGeometry(id);
  execFileSync("xdotool", [
    "mousemove",
    String(win.x + Math.round(win.width / 2)),
    String(win.y + Math.round(win.height / 2)),
    "click",
    "1",
  ]);
  await waitFor("the page's focus after a click", pageFocused, 10_000);
}

/**
 * Real pointer clicks at points of the page (WebDriver's input actions do not reach this host's
 * window), with modifier keys held. `calibrate` learns where the page sits on the screen.
 */
export class ScreenPointer {
  private offset: [number, number] = [0, 0];

  constructor(
    private readonly driver: WebDriverSession,
    private readonly window: string,
  ) {}

  /** Clicks the middle of the window once; the page must ignore that click. */
  async calibrate(): Promise<void> {
    await this.driver.execute(
      "window.__pointerProbe = null; window.addEventListener('click', (e) => { __pointerProbe = [e.clientX, e.clientY]; }, { capture: true, once: true });",
    );
    const win = windowGeometry(this.window);
    const target = [win.x + Math.round(win.width / 2), win.y + Math.round(win.height / 2)];
    execFileSync("xdotool", ["mousemove", String(target[0]), String(target[1]), "click", "1"]);
    const [x, y] = await this.driver.waitFor<[number, number]>(
      "window.__pointerProbe",
      10_000,
      "the calibration click",
    );
    this.offset = [target[0] - x, target[1] - y];
  }

  clickAt(x: number, y: number, modifiers: string[] = [], button = 1): void {
    execFileSync("xdotool", [
      ...modifiers.flatMap((m) => ["keydown", m]),
      "mousemove",
      String(x + this.offset[0]),
      String(y + this.offset[1]),
      "click",
      String(button),
      ...modifiers.flatMap((m) => ["keyup", m]),
    ]);
  }
}

/** Drags with the primary button between two points of the screen, in small steps as a hand would. */
export function dragOnScreen(from: { x: number; y: number }, to: { x: number; y: number }): void {
  const steps = 16;
  const moves = Array.from({ length: steps + 1 }, (_, i) => [
    "mousemove",
    "--sync",
    String(Math.round(from.x + ((to.x - from.x) * i) / steps)),
    String(Math.round(from.y + ((to.y - from.y) * i) / steps)),
    "sleep",
    "0.05",
  ]);
  execFileSync("xdotool", [...moves[0], "mousedown", "1", ...moves.slice(1).flat(), "sleep", "0.3", "mouseup", "1"], {
    timeout: 20_000,
  });
}
