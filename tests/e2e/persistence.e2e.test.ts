// The chosen language survives a restart of the real host. Automation sessions get fresh storage,
// so this runs the host as a user would: keyboard input through the X server, pictures of the window.
import { afterAll, expect, test } from "vitest";
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { prepareDesktop, removeDesktop, xdgEnvironment } from "../support/real-host";

const artifacts =
  process.env.RIROZU_TEST_ARTIFACTS ?? join(dirname(fileURLToPath(import.meta.url)), "../../test-artifacts/e2e");
const hostExe = process.env.RIROZU_HOST ?? "";
const home = prepareDesktop(hostExe);
const env = xdgEnvironment(home);

afterAll(() => removeDesktop(home));

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const x = (...args: string[]) => execFileSync("xdotool", args, { env, encoding: "utf8", timeout: 20_000 }).trim();

async function openWindow(): Promise<{ app: ChildProcess; window: string }> {
  const app = spawn(hostExe, [], { env, stdio: "ignore" });
  const window = x("search", "--sync", "--onlyvisible", "--name", "^Rirozu Control$").split("\n")[0];
  return { app, window };
}

/** Captures the window once the page has been drawn and its picture has stopped changing. */
async function settledPicture(window: string, name: string): Promise<string> {
  const file = join(artifacts, `${name}.png`);
  let previous = "";
  for (let attempt = 0; attempt < 40; attempt++) {
    await sleep(500);
    execFileSync("import", ["-window", window, file], { env });
    const [signature, spread] = execFileSync("identify", ["-format", "%# %[fx:standard_deviation]", file], {
      encoding: "utf8",
    }).split(" ");
    // An empty window (the page not drawn yet) is one flat colour.
    if (signature === previous && Number(spread) > 0.02) return file;
    previous = signature;
  }
  throw new Error(`the window did not settle for ${name}`);
}

/** Number of pixels that differ noticeably between two pictures. */
function difference(a: string, b: string): number {
  try {
    return Number(execFileSync("compare", ["-metric", "AE", "-fuzz", "5%", a, b, "null:"], { encoding: "utf8", stdio: "pipe" }));
  } catch (error) {
    // compare exits with 1 when the pictures differ and prints the metric on stderr.
    return Number(String((error as { stderr: Buffer }).stderr).trim().split(" ")[0]);
  }
}

async function close(app: ChildProcess, window: string): Promise<void> {
  const ended = new Promise((r) => app.once("exit", r));
  x("windowfocus", "--sync", window);
  x("key", "ctrl+w");
  await Promise.race([ended, sleep(15_000)]);
  expect(app.exitCode, "closing the window ends the application").toBe(0);
}

test("the language chosen in one run is still there in the next run", async () => {
  mkdirSync(artifacts, { recursive: true });
  const first = await openWindow();
  x("mousemove", "--window", first.window, "5", "5");
  const german = await settledPicture(first.window, "persist-1-german");
  // The web view has the focus from the start; the page's first controls are "DE" and "EN": press "EN".
  x("windowfocus", "--sync", first.window);
  x("key", "--window", first.window, "--delay", "150", "Tab", "Tab", "space");
  x("mousemove", "--window", first.window, "5", "5");
  const english = await settledPicture(first.window, "persist-2-english");
  expect(difference(german, english), "switching the language changes the screen").toBeGreaterThan(2_000);
  await close(first.app, first.window);

  const second = await openWindow();
  x("mousemove", "--window", second.window, "5", "5");
  const restarted = await settledPicture(second.window, "persist-3-restarted");
  await close(second.app, second.window);
  // The focus ring may differ; the texts must not.
  expect(difference(restarted, english)).toBeLessThan(difference(restarted, german) / 4);
});
