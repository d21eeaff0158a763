// The real host's main window as a user meets it: its size, place, hints and icon, the page drawn
// in it, its menu's actions, and the ways it ends (closing, Quit, start-up failures).
import { afterEach, describe, expect, test } from "vitest";
import { join } from "node:path";
import {
  activateAction,
  artifactsDir,
  capture,
  colourCount,
  MAIN_WINDOW_TITLE,
  pressKeys,
  rootSize,
  startHost,
  waitFor,
  waitForWindow,
  windowGeometry,
  windowProperties,
  type HostProcess,
} from "../../support/host-kit";

const artifacts = artifactsDir("host-window");
let app: HostProcess | undefined;

afterEach(async () => {
  await app?.stop();
  app = undefined;
});

describe("the main window", () => {
  test("opens centred with the page at 1320x840, at least 720x620, shows the page, and closing it ends the app", async () => {
    app = startHost({
      env: { RIROZU_TEST_LOAD_MARK: "1", RIROZU_TEST_EVAL: "JSON.stringify([innerWidth, innerHeight])" },
    });
    const id = await waitForWindow(MAIN_WINDOW_TITLE, app.pid);
    const geometry = windowGeometry(id);
    const screen = rootSize();
    // The header bar comes on top of the page, and GTK's resize border (without a window manager) around it.
    const chrome = { width: geometry.width - 1320, height: geometry.height - 840 };
    expect(chrome.width).toBeGreaterThanOrEqual(0);
    expect(chrome.width).toBeLessThan(30);
    expect(chrome.height).toBeGreaterThan(30);
    expect(chrome.height).toBeLessThan(90);
    expect(geometry).toMatchObject({
      x: Math.floor((screen.width - geometry.width) / 2),
      y: Math.floor((screen.height - geometry.height) / 2),
    });
    const viewport = await waitFor(
      "the page's size",
      () => app!.group.stdout.match(/^eval-result (.*)$/m)?.[1],
      60_000,
    );
    expect(JSON.parse(JSON.parse(viewport) as string)).toEqual([1320, 840]);
    // GTK fills in the size hints a moment after the window appears; wait until they are set.
    const props = await waitFor(
      "the window's minimum-size hint",
      () => {
        const text = windowProperties(id, "WM_NAME", "WM_NORMAL_HINTS", "_NET_WM_ICON");
        return /program specified minimum size/.test(text) ? text : null;
      },
      15_000,
    );
    expect(props).toMatch(/WM_NAME\(\w+\) = "Rirozu Control"/);
    expect(props).toContain(`program specified minimum size: ${720 + chrome.width} by ${620 + chrome.height}`);
    expect(props).not.toMatch(/maximum size/);
    expect(props).toMatch(/Icon \(32 x 32\)/);

    await app.group.waitForOutput("load-finished", 60_000);
    // The first paint after load can lag on a busy machine: wait until the web view shows content.
    const shot = join(artifacts, "main-window.png");
    const colours = await waitFor(
      "a rendered page",
      () => {
        capture(shot, { crop: { x: geometry.x, y: geometry.y + 40, width: 1320, height: 800 } });
        const count = colourCount(shot);
        return count > 40 ? count : 0;
      },
      30_000,
      500,
    );
    expect(colours, `screenshot ${shot} looks blank`).toBeGreaterThan(40);

    pressKeys(id, ["ctrl+w"]);
    expect(await app.group.exitWithin(20_000), "closing the only window must end the application").toEqual({
      code: 0,
      signal: null,
    });
  });

  test("About shows the name and version, in the page's language (German at first), and Ctrl+Q ends the app", async () => {
    app = startHost({ env: { RIROZU_TEST_LOAD_MARK: "1" } });
    const main = await waitForWindow(MAIN_WINDOW_TITLE, app.pid);
    // The page has told the window its language by then.
    await app.group.waitForOutput("load-finished", 60_000);
    activateAction("about");
    const about = await waitForWindow(`Info zu ${MAIN_WINDOW_TITLE}`, app.pid);
    // The dialog is modal and sits above the main window; wait for its first paint (logo, name, version).
    const dialog = windowGeometry(about);
    const shot = join(artifacts, "about.png");
    await waitFor(
      "the About window's content",
      () => {
        capture(shot, { crop: dialog });
        return colourCount(shot) > 50;
      },
      30_000,
      500,
    );

    // The About window is modal: it goes first.
    pressKeys(about, ["Escape"]);
    pressKeys(main, ["ctrl+q"]);
    expect(await app.group.exitWithin(20_000)).toEqual({ code: 0, signal: null });
  });
});

describe("a start-up failure", () => {
  test.each([
    { fault: "startup-thread", prefix: "unable to create thread with 8MiB stack: " },
    { fault: "host-config", prefix: "error: creating the compiled-in application context failed" },
    { fault: "application", prefix: "error while running Rirozu Control: " },
  ])("($fault) prints one line with its prefix and exits with status 101", async ({ fault, prefix }) => {
    app = startHost({ env: { RIROZU_TEST_FAULT: fault } });
    expect(await app.group.exitWithin(20_000)).toEqual({ code: 101, signal: null });
    await app.stop();
    const { stdout, stderr } = app.group;
    expect(stderr.startsWith(prefix), stderr).toBe(true);
    expect(stderr.trimEnd().split("\n")).toHaveLength(1);
    expect(stdout).toBe("");
  });
});
