// A private desktop for one test: temporary HOME and XDG folders, the scripted default browser,
// and the rirozu:// handler registered to a host executable by the project's own script.
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { SealedBus } from "./sealed-bus";
import { ScriptedBrowser } from "./scripted-browser";

export const REPO_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");

export interface DesktopOptions {
  /** Registers this executable as the handler of rirozu:// (scripts/register-scheme). */
  schemeHandler?: string;
  /**
   * GTK renderer for programs started here: default the caller's GSK_RENDERER or else "cairo" (no
   * GPU under Xvfb); null leaves GTK to choose, for measurements of its own default.
   */
  gskRenderer?: string | null;
  /** More of the desktop's environment, e.g. XDG_CURRENT_DESKTOP; the desktop's own bus starts services with it. */
  env?: NodeJS.ProcessEnv;
  /**
   * A session bus of this desktop's own that activates these services of the machine's (as session-bus-config
   * takes them: "portal", "dconf", "dunst" …) with this desktop's folders; by default the test session's bus.
   */
  busServices?: string[];
}

/** Variables of a desktop session that a private desktop sets itself or leaves out. */
const isSessionVariable = (name: string) => name.startsWith("XDG_") || name === "WAYLAND_DISPLAY";

export class PrivateDesktop {
  readonly env: NodeJS.ProcessEnv;
  readonly browser: ScriptedBrowser;
  private readonly bus?: SealedBus;

  private constructor(
    readonly root: string,
    options: DesktopOptions,
  ) {
    const env: NodeJS.ProcessEnv = {
      ...Object.fromEntries(Object.entries(process.env).filter(([name]) => !isSessionVariable(name))),
      HOME: join(root, "home"),
      XDG_DATA_HOME: join(root, "data"),
      XDG_CONFIG_HOME: join(root, "config"),
      XDG_CACHE_HOME: join(root, "cache"),
      XDG_STATE_HOME: join(root, "state"),
      XDG_RUNTIME_DIR: join(root, "runtime"),
      // WebKit must not find a desktop portal or a user's real settings.
      GTK_USE_PORTAL: "0",
      WEBKIT_DISABLE_DMABUF_RENDERER: "1",
      ...options.env,
    };
    const renderer = options.gskRenderer === undefined ? (process.env.GSK_RENDERER ?? "cairo") : options.gskRenderer;
    if (renderer === null) delete env.GSK_RENDERER;
    else env.GSK_RENDERER = renderer;
    this.env = env;
    for (const dir of ["home", "data", "config", "cache", "state"]) mkdirSync(join(root, dir), { recursive: true });
    mkdirSync(join(root, "runtime"), { recursive: true, mode: 0o700 });
    if (options.busServices) {
      this.bus = SealedBus.start(join(root, "bus"), options.busServices, env);
      env.DBUS_SESSION_BUS_ADDRESS = this.bus.address;
    }
    this.browser = ScriptedBrowser.install(join(root, "browser"), env.XDG_DATA_HOME!, env.XDG_CONFIG_HOME!);
    if (options.schemeHandler) {
      execFileSync(join(REPO_ROOT, "scripts/register-scheme"), [options.schemeHandler, env.XDG_DATA_HOME!], { env });
    }
  }

  static create(options: DesktopOptions = {}): PrivateDesktop {
    return new PrivateDesktop(mkdtempSync(join(tmpdir(), "rirozu-desktop-")), options);
  }

  /** One of the XDG folders: "data", "config", "cache", "state" or "runtime". */
  dir(name: "data" | "config" | "cache" | "state" | "runtime"): string {
    return join(this.root, name);
  }

  /** Hands a URL to the operating system's route, as a browser's redirect would. */
  gioOpen(url: string, extraEnv: NodeJS.ProcessEnv = {}): void {
    execFileSync("gio", ["open", url], { env: { ...this.env, ...extraEnv }, stdio: "ignore", timeout: 10_000 });
  }

  /** Starts another instance of `hostExe` with `args`, as the desktop would; it must hand them over and exit 0. */
  launchAgain(hostExe: string, ...args: string[]): Promise<void> {
    return new Promise((done, fail) => {
      const child = spawn(hostExe, args, { env: this.env, stdio: ["ignore", "ignore", "pipe"] });
      let errors = "";
      child.stderr.on("data", (chunk) => (errors += chunk));
      child.once("error", fail);
      child.once("exit", (code) => (code === 0 ? done() : fail(new Error(`second launch exited ${code}: ${errors}`))));
    });
  }

  remove(): void {
    this.bus?.stop();
    rmSync(this.root, { recursive: true, force: true });
  }
}
