// The window comes back as the user left it: its size after a restart, within the screen; a state file that is
// broken or not ours gives the default window and one warning, never a failed start.
import { afterAll, afterEach, expect, test } from "vitest";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, symlinkSync, truncateSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import {
  MAIN_WINDOW_TITLE,
  PrivateDesktop,
  pressKeys,
  rootSize,
  startAutomatedHost,
  startHost,
  tool,
  waitFor,
  waitForWindow,
  windowGeometry,
  type HostProcess,
} from "../../support/host-kit";

const desktop = PrivateDesktop.create({ schemeHandler: process.env.RIROZU_HOST });
const stateFile = join(desktop.dir("state"), "com.rirozu.Control", "window.ini");
let app: HostProcess | undefined;

afterEach(async () => {
  await app?.stop();
  app = undefined;
});
afterAll(() => desktop.remove());

function writeState(content: string | Buffer): void {
  mkdirSync(dirname(stateFile), { recursive: true });
  writeFileSync(stateFile, content);
}

/** Starts the host in the kept desktop; resolves with its window and the page's size at load. */
async function open(): Promise<{ window: string; viewport: [number, number] }> {
  app = startHost({
    desktop,
    env: { RIROZU_TEST_LOAD_MARK: "1", RIROZU_TEST_EVAL: "JSON.stringify([innerWidth, innerHeight])" },
  });
  const window = await waitForWindow(MAIN_WINDOW_TITLE, app.pid);
  const result = await waitFor("the page's size", () => app!.group.stdout.match(/^eval-result (.*)$/m)?.[1], 60_000);
  return { window, viewport: JSON.parse(JSON.parse(result) as string) as [number, number] };
}

/** The size in the state file, if it holds one. */
function savedSize(): { width: number; height: number } | undefined {
  const saved = readFileSync(stateFile, "utf8");
  const width = saved.match(/^width=(\d+)$/m)?.[1];
  const height = saved.match(/^height=(\d+)$/m)?.[1];
  return width && height ? { width: Number(width), height: Number(height) } : undefined;
}

async function close(window: string): Promise<void> {
  pressKeys(window, ["ctrl+w"]);
  expect(await app!.group.exitWithin(20_000)).toEqual({ code: 0, signal: null });
  await app!.stop();
  app = undefined;
}

test("a first start opens the default window; a resized window comes back at its size after a restart", async () => {
  const first = await open();
  expect(first.viewport).toEqual([1320, 840]);
  tool("xdotool", ["windowsize", "--sync", first.window, "1000", "700"]);
  await waitFor("the new size", () => windowGeometry(first.window).width === 1000);
  // Let GTK allocate the new size before the window goes.
  await new Promise((done) => setTimeout(done, 500));
  await close(first.window);
  expect(readFileSync(stateFile, "utf8")).toMatch(/^width=\d+$/m);

  const second = await open();
  expect(windowGeometry(second.window)).toMatchObject({ width: 1000, height: 700 });
  expect(second.viewport[0]).toBeLessThan(1000);
  expect(app!.group.stderr).not.toMatch(/warning/);
  await close(second.window);
});

test("a remembered size larger than the screen is clamped to it", async () => {
  writeState("[window]\nwidth=5000\nheight=4000\nmaximised=false\nfullscreen=false\n");
  const { window, viewport } = await open();
  const screen = rootSize();
  // The page and the header bar above it fit on the screen.
  expect(viewport[0]).toBeGreaterThan(1320);
  expect(viewport[0]).toBeLessThanOrEqual(screen.width);
  expect(viewport[1]).toBeGreaterThan(840);
  expect(viewport[1]).toBeLessThanOrEqual(screen.height - 30);
  const geometry = windowGeometry(window);
  expect(geometry.y + geometry.height - viewport[1]).toBeLessThanOrEqual(screen.height);
  await close(window);
});

test.each([
  { what: "bytes that are no key file", content: Buffer.from([0xff, 0xfe, 0x00, 0x5b, 0x01, 0x0a]) },
  { what: "another program's key file", content: "[Desktop Entry]\nName=Something else\n" },
  { what: "a size no window has", content: "[window]\nwidth=-5\nheight=99999999\nmaximised=no\nfullscreen=false\n" },
])("a state file holding $what gives the default window and one warning", async ({ content }) => {
  writeState(content);
  const { window, viewport } = await open();
  expect(viewport).toEqual([1320, 840]);
  const warnings = app!.group.stderr.split("\n").filter((line) => line.startsWith("warning: "));
  expect(warnings).toHaveLength(1);
  expect(warnings[0]).toContain(stateFile);
  await close(window);
});

test.each([
  // A blocking open of a FIFO with no writer would never return: the app would have no window.
  { what: "a FIFO", prepare: () => execFileSync("mkfifo", [stateFile]) },
  // Read whole, such a file would cost seconds and hundreds of MiB at every start.
  { what: "a 200 MB file", prepare: () => (writeState(""), truncateSync(stateFile, 200 * 1024 * 1024)) },
  { what: "a folder", prepare: () => mkdirSync(stateFile, { recursive: true }) },
  {
    what: "a link to a file of good state",
    prepare: () => {
      const elsewhere = join(desktop.root, "elsewhere.ini");
      writeFileSync(elsewhere, "[window]\nwidth=1000\nheight=700\nmaximised=false\nfullscreen=false\n");
      symlinkSync(elsewhere, stateFile);
    },
  },
])("$what in place of the state file gives the default window and one warning", async ({ prepare }) => {
  rmSync(stateFile, { recursive: true, force: true });
  mkdirSync(dirname(stateFile), { recursive: true });
  prepare();
  try {
    const { window, viewport } = await open();
    expect(viewport).toEqual([1320, 840]);
    const warnings = app!.group.stderr.split("\n").filter((line) => line.startsWith("warning: "));
    expect(warnings).toHaveLength(1);
    expect(warnings[0]).toContain(stateFile);
    await close(window);
  } finally {
    rmSync(stateFile, { recursive: true, force: true });
  }
});

test.each(["SIGTERM", "SIGINT", "SIGHUP"] as const)(
  "the state is written a second after a change, and %s ends the app cleanly with the latest state kept",
  async (signal) => {
    rmSync(stateFile, { force: true });
    const { window } = await open();
    tool("xdotool", ["windowsize", "--sync", window, "1000", "700"]);
    // Written while the app runs: a logout or a crash from here on loses nothing. The file holds the page's size
    // (the window's less its header bar and frame).
    const first = await waitFor("the new size on disk", () => {
      const size = existsSync(stateFile) ? savedSize() : undefined;
      return size && size.width <= 1000 ? size : undefined;
    });
    expect(first.width).toBeGreaterThan(900);
    // A change just before the end is not yet on disk; the end writes it.
    tool("xdotool", ["windowsize", "--sync", window, "900", "720"]);
    await waitFor("the new size", () => windowGeometry(window).width === 900);
    await new Promise((done) => setTimeout(done, 200));
    process.kill(app!.pid, signal);
    expect(await app!.group.exitWithin(20_000)).toEqual({ code: 0, signal: null });
    expect(savedSize()).toEqual({ width: first.width - 100, height: first.height + 20 });
    await app!.stop();
    app = undefined;
  },
);

test("the window's language is written a second after the page switches it, while the app runs", async () => {
  rmSync(stateFile, { force: true });
  const host = await startAutomatedHost({ desktop });
  try {
    await host.driver.waitFor("document.querySelector('.language-switcher button:last-child')", 60_000, "the page");
    await host.driver.click(".language-switcher button:last-child");
    await waitFor(
      "language=en on disk",
      () => existsSync(stateFile) && /^language=en$/m.test(readFileSync(stateFile, "utf8")),
    );
    await host.driver.click(".language-switcher button:first-child");
    await waitFor("language=de on disk", () => /^language=de$/m.test(readFileSync(stateFile, "utf8")));
  } finally {
    await host.stop();
  }
});

test("a window left maximised comes back maximised and keeps the user's own size", async () => {
  writeState("[window]\nwidth=1000\nheight=700\nmaximised=true\nfullscreen=false\n");
  const { window } = await open();
  // What the window asks of the window manager as it is mapped.
  expect(tool("xprop", ["-id", window, "_NET_WM_STATE"])).toMatch(/_NET_WM_STATE_MAXIMIZED_HORZ/);
  await close(window);
  // The size to come back to stays the user's, not the maximised one.
  const saved = readFileSync(stateFile, "utf8");
  expect(saved).toMatch(/^maximised=true$/m);
  expect(saved).toMatch(/^width=1000$/m);
  expect(saved).toMatch(/^height=700$/m);
});
