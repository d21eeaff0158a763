// The whole job with Debian's screen reader, Orca, and the keyboard alone: real key presses through the X server,
// and what Orca decides to speak after each of them, read from its debug log. Only speech that follows a step
// counts for that step. WebDriver only reads where the focus is and what the page shows, to know what to expect.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { appendFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { catalogue, catalogueKeys, translate } from "../../../page/workspace/catalogue";
import { startLocalService, type LocalService } from "../../support/local-service";
import { testServiceOrigin as origin } from "../../support/service-origin";
import {
  artifactsDir,
  MAIN_WINDOW_TITLE,
  startAutomatedHost,
  tool,
  waitFor,
  waitForWindow,
  type AutomatedHost,
} from "../../support/host-kit";
import { ScreenReader, type Mark } from "./orca";

const artifacts = artifactsDir("host-screen-reader");
const transcript = join(artifacts, "speech.txt");
const de = (key: Parameters<typeof translate>[1]) => translate("de", key);
const en = (key: Parameters<typeof translate>[1]) => translate("en", key);
// Orca repeats the keys it hears ("tab "); only what the application shows counts.
const isKeyEcho = (utterance: string) => /^[\w +-]+ $/.test(utterance);
const squeeze = (text: string) => text.replace(/\s+/g, " ").trim();

let service: LocalService;
let reader: ScreenReader;
let host: AutomatedHost;
let window: string;

beforeAll(async () => {
  writeFileSync(transcript, "");
  reader = await ScreenReader.start();
  service = await startLocalService({ port: Number(new URL(origin).port), control: true, draftStepMs: 2_500 });
});

afterAll(async () => {
  await host?.stop();
  await service?.stop();
  await reader?.stop(join(artifacts, "orca-debug.log"));
  reader?.remove();
});

/** What Orca said after `mark`, without its key echo, as one text; also written to the transcript. */
function heard(mark: Mark, step: string): string {
  const spoken = reader.spokenSince(mark).filter((u) => !isKeyEcho(u));
  appendFileSync(transcript, `## ${step}\n${spoken.map((u) => `  "${u}"`).join("\n")}\n`);
  return spoken.join(" | ");
}

/** Presses keys in whichever window has the focus (Orca hears them as a user's). */
function press(...keys: string[]): void {
  tool("xdotool", ["key", "--clearmodifiers", "--delay", "40", ...keys]);
}

/**
 * Presses keys; returns what Orca says after them, once `done` holds for it and Orca has then fallen quiet (or
 * at the time-out).
 */
async function step(name: string, keys: string[], done: (speech: string) => boolean, timeoutMs = 30_000) {
  const mark = reader.mark();
  press(...keys);
  await reader
    .waitForSpeech(mark, (spoken) => done(spoken.filter((u) => !isKeyEcho(u)).join(" | ")), name, timeoutMs)
    .catch(() => undefined);
  await reader.settledSpeech(mark, 5_000);
  return heard(mark, name);
}

const focusedMatches = (css: string) =>
  host.driver.execute<boolean>("return !!document.activeElement?.matches(arguments[0])", css);

/**
 * Presses Tab until the focus is on the element that `css` selects; returns what Orca said after the last Tab,
 * once it named something.
 */
async function tabTo(css: string, name: string, back = false): Promise<string> {
  for (let presses = 0; presses < 40; presses++) {
    const mark = reader.mark();
    press(back ? "shift+Tab" : "Tab");
    const arrived = await waitFor("the focus to move", () => focusedMatches(css), 1_500, 100).catch(() => false);
    await reader.settledSpeech(mark, arrived ? 15_000 : 3_000);
    if (arrived) return heard(mark, name);
  }
  throw new Error(`Tab never reached ${css}`);
}

/** The name of the page's focused element: its label, the text of the elements that label it, or its own text. */
const focusedName = () =>
  host.driver.execute<string>(
    "const e = document.activeElement; const by = e?.getAttribute('aria-labelledby'); return (e?.getAttribute('aria-label') ?? (by ? by.split(' ').map((id) => document.getElementById(id)?.textContent ?? '').join(' ') : e?.textContent) ?? '').trim();",
  );

/** Orca's word for an object without states, such as WebKit's unnamed container of the page. */
const GRAYED = /\bgrayed\b/;

/** The text of the page's elements that `css` selects. */
const texts = (css: string) =>
  host.driver.execute<string[]>("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)", css);

describe("with Orca and the keyboard alone", () => {
  test("start: the window is spoken, and every Tab stop has a name", async () => {
    const mark = reader.mark();
    host = await startAutomatedHost({ browserMode: "approve" });
    window = await waitForWindow(MAIN_WINDOW_TITLE);
    await host.driver.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 30_000, "sign-in screen");
    tool("xdotool", ["windowactivate", "--sync", window]);
    await reader.waitForSpeech(mark, (s) => s.some((u) => u.includes(MAIN_WINDOW_TITLE)), "the window's name");
    expect(heard(mark, "start")).toContain(MAIN_WINDOW_TITLE);

    // Round the window once, back to the first of the page's controls.
    const stops: string[] = [];
    for (let presses = 0; presses < 10; presses++) {
      const said = await step(`Tab ${presses + 1}`, ["Tab"], (s) => s.length > 0, 10_000);
      stops.push(said);
      if (stops.filter((s) => /\bDE\b/.test(s)).length === 2) break;
    }
    expect(
      stops.filter((s) => /\bDE\b/.test(s)),
      `the Tab round: ${JSON.stringify(stops)}`,
    ).toHaveLength(2);
    const round = stops.slice(stops.findIndex((s) => /\bDE\b/.test(s)));
    expect(round.join(" / ")).toContain(de("signInBrowser"));
    for (const stop of round) {
      expect(stop, "a Tab stop Orca speaks").not.toBe("");
      expect(stop, "a stop without a name").not.toMatch(/^(grayed|panel|filler|frame|scroll pane)\b/);
    }
  });

  test("sign-in: pressing the button lands on the workspace, spoken by its project or project list", async () => {
    await tabTo(".sign-in-button", "to the sign-in button");
    const mark = reader.mark();
    press("Return");
    await waitFor("the scripted browser's start", () => host.desktop.browser.starts().length > 0, 30_000);
    await host.driver.waitFor("document.querySelectorAll('.project-nav-item').length > 0", 60_000, "the workspace");
    const selected = (await texts(".project-nav-item[data-active='true'] strong"))[0];
    await reader
      .waitForSpeech(mark, (s) => s.some((u) => u.includes(selected) || u.includes(de("yourProjects"))), "workspace")
      .catch(() => undefined);
    const said = heard(mark, "sign-in done");
    expect(said, "the workspace after signing in").toMatch(new RegExp(`${selected}|${de("yourProjects")}`));
  });

  test("the selected project is spoken as the current one, the others not", async () => {
    const names = await texts(".project-nav-item strong");
    expect(names.length).toBeGreaterThan(1);
    const current = await tabTo(".project-nav-item[data-active='true']", "the selected project", true).catch(() =>
      tabTo(".project-nav-item[data-active='true']", "the selected project"),
    );
    expect(current).toContain(names[0]);
    expect(current, "the selected project's state").toMatch(/Aktuelles Projekt/);
    // The list is one Tab stop: the arrow keys move in it.
    const other = await step("Down to another project", ["Down"], (s) => s.includes(names[1]), 10_000);
    expect(other).toContain(names[1]);
    expect(other, "another project's state").not.toMatch(/Aktuelles Projekt/);
    expect(other, "its place in the list").toMatch(new RegExp(`\\b2 (of|von) ${names.length}\\b`));
    await step("Up to the selected project", ["Up"], (s) => s.includes(names[0]), 10_000);
  });

  test("preview: building and then ready are spoken, and one diff row with field, current and proposed value", async () => {
    // Back to the project the job is about.
    await tabTo(".project-nav-item[data-active='true']", "the selected project again", true);
    await tabTo("#module", "the area list");
    for (let presses = 0; presses < 12; presses++) {
      if (
        await host.driver.execute<boolean>("return document.querySelector('#module').value.startsWith('website_copy')")
      )
        break;
      await step("the next area", ["Down"], (s) => s.length > 0, 5_000);
    }
    expect(await host.driver.execute<string>("return document.querySelector('#module').value")).toMatch(
      /^website_copy/,
    );
    await tabTo("#prompt", "the request");
    tool("xdotool", ["type", "--delay", "20", "New welcome text for the home page"]);
    await tabTo(".prompt-panel .primary-button", "the preview button");

    const mark = reader.mark();
    press("Return");
    await reader
      .waitForSpeech(mark, (s) => s.some((u) => u.includes(de("buildingPreview"))), "the preview being built")
      .catch(() => undefined);
    await host.driver.waitFor("document.querySelector('.diff-row')", 60_000, "the preview");
    await reader
      .waitForSpeech(mark, (s) => s.some((u) => u.includes(de("reviewEvery"))), "the preview ready", 20_000)
      .catch(() => undefined);
    const said = heard(mark, "preview requested, built, ready");
    expect(said, "the preview being built").toContain(de("buildingPreview"));
    expect(said, "the preview ready").toContain(de("reviewEvery"));

    const [field, before, after] = (await texts(".diff-row:not(.diff-header) [role=gridcell]")).map(squeeze);
    // The first change's own stop, right after the preview region.
    const row = await tabTo(".diff-row:not(.diff-header)[tabindex='0']", "the first diff row");
    expect(squeeze(row), "the field").toContain(field);
    expect(squeeze(row), "the current value").toContain(before);
    expect(squeeze(row), "the proposed value").toContain(after);
    // The table is one stop: Down reaches the next change, heard the same way.
    const cells = (await texts(".diff-row:not(.diff-header) [role=gridcell]")).map(squeeze);
    if (cells.length >= 6) {
      const next = await step("Down to the second diff row", ["Down"], (s) => squeeze(s).includes(cells[3]), 10_000);
      expect(squeeze(next), "the second change's field").toContain(cells[3]);
      expect(squeeze(next), "its proposed value").toContain(cells[5]);
    }
  }, 240_000);

  test("consent and publish: the box is spoken checked, and then the published state", async () => {
    const box = await tabTo(".review-check input[type=checkbox]", "the consent box");
    expect(box).toContain(de("reviewConsent"));
    const checked = await step("Space on the consent box", ["space"], (s) => /checked/.test(s), 10_000);
    expect(checked).toMatch(/(?<!not )checked/);
    await tabTo(".publish-button", "the publish button");
    const said = await step("publish", ["Return"], (s) => s.includes(de("published")), 60_000);
    expect(said, "the published state").toContain(de("published"));
  });

  test("an error: the retry control is spoken with its reason, and retry lands on the project again", async () => {
    const selected = (await texts(".project-nav-item[data-active='true'] strong"))[0];
    await service.fault({ method: "GET", path: "*/projects", status: 503, body: "Service Unavailable" });
    try {
      await tabTo(`[aria-label="${de("refreshProjects")}"]`, "the refresh button");
      const said = await step("refresh while the service fails", ["Return"], (s) => s.includes(de("retry")), 60_000);
      expect(said, "the retry control").toContain(de("retry"));
      // The reason is the error text the page shows, tied to the control that gets the user out.
      const reason = await host.driver.execute<string>(
        "const ids = document.activeElement?.getAttribute('aria-describedby') ?? ''; return ids.split(' ').map((id) => document.getElementById(id)?.textContent ?? '').join(' ').trim();",
      );
      expect(reason, "the retry control's description").not.toBe("");
      expect(squeeze(said), "the reason").toContain(squeeze(reason));
    } finally {
      await service.clearFaults();
    }
    const again = await step("retry", ["Return"], (s) => s.includes(selected), 30_000);
    await host.driver.waitFor("document.querySelectorAll('.project-nav-item').length > 0", 30_000, "projects again");
    expect(again, "where the focus lands after retry").toContain(selected);
  });

  test("the window's chrome: F10 opens the primary menu, the shortcuts window is titled and its list read", async () => {
    const menu = await step("F10", ["F10"], (s) => s.includes("Tastenkombinationen"), 15_000);
    expect(menu, "the primary menu's first item").toContain("Tastenkombinationen");
    // Back in the page, its focused element is spoken, not the view's container.
    const inPage = await focusedName();
    expect(inPage, "the page's focused element has a name").not.toBe("");
    const back = await step("Escape from the menu", ["Escape"], (s) => s.includes(inPage), 10_000);
    expect(back, "the page's focused element after the menu").toContain(inPage);
    expect(back).not.toMatch(GRAYED);

    const opened = await step("Ctrl+?", ["ctrl+question"], (s) => s.includes("Tastenkombinationen"), 15_000);
    expect(opened, "the shortcuts window's title").toContain("Tastenkombinationen");
    expect(opened).not.toMatch(/^frame/);
    // The search button sits before the list, which the window opens on.
    const stops = [await step("Shift+Tab in the shortcuts window", ["shift+Tab"], (s) => s.length > 0, 8_000)];
    for (let presses = 0; presses < 6; presses++) {
      stops.push(await step(`Tab in the shortcuts window ${presses + 1}`, ["Tab"], (s) => s.length > 0, 8_000));
    }
    const all = stops.join(" / ");
    expect(all, "the search button").toContain("Suchen");
    expect(all, "a shortcut with its keys").toMatch(/Vollbild: F11/);
    for (const stop of stops) expect(stop, "a stop without a name").not.toMatch(/^(toggle button|push button|panel)\b/);
    const closed = await step(
      "Escape from the shortcuts window",
      ["Escape"],
      (s) => s.includes(MAIN_WINDOW_TITLE) && s.includes(inPage),
      10_000,
    );
    expect(closed, "the main window").toContain(MAIN_WINDOW_TITLE);
    expect(closed, "the page's focused element after the shortcuts window").toContain(inPage);
    expect(closed).not.toMatch(GRAYED);
  });

  test("the language switch: afterwards Orca speaks English names only", async () => {
    const switched = await tabTo(".language-switcher button:last-child", "the EN button");
    expect(switched).toContain("EN");
    const after = await step("EN pressed", ["space"], (s) => /pressed/.test(s), 15_000);
    await host.driver.waitFor("document.documentElement.lang === 'en'", 15_000, "the English page");
    expect(after, "the language button keeps the focus").toContain("EN");

    const stops: string[] = [];
    for (let presses = 0; presses < 30; presses++) {
      stops.push(await step(`English Tab ${presses + 1}`, ["Tab"], (s) => s.length > 0, 8_000));
      if (presses > 2 && stops.at(-1)!.includes("EN")) break;
    }
    const all = stops.join(" / ");
    expect(all).toContain(en("createPreview"));
    // Every German text of the page that English writes otherwise, and the window's menu button.
    const german = catalogueKeys.filter((key) => catalogue.de[key] !== catalogue.en[key]).map((key) => de(key));
    for (const text of ["Hauptmenü", ...german]) {
      expect(all, `German "${text}" after switching to English`).not.toContain(text);
    }

    const shortcuts = await step("Ctrl+? in English", ["ctrl+question"], (s) => s.includes("Keyboard Shortcuts"));
    expect(shortcuts).toContain("Keyboard Shortcuts");
    await step("Escape", ["Escape"], () => false, 1_500);
  }, 240_000);
});
