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
import { chromeNodes, chromeTexts, press, waitForTexts, windowTexts } from "./chrome";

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

test("F10 opens the primary menu, as in GTK's applications", async () => {
  pressKeys(window, ["F10"]);
  await waitForTexts(pid, ["Tastenkombinationen", "Info zu Rirozu Control"], "the primary menu's items");
  screenshot("primary-menu-f10");
  tool("xdotool", ["key", "Escape"]);
  await waitFor("the menu to close", async () => !(await chromeTexts(pid)).includes("Info zu Rirozu Control"));
});

test("the shortcuts window is titled, its search button named, and Tab reaches each shortcut by name and keys", async () => {
  pressKeys(window, ["ctrl+question"]);
  await waitForTexts(pid, ["Tastenkürzel"], "the shortcuts window");
  const nodes = (await chromeNodes(pid))!.filter((n) => n.states.includes("showing"));
  expect(nodes.filter((n) => n.role === "frame").map((n) => n.name)).toContain("Tastenkombinationen");
  const buttons = nodes.filter((n) => n.role === "toggle button" || n.role === "push button");
  for (const button of buttons) expect(button.name, `a button of the shortcuts window: ${button.role}`).not.toBe("");
  expect(buttons.map((b) => b.name)).toContain("Suchen");
  expect(nodes.filter((n) => n.role === "list").map((n) => n.name)).toEqual(["Allgemein", "Bearbeiten"]);
  const items = nodes.filter((n) => n.role === "list item");
  expect(items.map((n) => n.name)).toEqual(
    expect.arrayContaining([
      "Hauptmenü: F10",
      "Vollbild: F11",
      "Beenden: Strg+Q",
      "Tastenkombinationen: Strg+?",
      "Rückgängig: Strg+Z",
    ]),
  );
  for (const item of items) expect(item.states, item.name).toContain("focusable");

  const focused = new Set<string>();
  for (let presses = 0; presses < 4; presses++) {
    tool("xdotool", ["key", "Tab"]);
    const now = await waitFor("a focused widget", async () =>
      (await chromeNodes(pid))!.find((n) => n.states.includes("focused") && n.states.includes("showing")),
    );
    focused.add(`${now.role} ${now.name}`);
  }
  expect([...focused].filter((f) => f.startsWith("list item ")).length, [...focused].join(", ")).toBeGreaterThan(1);
  screenshot("shortcuts-focused");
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
