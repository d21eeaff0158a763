// The menu photo with Debian's Orca, the keyboard alone and GTK's own file chooser. Under WebDriver WebKit answers
// a page's file chooser itself and shows none, so this host runs without automation: every step is found by what
// Orca says, and the stand-in tells what was sent.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { appendFileSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { localeTexts, translate } from "../../../page/workspace/catalogue";
import { startLocalService, type LocalService } from "../../support/local-service";
import { testServiceOrigin as origin } from "../../support/service-origin";
import {
  artifactsDir,
  MAIN_WINDOW_TITLE,
  startHost,
  tool,
  waitForWindow,
  type HostProcess,
} from "../../support/host-kit";
import { ScreenReader, type Mark } from "./orca";

const artifacts = artifactsDir("host-screen-reader");
const transcript = join(artifacts, "photo-speech.txt");
const de = (key: Parameters<typeof translate>[1]) => translate("de", key);
const isKeyEcho = (utterance: string) => /^[\w +-]+ $/.test(utterance);
const PHOTO_NAME = localeTexts("de").menuPhoto;

let service: LocalService;
let reader: ScreenReader;
let host: HostProcess;
let files: string;
let startedOnSignIn = false;

beforeAll(async () => {
  writeFileSync(transcript, "");
  files = mkdtempSync(join(tmpdir(), "rirozu-photos-"));
  // A JPEG's first bytes under its own name, and a GIF.
  writeFileSync(join(files, "wochenkarte.jpg"), Buffer.from([0xff, 0xd8, 0xff, 0xe0, ...Array<number>(60).fill(0)]));
  writeFileSync(join(files, "animation.gif"), Buffer.from("GIF89a\x01\x00\x01\x00\x00\x00\x00;", "latin1"));
  reader = await ScreenReader.start();
  service = await startLocalService({ port: Number(new URL(origin).port), control: true });
  const mark = reader.mark();
  host = startHost({ browserMode: "approve" });
  const window = await waitForWindow(MAIN_WINDOW_TITLE);
  tool("xdotool", ["windowactivate", "--sync", window]);
  await reader.waitForSpeech(mark, (s) => s.some((u) => u.includes(MAIN_WINDOW_TITLE)), "the window's name", 60_000);
  // The page puts focus on the sign-in button at start; wait until Orca has said so, or the first Tab's speech
  // would hold it.
  startedOnSignIn = await reader
    .waitForSpeech(mark, (s) => s.some((u) => u.includes(de("signInBrowser"))), "the sign-in button", 20_000)
    .then(() => true)
    .catch(() => false);
  await reader.settledSpeech(reader.mark(), 3_000);
});

afterAll(async () => {
  await host?.stop();
  await service?.stop();
  await reader?.stop(join(artifacts, "photo-orca-debug.log"));
  reader?.remove();
  if (files) rmSync(files, { recursive: true, force: true });
});

function heard(mark: Mark, step: string): string {
  const spoken = reader.spokenSince(mark).filter((u) => !isKeyEcho(u));
  appendFileSync(transcript, `## ${step}\n${spoken.map((u) => `  "${u}"`).join("\n")}\n`);
  return spoken.join(" | ");
}

function press(...keys: string[]): void {
  tool("xdotool", ["key", "--clearmodifiers", "--delay", "40", ...keys]);
}

/** Presses keys; returns what Orca says after them, once `done` holds and Orca has then fallen quiet. */
async function step(name: string, keys: string[], done: (speech: string) => boolean, timeoutMs = 20_000) {
  const mark = reader.mark();
  press(...keys);
  await reader
    .waitForSpeech(mark, (spoken) => done(spoken.filter((u) => !isKeyEcho(u)).join(" | ")), name, timeoutMs)
    .catch(() => undefined);
  await reader.settledSpeech(mark, 5_000);
  return heard(mark, name);
}

/** Presses Tab (or Shift+Tab) until Orca names `what`; returns what it said then. */
async function tabUntil(what: string, name: string, back = false): Promise<string> {
  for (let presses = 0; presses < 40; presses++) {
    const said = await step(`${name} (${presses + 1})`, [back ? "shift+Tab" : "Tab"], (s) => s.length > 0, 6_000);
    if (said.includes(what)) return said;
  }
  throw new Error(`Orca never named ${what}`);
}

/** From the photo field: opens GTK's chooser, types `path` into its location field and presses Enter. */
async function choose(path: string, name: string, done: (speech: string) => boolean): Promise<string> {
  await step(`open the chooser (${name})`, ["Return"], (s) => s.length > 0, 15_000);
  // Ctrl+L opens the chooser's location field, where a path is typed.
  await step(`Ctrl+L in the chooser (${name})`, ["ctrl+l"], (s) => s.length > 0, 8_000);
  const mark = reader.mark();
  tool("xdotool", ["type", "--delay", "40", path]);
  // Under load Orca echoes the typed keys seconds late (the chooser completes each one); let it catch up.
  await reader.settledSpeech(mark, 30_000, 2_500);
  return step(`Enter in the chooser (${name})`, ["Return"], done, 45_000);
}

describe("the menu photo with Orca and GTK's file chooser", () => {
  test("signing in by keyboard reaches the photo field", async () => {
    if (!startedOnSignIn) await tabUntil(de("signInBrowser"), "to the sign-in button");
    const signedIn = await step(
      "sign in",
      ["Return"],
      (s) => s.includes(de("yourProjects")) || /Trattoria/.test(s),
      60_000,
    );
    expect(signedIn).not.toBe("");
    const field = await tabUntil(PHOTO_NAME, "to the photo field");
    expect(field).toContain(PHOTO_NAME);
  }, 240_000);

  test("a chosen photo's name is spoken when focus comes back, and when the field is reached", async () => {
    const back = await choose(join(files, "wochenkarte.jpg"), "a JPEG", (s) => s.includes("wochenkarte.jpg"));
    expect(back, "back from the chooser").toContain("wochenkarte.jpg");
    await step("Shift+Tab away from the photo field", ["shift+Tab"], (s) => s.length > 0, 8_000);
    const again = await step("Tab to the photo field again", ["Tab"], (s) => s.includes(PHOTO_NAME), 8_000);
    expect(again, "the field's name").toContain(PHOTO_NAME);
    expect(again, "the chosen file").toContain("wochenkarte.jpg");
  }, 120_000);

  test("a GIF typed into the chooser is refused at the field, in German, and nothing is sent", async () => {
    await service.clearRequests();
    const refusal = localeTexts("de").photoProblems.notImage;
    const back = await choose(join(files, "animation.gif"), "a GIF", (s) => s.includes(refusal));
    expect(back, "the refusal beside the field").toContain(refusal);
    const uploads = (await service.requests()).filter((r) => r.target.includes("menu"));
    expect(uploads).toEqual([]);
  }, 120_000);
});
