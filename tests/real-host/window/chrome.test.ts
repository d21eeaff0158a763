// The window's own chrome as a user meets it under a window manager (openbox): the page's size at the default
// and the smallest window, the keys, the header bar's primary menu, the keyboard-shortcuts window and the About
// window, and their texts (read through AT-SPI) following the page's language.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { spawn, type ChildProcess } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  artifactsDir,
  capture,
  MAIN_WINDOW_TITLE,
  pressKeys,
  REPO_ROOT,
  startAutomatedHost,
  tool,
  waitFor,
  waitForWindow,
  windowGeometry,
  type AutomatedHost,
} from "../../support/host-kit";
import { pageReady } from "../bridge/bridge-call";
import { chromeTexts, press, waitForTexts, windowTexts } from "./chrome";

const artifacts = artifactsDir("host-window");
// The About window shows the version that project() in CMakeLists.txt names.
const version = readFileSync(join(REPO_ROOT, "CMakeLists.txt"), "utf8").match(/project\(\S+ VERSION (\S+)/)![1];
let windowManager: ChildProcess;
let host: AutomatedHost;
let window: string;
let pid: number;

const viewport = () => host.driver.execute<[number, number]>("return [window.innerWidth, window.innerHeight]");
const screenshot = (name: string) => capture(join(artifacts, `${name}.png`), { window: "root" });

beforeAll(async () => {
  windowManager = spawn("openbox", ["--sm-disable"], { stdio: "ignore" });
  await waitFor("openbox", () =>
    /_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(tool("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"])),
  );
  host = await startAutomatedHost();
  await pageReady(host.driver);
  window = await waitForWindow(MAIN_WINDOW_TITLE);
  pid = host.hostPid();
});

afterAll(async () => {
  await host?.stop();
  windowManager?.kill();
});

test("the page gets 1320x840 at the default size, and 720x620 in the smallest window", async () => {
  expect(await viewport()).toEqual([1320, 840]);
  const before = windowGeometry(window);
  tool("xdotool", ["windowsize", "--sync", window, "300", "200"]);
  expect(
    await waitFor("the smallest window", async () => {
      const [width, height] = await viewport();
      return width === 720 && height === 620 ? [width, height] : null;
    }),
  ).toEqual([720, 620]);
  tool("xdotool", ["windowsize", "--sync", window, String(before.width), String(before.height)]);
  await waitFor("the default size again", async () => (await viewport())[0] === 1320);
});

test("F11 toggles full screen and Ctrl+? opens the keyboard shortcuts", async () => {
  const fullscreen = () => /_NET_WM_STATE_FULLSCREEN/.test(tool("xprop", ["-id", window, "_NET_WM_STATE"]));
  pressKeys(window, ["F11"]);
  await waitFor("full screen", fullscreen);
  pressKeys(window, ["F11"]);
  await waitFor("the normal window again", () => !fullscreen());

  pressKeys(window, ["ctrl+question"]);
  await waitForTexts(pid, ["Tastenkürzel", "Fenster schließen"], "the shortcuts window");
  tool("xdotool", ["key", "Escape"]);
  await waitFor("the shortcuts window to close", async () => !(await chromeTexts(pid)).includes("Tastenkürzel"));
});

describe("the window's texts", () => {
  const texts = windowTexts();
  const language = {
    de: {
      menu: "Hauptmenü",
      shortcuts: "Tastenkombinationen",
      about: "Info zu Rirozu Control",
      shortcutsWindow: ["Tastenkürzel", "Vollbild", "Beenden", "Rückgängig"],
    },
    en: {
      menu: "Main Menu",
      shortcuts: "Keyboard Shortcuts",
      about: "About Rirozu Control",
      shortcutsWindow: ["Shortcuts", "Full Screen", "Quit", "Undo"],
    },
  };

  /** Goes through the menu, the shortcuts window and the About window; returns every text seen on the way. */
  async function walk(locale: "de" | "en"): Promise<string[]> {
    const l = language[locale];
    const seen = [...(await waitForTexts(pid, [l.menu], `the primary menu button in "${locale}"`))];
    await press(pid, l.menu);
    seen.push(...(await waitForTexts(pid, [l.shortcuts, l.about], "the primary menu's items")));
    screenshot(`primary-menu-${locale}`);
    await press(pid, l.shortcuts);
    seen.push(...(await waitForTexts(pid, l.shortcutsWindow, "the shortcuts window")));
    screenshot(`shortcuts-${locale}`);
    tool("xdotool", ["key", "Escape"]);
    await waitFor(
      "the shortcuts window to close",
      async () => !(await chromeTexts(pid)).includes(l.shortcutsWindow[1]),
    );
    await press(pid, l.menu);
    await press(pid, l.about);
    seen.push(...(await waitForTexts(pid, [l.about, version], "the About window")));
    screenshot(`about-${locale}`);
    tool("xdotool", ["key", "Escape"]);
    await waitFor("the About window to close", async () => !(await chromeTexts(pid)).includes(version));
    return seen;
  }

  test("are German, as the page is at first, with no English text among them", async () => {
    const seen = await walk("de");
    for (const english of texts.en) expect(seen, `"${english}" is English`).not.toContain(english);
  });

  test("are English after pressing EN in the page, with no German text left", async () => {
    await host.driver.click(".language-switcher button:last-child");
    const seen = await walk("en");
    for (const german of texts.de) expect(seen, `"${german}" is German`).not.toContain(german);
  });
});
