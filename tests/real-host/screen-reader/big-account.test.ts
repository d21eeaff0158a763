// An account of 50,000 projects with Orca and the keyboard alone: the list is one stop that End takes to the
// last project, Enter selects it, and Ctrl+F's filter narrows the list without changing the selection. What
// Orca speaks after each key is read from its debug log; WebDriver only reads where the focus is.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { appendFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { bigAccountName, serveBigAccount } from "../../support/big-account";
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

const COUNT = 50_000;
const LAST = bigAccountName(COUNT - 1);
const artifacts = artifactsDir("host-screen-reader");
const transcript = join(artifacts, "speech-big-account.txt");
const isKeyEcho = (utterance: string) => /^[\w +-]+ $/.test(utterance);

let service: LocalService;
let reader: ScreenReader;
let host: AutomatedHost;

beforeAll(async () => {
  writeFileSync(transcript, "");
  reader = await ScreenReader.start();
  service = await startLocalService({ port: Number(new URL(origin).port), control: true });
  await serveBigAccount(service, COUNT);
}, 120_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
  await reader?.stop(join(artifacts, "orca-debug-big-account.log"));
  reader?.remove();
});

function heard(mark: Mark, step: string): string {
  const spoken = reader.spokenSince(mark).filter((u) => !isKeyEcho(u));
  appendFileSync(transcript, `## ${step}\n${spoken.map((u) => `  "${u}"`).join("\n")}\n`);
  return spoken.join(" | ");
}

/** Presses keys; returns what Orca says once `done` holds for it and Orca has fallen quiet. */
async function step(name: string, keys: string[], done: (speech: string) => boolean, timeoutMs = 20_000) {
  const mark = reader.mark();
  tool("xdotool", ["key", "--clearmodifiers", "--delay", "40", ...keys]);
  await reader
    .waitForSpeech(mark, (spoken) => done(spoken.filter((u) => !isKeyEcho(u)).join(" | ")), name, timeoutMs)
    .catch(() => undefined);
  await reader.settledSpeech(mark, 5_000);
  return heard(mark, name);
}

const focused = () =>
  host.driver.execute<{ name: string | null; position: string | null; count: string | null; filter: boolean }>(
    `const e = document.activeElement;
     return { name: e?.querySelector('strong')?.textContent ?? null, position: e?.getAttribute('aria-posinset') ?? null,
              count: e?.getAttribute('aria-setsize') ?? null, filter: !!e?.matches('.project-filter-input') };`,
  );
const title = () => host.driver.execute<string>("return document.querySelector('.workspace-header h1').textContent");

describe("an account of 50,000 projects, with Orca and the keyboard alone", () => {
  test("the list is one stop: End reaches the last project, spoken with its place, and Enter selects it", async () => {
    host = await startAutomatedHost({ browserMode: "approve" });
    const window = await waitForWindow(MAIN_WINDOW_TITLE);
    await host.driver.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 30_000, "sign-in screen");
    tool("xdotool", ["windowactivate", "--sync", window]);
    await host.driver.click(".sign-in-button");
    await host.driver.waitFor("document.querySelector('.project-nav-item')", 90_000, "the workspace");
    await waitFor("the workspace to take focus", async () => (await title()) === bigAccountName(0), 30_000);

    // Back from the main area to the list: one stop, the selected project's.
    let arrived = "";
    for (let presses = 0; presses < 8 && (await focused()).position === null; presses++) {
      arrived = await step(`Shift+Tab ${presses + 1}`, ["shift+Tab"], (s) => s.length > 0, 5_000);
    }
    expect(await focused()).toEqual({ name: bigAccountName(0), position: "1", count: String(COUNT), filter: false });
    expect(arrived, "the selected project").toContain(bigAccountName(0));
    expect(arrived, "described as the current one").toContain("Aktuelles Projekt");

    const end = await step("End", ["End"], (s) => s.includes(LAST));
    expect(await focused()).toEqual({ name: LAST, position: String(COUNT), count: String(COUNT), filter: false });
    expect(end, "the last project").toContain(LAST);
    expect(end, "its place").toContain("50.000 von 50.000");
    expect(await title(), "moving is not selecting").toBe(bigAccountName(0));

    await step("Enter", ["Return"], () => false, 5_000);
    await waitFor("the last project selected", async () => (await title()) === LAST, 20_000);
    expect(
      await host.driver.execute(
        "return document.querySelector('.project-nav-item[data-active=\"true\"] strong').textContent",
      ),
    ).toBe(LAST);
    expect((await focused()).name, "the focus stays on the list").toBe(LAST);
  }, 300_000);

  test("Ctrl+F: the filter is spoken with the count, narrows the list and leaves the selection alone", async () => {
    const filter = await step("Ctrl+F", ["ctrl+f"], (s) => s.includes("Projekte filtern"));
    expect((await focused()).filter).toBe(true);
    expect(filter, "the filter's name").toContain("Projekte filtern");
    expect(filter, "the number of projects").toMatch(/50\.?000 Projekte/);

    const mark = reader.mark();
    tool("xdotool", ["type", "--delay", "60", "49999"]);
    await waitFor(
      "the list narrowed",
      () => host.driver.execute<boolean>("return document.querySelectorAll('.project-nav-item').length === 1"),
      20_000,
    );
    await reader.settledSpeech(mark, 5_000);
    heard(mark, "typed 49999 in the filter");
    expect(
      await host.driver.execute<string>("return document.querySelector('#project-filter-count').textContent"),
    ).toBe("1 von 50.000 Projekten");

    const match = bigAccountName(49_998);
    const down = await step("Down into the list", ["Down"], (s) => s.includes(match));
    expect(await focused()).toEqual({ name: match, position: "1", count: "1", filter: false });
    expect(down, "the match").toContain(match);
    expect(down, "its place among the matches").toContain("1 von 1");
    expect(await title(), "the selection is unchanged").toBe(LAST);
  }, 120_000);
});
