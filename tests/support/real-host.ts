// Starts the real host under WebKitWebDriver (automation mode) in a private desktop environment:
// temporary XDG folders, the rirozu:// handler registered to the host, and a scripted default
// browser that records every URL it is asked to open and can sign in on the stand-in's login page.
// The caller provides the X display and the session bus (xvfb-run + dbus-run-session).
import { spawn, execFileSync, type ChildProcess } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, chmodSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { WebDriverSession } from "./webdriver";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

export type BrowserMode = "record" | "approve" | "cancel";

export interface RealHostOptions {
  /** The host executable (a build with test hooks). Default: env RIROZU_HOST. */
  hostExe?: string;
  /** Extra arguments after --automation, e.g. a launch URL. */
  args?: string[];
  /** Reuse the XDG folders of an earlier run (persistence checks). */
  home?: string;
  browserMode?: BrowserMode;
}

export interface RealHost {
  driver: WebDriverSession;
  /** Root of the temporary XDG folders. */
  home: string;
  env: NodeJS.ProcessEnv;
  /** URLs the scripted browser was asked to open, in order. */
  browserLog(): string[];
  setBrowserMode(mode: BrowserMode): void;
  /** Hands a URL to the operating system's route, as a browser's redirect would. */
  gioOpen(url: string): void;
  stop(): Promise<void>;
}

export function xdgEnvironment(home: string): NodeJS.ProcessEnv {
  return {
    ...process.env,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_CACHE_HOME: join(home, "cache"),
    // WebKit must not find a desktop portal or a user's real settings.
    GTK_USE_PORTAL: "0",
    GSK_RENDERER: process.env.GSK_RENDERER ?? "cairo",
    WEBKIT_DISABLE_DMABUF_RENDERER: "1",
  };
}

/** Prepares a private desktop: scripted default browser and the rirozu:// handler. */
export function prepareDesktop(hostExe: string, home = mkdtempSync(join(tmpdir(), "rirozu-host-"))): string {
  const env = xdgEnvironment(home);
  for (const dir of ["data/applications", "config", "cache", "bin"]) mkdirSync(join(home, dir), { recursive: true });
  const browser = join(home, "bin", "fake-browser");
  writeFileSync(
    browser,
    `#!/usr/bin/env bash
# Scripted default browser: records the URL; in "approve"/"cancel" mode it answers the stand-in's
# login form and hands the redirect to the operating system, as a real browser would.
set -u
home=${JSON.stringify(home)}
printf '%s\\n' "$1" >>"$home/browser.log"
mode=$(cat "$home/browser-mode" 2>/dev/null || echo record)
case "$1" in
  http://*/login\\?*|https://*/login\\?*) ;;
  *) exit 0 ;;
esac
[ "$mode" = record ] && exit 0
decision=approve; [ "$mode" = cancel ] && decision=cancel
location=$(curl -s -o /dev/null -w '%{redirect_url}' --data "\${1#*\\?}&decision=$decision" "\${1%%\\?*}")
[ -n "$location" ] && exec gio open "$location"
`,
  );
  chmodSync(browser, 0o755);
  writeFileSync(
    join(home, "data/applications/fake-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=${browser} %u\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;\n`,
  );
  for (const type of ["http", "https", "mailto", "tel"]) {
    execFileSync("xdg-mime", ["default", "fake-browser.desktop", `x-scheme-handler/${type}`], { env });
  }
  execFileSync(join(repoRoot, "scripts/register-scheme"), [hostExe, join(home, "data")], { env });
  return home;
}

export async function startRealHost(options: RealHostOptions = {}): Promise<RealHost> {
  const hostExe = options.hostExe ?? process.env.RIROZU_HOST;
  if (!hostExe || !existsSync(hostExe)) throw new Error(`host executable not found (RIROZU_HOST=${hostExe})`);
  if (!process.env.DISPLAY) throw new Error("no X display: run under xvfb-run");
  if (!process.env.DBUS_SESSION_BUS_ADDRESS) throw new Error("no session bus: run under dbus-run-session");
  const home = options.home ?? prepareDesktop(hostExe);
  const env = xdgEnvironment(home);
  writeFileSync(join(home, "browser-mode"), options.browserMode ?? "record");

  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: "ignore" });
  const endpoint = `http://127.0.0.1:${port}`;
  await waitForDriver(endpoint, driverProcess);
  let driver: WebDriverSession;
  try {
    driver = await WebDriverSession.create(endpoint, {
      "webkitgtk:browserOptions": { binary: hostExe, args: ["--automation", ...(options.args ?? [])] },
    });
  } catch (error) {
    driverProcess.kill();
    throw error;
  }

  return {
    driver,
    home,
    env,
    browserLog: () => {
      const file = join(home, "browser.log");
      return existsSync(file) ? readFileSync(file, "utf8").split("\n").filter(Boolean) : [];
    },
    setBrowserMode: (mode) => writeFileSync(join(home, "browser-mode"), mode),
    gioOpen: (url) => execFileSync("gio", ["open", url], { env, timeout: 10_000 }),
    stop: async () => {
      await driver.close();
      driverProcess.kill();
      await waitForHostGone();
    },
  };
}

/**
 * Waits until no host owns the application's bus name, so that the next host starts as the
 * primary instance instead of handing its start over to one that is still closing.
 */
export async function waitForHostGone(timeoutMs = 10_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const owned = execFileSync("gdbus", [
      "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
      "--method", "org.freedesktop.DBus.NameHasOwner", "com.rirozu.Control",
    ]).toString();
    if (owned.includes("false")) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the host still owns its bus name ${timeoutMs} ms after it was closed`);
}

export function removeDesktop(home: string): void {
  rmSync(home, { recursive: true, force: true });
}

function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => (typeof address === "object" && address ? resolvePort(address.port) : reject(new Error("no port"))));
    });
  });
}

async function waitForDriver(endpoint: string, child: ChildProcess): Promise<void> {
  const deadline = Date.now() + 10_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      const response = await fetch(`${endpoint}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("WebKitWebDriver did not start");
}
