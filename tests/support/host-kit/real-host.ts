// The real host, started the two ways the tests need: as a user starts it (a plain process whose
// output is read), or in automation mode under WebKitWebDriver. Either way it runs in a private
// desktop and as its own process group, and stopping it waits until every process of it has
// ended and its name has left the session bus. The caller provides the X display and the bus: a sealed
// session (tests/support/sealed-session).
import { existsSync, realpathSync } from "node:fs";
import { PrivateDesktop, type DesktopOptions } from "./desktop";
import { ProcessGroup } from "./process-group";
import { descendants, executableOf } from "./process-tree";
import type { BrowserMode } from "./scripted-browser";
import { waitForBusNameReleased } from "./session-bus";
import { freePort, waitFor } from "./wait";
import { WebDriverSession } from "./webdriver";

export interface HostOptions {
  /** The host executable; default: env RIROZU_HOST. */
  hostExe?: string;
  /** Arguments, e.g. a launch URL (after --automation in automation mode). */
  args?: string[];
  /** Run in this desktop (e.g. one kept across restarts); by default a new one is made and removed on stop. */
  desktop?: PrivateDesktop;
  desktopOptions?: Omit<DesktopOptions, "schemeHandler">;
  /** Register the host as the rirozu:// handler in a new desktop (default true). */
  registerScheme?: boolean;
  /** Extra environment for the host only, e.g. its test hooks. */
  env?: NodeJS.ProcessEnv;
  browserMode?: BrowserMode;
  /** Also append everything the host (and its driver) prints to this file. */
  log?: string;
}

export function hostExecutable(hostExe = process.env.RIROZU_HOST): string {
  if (!hostExe || !existsSync(hostExe)) throw new Error(`host executable not found (RIROZU_HOST=${hostExe})`);
  return hostExe;
}

function checkSession(): void {
  if (!process.env.DISPLAY) throw new Error("no X display: run in tests/support/sealed-session/sealed-session");
  if (!process.env.DBUS_SESSION_BUS_ADDRESS)
    throw new Error("no session bus: run in tests/support/sealed-session/sealed-session");
}

function desktopFor(hostExe: string, options: HostOptions): { desktop: PrivateDesktop; owned: boolean } {
  if (options.desktop) return { desktop: options.desktop, owned: false };
  const schemeHandler = options.registerScheme === false ? undefined : hostExe;
  return { desktop: PrivateDesktop.create({ ...options.desktopOptions, schemeHandler }), owned: true };
}

abstract class RunningHost {
  constructor(
    readonly hostExe: string,
    readonly desktop: PrivateDesktop,
    readonly group: ProcessGroup,
    private readonly ownsDesktop: boolean,
  ) {}

  get env(): NodeJS.ProcessEnv {
    return this.desktop.env;
  }

  /** Starts another instance with `args`, as the desktop would; it hands them to this one. */
  launchAgain(...args: string[]): Promise<void> {
    return this.desktop.launchAgain(this.hostExe, ...args);
  }

  async stop(): Promise<void> {
    try {
      await this.group.stop();
      await waitForBusNameReleased(undefined, undefined, this.env);
    } finally {
      if (this.ownsDesktop) this.desktop.remove();
    }
  }
}

/** The host as a user starts it. */
export class HostProcess extends RunningHost {
  get pid(): number {
    return this.group.pid;
  }
}

export function startHost(options: HostOptions = {}): HostProcess {
  checkSession();
  const hostExe = hostExecutable(options.hostExe);
  const { desktop, owned } = desktopFor(hostExe, options);
  if (options.browserMode) desktop.browser.setMode(options.browserMode);
  const group = ProcessGroup.start(hostExe, options.args ?? [], {
    env: { ...desktop.env, ...options.env },
    log: options.log,
  });
  return new HostProcess(hostExe, desktop, group, owned);
}

/** The host in automation mode, driven through WebKitWebDriver. */
export class AutomatedHost extends RunningHost {
  constructor(
    hostExe: string,
    desktop: PrivateDesktop,
    group: ProcessGroup,
    ownsDesktop: boolean,
    readonly driver: WebDriverSession,
  ) {
    super(hostExe, desktop, group, ownsDesktop);
  }

  /** The host process the driver started. */
  hostPid(): number {
    const exe = realpathSync(this.hostExe);
    const found = descendants(this.group.pid).find((p) => executableOf(p.pid) === exe);
    if (!found) throw new Error("the driver's host process was not found");
    return found.pid;
  }

  override async stop(): Promise<void> {
    await this.driver.close();
    await super.stop();
  }
}

export async function startAutomatedHost(options: HostOptions = {}): Promise<AutomatedHost> {
  checkSession();
  const hostExe = hostExecutable(options.hostExe);
  const { desktop, owned } = desktopFor(hostExe, options);
  if (options.browserMode) desktop.browser.setMode(options.browserMode);
  const port = await freePort();
  // The driver leads the group; the host it starts, and WebKit's helpers, belong to it too.
  const group = ProcessGroup.start("WebKitWebDriver", [`--port=${port}`], {
    env: { ...desktop.env, ...options.env },
    log: options.log,
  });
  const endpoint = `http://127.0.0.1:${port}`;
  try {
    await waitFor(
      "WebKitWebDriver",
      async () => {
        if (group.child.exitCode !== null)
          throw new Error(`WebKitWebDriver exited with ${group.child.exitCode}: ${group.stderr}`);
        return (await fetch(`${endpoint}/status`).catch(() => null))?.ok === true;
      },
      20_000,
      50,
    );
    const driver = await WebDriverSession.create(endpoint, {
      "webkitgtk:browserOptions": { binary: hostExe, args: ["--automation", ...(options.args ?? [])] },
    });
    return new AutomatedHost(hostExe, desktop, group, owned, driver);
  } catch (error) {
    await group.stop();
    if (owned) desktop.remove();
    throw error;
  }
}
