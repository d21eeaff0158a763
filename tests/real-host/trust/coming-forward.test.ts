// Under a window manager (openbox): after another application's window has taken focus, each second launch with
// a rirozu:// URL brings our window forward, presented with the request's startup-notification time if it has one;
// a launch with anything else leaves the focus where it is.
import { afterAll, beforeAll, expect, test } from "vitest";
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  openInApplication,
  MAIN_WINDOW_TITLE,
  sleep,
  startHost,
  tool,
  waitFor,
  waitForWindow,
  type HostProcess,
} from "../../support/host-kit";

const OTHER_TITLE = "Another Application";
const otherWindowScript = join(dirname(fileURLToPath(import.meta.url)), "other-window.py");
let windowManager: ChildProcess;
let other: ChildProcess;
let host: HostProcess;

const activeWindow = () => Number(tool("xprop", ["-root", "_NET_ACTIVE_WINDOW"]).match(/# (0x[0-9a-f]+)/)?.[1] ?? 0);

/** The X server time of the window's latest user input (on the window, or on the helper window it names). */
function userTime(window: number): number {
  const holder = tool("xprop", ["-id", String(window), "_NET_WM_USER_TIME_WINDOW"]).match(/# (0x[0-9a-f]+)/)?.[1];
  const times = [String(window), ...(holder ? [holder] : [])].map((id) =>
    Number(tool("xprop", ["-id", id, "_NET_WM_USER_TIME"]).match(/= (\d+)/)?.[1] ?? 0),
  );
  return Math.max(...times);
}

beforeAll(async () => {
  windowManager = spawn("openbox", ["--sm-disable"], { stdio: "ignore" });
  await waitFor("openbox", () =>
    /_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(tool("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"])),
  );
  host = startHost();
  await waitFor(
    "our window to be active",
    async () => activeWindow() === Number(await waitForWindow(MAIN_WINDOW_TITLE, host.pid)),
    60_000,
  );
});

afterAll(async () => {
  other?.kill();
  await host?.stop();
  windowManager?.kill();
});

/** The user works in the other window: a real click there. */
async function workIn(theirs: number): Promise<void> {
  tool("xdotool", [
    "windowactivate",
    "--sync",
    String(theirs),
    "mousemove",
    "--window",
    String(theirs),
    "50",
    "50",
    "click",
    "1",
  ]);
  await waitFor("the other window to be active", () => activeWindow() === theirs && userTime(theirs) > 0);
}

test("every second launch with a rirozu URL makes our window the active one again", async () => {
  const ours = Number(await waitForWindow(MAIN_WINDOW_TITLE, host.pid));
  other = spawn("/usr/bin/python3", [otherWindowScript, OTHER_TITLE], { env: host.env, stdio: "ignore" });
  const theirs = Number(await waitForWindow(OTHER_TITLE));
  // A launcher passes the time of the user's action in DESKTOP_STARTUP_ID (GApplication forwards it); a plain
  // `gio open` passes none.
  for (const token of [true, false, true]) {
    await workIn(theirs);
    const env = token
      ? { ...host.env, DESKTOP_STARTUP_ID: `test-launcher-${process.pid}_TIME${userTime(theirs)}` }
      : host.env;
    await new Promise<void>((done, fail) => {
      const child = spawn(host.hostExe, [`rirozu://auth/callback?code=c&state=${token}`], { env, stdio: "ignore" });
      child.once("error", fail);
      child.once("exit", (code) => (code === 0 ? done() : fail(new Error(`second launch exited ${code}`))));
    });
    await waitFor(`our window to become active (token: ${token})`, () => activeWindow() === ours, 15_000);
  }
});

test("a launch with another scheme or a file is refused, and an open request for one raises nothing", async () => {
  const theirs = Number(await waitForWindow(OTHER_TITLE));
  await workIn(theirs);
  const env = { ...host.env, DESKTOP_STARTUP_ID: `test-launcher-${process.pid}_TIME${userTime(theirs)}` };
  for (const argument of ["https://example.com/", "/etc/passwd"]) {
    const launch = spawnSync(host.hostExe, [argument], { env, encoding: "utf8", timeout: 20_000 });
    expect(launch.status, argument).toBe(2);
  }
  // The same request made straight to the running application, past the launcher.
  openInApplication(
    ["https://example.com/", "file:///etc/passwd"],
    env,
    `{'desktop-startup-id': <'${env.DESKTOP_STARTUP_ID}'>}`,
  );
  await sleep(1_500);
  expect(activeWindow()).toBe(theirs);
});
