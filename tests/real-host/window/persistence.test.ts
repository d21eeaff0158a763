// What a user stores survives a restart of the real host. Automation sessions get fresh storage,
// so this runs the host as a user would: keyboard input through the X server, pictures of the
// window, and the host's test hook that reads the page's storage once the page has loaded.
import { afterAll, expect, test } from "vitest";
import {
  artifactsDir,
  MAIN_WINDOW_TITLE,
  parkPointer,
  pixelDifference,
  PrivateDesktop,
  pressKeys,
  settledPicture,
  startHost,
  waitFor,
  waitForWindow,
  type HostProcess,
} from "../../support/host-kit";

const LOCALE_KEY = "zavere-zuzezod-uzuroz";
const artifacts = artifactsDir("host-window");
const desktop = PrivateDesktop.create({ schemeHandler: process.env.RIROZU_HOST });

afterAll(() => desktop.remove());

/** Starts the host in the kept desktop; resolves with its window and what its storage held at load. */
async function openWindow(): Promise<{ app: HostProcess; window: string; stored: string }> {
  const app = startHost({
    desktop,
    env: { RIROZU_TEST_LOAD_MARK: "1", RIROZU_TEST_EVAL: `localStorage.getItem(${JSON.stringify(LOCALE_KEY)})` },
  });
  const window = await waitForWindow(MAIN_WINDOW_TITLE, app.pid);
  const stored = await waitFor("the page's storage", () => app.group.stdout.match(/^eval-result (.*)$/m)?.[1], 60_000);
  parkPointer(window);
  return { app, window, stored };
}

/** Closed the way a user closes it, so the engine writes its storage as it would for them. */
async function close({ app, window }: { app: HostProcess; window: string }): Promise<void> {
  pressKeys(window, ["ctrl+w"]);
  expect(await app.group.exitWithin(20_000), "closing the window ends the application").toEqual({
    code: 0,
    signal: null,
  });
  await app.stop();
}

test("the language chosen in one run is stored, and shown again in the next run", async () => {
  const first = await openWindow();
  // The page may store its default language as it starts; nothing else is there in a new desktop.
  expect(["null", '"de"']).toContain(first.stored);
  const german = await settledPicture(first.window, artifacts, "persist-1-german");
  // The page starts on the sign-in button, which follows "DE" and "EN": one step back and press "EN".
  pressKeys(first.window, ["shift+Tab", "space"], 150);
  parkPointer(first.window);
  const english = await settledPicture(first.window, artifacts, "persist-2-english");
  expect(pixelDifference(german, english), "switching the language changes the screen").toBeGreaterThan(2_000);
  await close(first);

  const second = await openWindow();
  expect(second.stored).toBe('"en"');
  const restarted = await settledPicture(second.window, artifacts, "persist-3-restarted");
  await close(second);
  // The focus ring may differ; the texts must not.
  expect(pixelDifference(restarted, english)).toBeLessThan(pixelDifference(restarted, german) / 4);
});
