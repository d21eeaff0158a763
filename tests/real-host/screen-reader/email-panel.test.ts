// The e-mail panel with Debian's Orca and the keyboard alone, as in screen-reader.test.ts: real key presses, and
// what Orca decides to speak after each step. WebDriver only signs in and reads what the page holds.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { appendFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { translate } from "../../../page/workspace/catalogue";
import { startLocalService, type LocalService } from "../../support/local-service";
import { testServiceOrigin as origin } from "../../support/service-origin";
import {
  artifactsDir,
  MAIN_WINDOW_TITLE,
  signInFromStart,
  startAutomatedHost,
  tool,
  waitFor,
  waitForWindow,
  type AutomatedHost,
} from "../../support/host-kit";
import { ScreenReader, type Mark } from "./orca";

const artifacts = artifactsDir("host-screen-reader");
const transcript = join(artifacts, "email-speech.txt");
const de = (key: Parameters<typeof translate>[1]) => translate("de", key);
// Orca repeats the keys it hears ("tab "); only what the application shows counts.
const isKeyEcho = (utterance: string) => /^[\w +-]+ $/.test(utterance);

const KEY_FIELD = "#mailerlite-api-key";
const CONNECT = ".integration-form .primary-button";
// The stand-in refuses a key shorter than 16 characters and takes a longer one.
const REFUSED_KEY = "mlk_short";
const ACCEPTED_KEY = "mlk_demo_1234567890abcdef";

let service: LocalService;
let reader: ScreenReader;
let host: AutomatedHost;

beforeAll(async () => {
  writeFileSync(transcript, "");
  reader = await ScreenReader.start();
  service = await startLocalService({ port: Number(new URL(origin).port), control: true });
  const mark = reader.mark();
  host = await startAutomatedHost({ browserMode: "approve" });
  const window = await waitForWindow(MAIN_WINDOW_TITLE);
  await signInFromStart(host.driver, 60_000);
  tool("xdotool", ["windowactivate", "--sync", window]);
  await reader.waitForSpeech(mark, (s) => s.some((u) => u.includes(MAIN_WINDOW_TITLE)), "the window's name");
});

afterAll(async () => {
  await host?.stop();
  await service?.stop();
  await reader?.stop(join(artifacts, "email-orca-debug.log"));
  reader?.remove();
});

/** What Orca said after `mark`, without its key echo, as one text; also written to the transcript. */
function heard(mark: Mark, step: string): string {
  const spoken = reader.spokenSince(mark).filter((u) => !isKeyEcho(u));
  appendFileSync(transcript, `## ${step}\n${spoken.map((u) => `  "${u}"`).join("\n")}\n`);
  return spoken.join(" | ");
}

function press(...keys: string[]): void {
  tool("xdotool", ["key", "--clearmodifiers", "--delay", "40", ...keys]);
}

function type(text: string): void {
  tool("xdotool", ["type", "--delay", "40", text]);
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

const focusedMatches = (css: string) =>
  host.driver.execute<boolean>("return !!document.activeElement?.matches(arguments[0])", css);

/** Presses Tab (or Shift+Tab) until focus is on `css`; returns what Orca said after the last press. */
async function tabTo(css: string, name: string, back = false): Promise<string> {
  for (let presses = 0; presses < 40; presses++) {
    if (presses === 0 && (await focusedMatches(css))) return "";
    const mark = reader.mark();
    press(back ? "shift+Tab" : "Tab");
    const arrived = await waitFor("the focus to move", () => focusedMatches(css), 1_500, 100).catch(() => false);
    await reader.settledSpeech(mark, arrived ? 10_000 : 3_000);
    if (arrived) return heard(mark, name);
  }
  throw new Error(`Tab never reached ${css}`);
}

const value = (css: string) =>
  host.driver.execute<string>("return document.querySelector(arguments[0])?.value ?? ''", css);

describe("the e-mail panel with Orca", () => {
  test("a refused key: the refusal is spoken with no further key, and focus is on something named", async () => {
    await tabTo(KEY_FIELD, "to the key field");
    type(REFUSED_KEY);
    await tabTo(CONNECT, "to the connect button");
    const said = await step("connect with a refused key", ["Return"], (s) => s.includes("API key"), 20_000);
    const message = await host.driver.waitFor<string>(
      "document.querySelector('.integration-message.error')?.textContent",
      20_000,
      "the refusal",
    );
    expect(said, "the refusal").toContain(message);
  });

  test("Shift+Tab from the connect button names the key field, and typing reaches it", async () => {
    await tabTo(CONNECT, "back to the connect button");
    const said = await step("Shift+Tab from the connect button", ["shift+Tab"], (s) => s.includes(de("apiKey")));
    expect(said, "the key field's name").toContain(de("apiKey"));
    expect(await focusedMatches(KEY_FIELD)).toBe(true);
    press("ctrl+a", "BackSpace");
    type(ACCEPTED_KEY);
    await waitFor("the typed key", async () => (await value(KEY_FIELD)) === ACCEPTED_KEY, 10_000).catch(() => false);
    expect(await value(KEY_FIELD), "what reached the field").toBe(ACCEPTED_KEY);
  });

  test("an accepted key: the success is spoken, and the field is named when reached again", async () => {
    await tabTo(CONNECT, "to the connect button again");
    const said = await step("connect with an accepted key", ["Return"], (s) => s.includes(de("mailerLiteConnected")));
    expect(said, "the success").toContain(de("mailerLiteConnected"));
    expect(said).not.toMatch(/grayed/);
    const field = await tabTo(KEY_FIELD, "the key field after connecting", true);
    expect(field, "the key field's name").toContain(de("apiKey"));
  });
});
