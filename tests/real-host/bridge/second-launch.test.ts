// The launcher in front of the window shell: a launch whose arguments are all rirozu: URLs hands them to the
// running instance without mapping GTK or WebKit (once, even when the instance is slow to answer); a launch with
// any other argument but an option is refused; every other launch, and a launch with no instance yet, runs the
// shell, which is loaded by its full path and only when it comes from the same build; a shell that cannot be loaded
// is a start-up failure.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { execFileSync, spawn, spawnSync, type ChildProcess } from "node:child_process";
import {
  copyFileSync,
  mkdtempSync,
  openSync,
  readFileSync,
  readSync,
  closeSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import {
  openInApplication,
  MAIN_WINDOW_TITLE,
  sleep,
  startAutomatedHost,
  startHost,
  waitFor,
  waitForBusNameReleased,
  waitForStandIn,
  waitForWindow,
  type AutomatedHost,
  type HostProcess,
} from "../../support/host-kit";
import { call, pageReady, QUIET_MS } from "./bridge-call";

/**
 * A launch that loads the window shell and ends at once: the test build's injected fault stops it right after the
 * shell has started, with the start-up failure status.
 */
const shellOnly = { ...process.env, RIROZU_TEST_FAULT: "host-config" };
const INJECTED_FAULT = /^error: creating the compiled-in application context failed: injected fault\n$/;

/** The libraries of the window shell and its toolkit: a forwarding launch maps none of them. */
const SHELL_LIBRARIES = /\/(librirozu-shell|libgtk-3|libgdk-3|libwebkit2gtk|libjavascriptcoregtk)[^/]*$/;

interface Launch {
  status: number | null;
  stdout: string;
  stderr: string;
  /** Every library the dynamic loader initialised in the process. */
  libraries: string[];
  /** Every file the dynamic loader tried, in order. */
  tried: string[];
}

/**
 * Runs the host once more through `sh`, as `exec "$0" <words>`, so that an argument can hold a byte that is not
 * UTF-8 (made by printf; Node passes arguments as UTF-8). The loader reports its libraries into a file of their own.
 */
function launch(hostExe: string, env: NodeJS.ProcessEnv, words: string, cwd?: string, timeout = 30_000): Launch {
  const trace = mkdtempSync(join(tmpdir(), "rirozu-loader-"));
  try {
    const result = spawnSync("sh", ["-c", `exec "$0" ${words}`, hostExe], {
      env: { ...env, LD_DEBUG: "libs", LD_DEBUG_OUTPUT: join(trace, "libs") },
      cwd,
      encoding: "utf8",
      timeout,
    });
    const log = readdirSync(trace)
      .map((name) => readFileSync(join(trace, name), "utf8"))
      .join("");
    const libraries = [...log.matchAll(/calling init: (\S+)/g)].map((m) => m[1]);
    const tried = [...log.matchAll(/trying file=(\S*)/g)].map((m) => m[1]);
    return { status: result.status, stdout: result.stdout, stderr: result.stderr, libraries, tried };
  } finally {
    rmSync(trace, { recursive: true, force: true });
  }
}

describe("with an instance running", () => {
  let host: AutomatedHost;
  const heard = () => host.driver.execute<string[][]>("return __heard.map((e) => e.payload)");

  beforeAll(async () => {
    host = await startAutomatedHost({ registerScheme: false });
    await pageReady(host.driver);
    await host.driver.run(`
      window.__heard = [];
      await hostBridge.call('listen', { event: 'url-opened', target: { kind: 'Any' },
        handler: hostBridge.addCallback((e) => __heard.push(e)) });`);
  });

  afterAll(async () => {
    await host?.stop();
  });

  test("a launch with URLs only hands them over in one delivery, maps no GTK or WebKit, and exits 0", async () => {
    await host.driver.execute("__heard.length = 0");
    const second = launch(
      host.hostExe,
      host.env,
      `'rirozu://auth/callback?code=fast&state=s1' "$(printf 'rirozu://auth/callback?code=\\213%%8b\u00e4&state=s2')"`,
    );
    expect(second.status, second.stderr).toBe(0);
    expect(second.stderr, "the launching process reports nothing").toBe("");
    expect(
      second.libraries.some((path) => /\/libgio-2\.0\.so/.test(path)),
      "the loader trace was read",
    ).toBe(true);
    expect(second.libraries.filter((path) => SHELL_LIBRARIES.test(path))).toEqual([]);
    await waitFor("url-opened", async () => (await heard()).length > 0);
    await sleep(QUIET_MS);
    expect(await heard()).toEqual([
      ["rirozu://auth/callback?code=fast&state=s1", "rirozu://auth/callback?code=%8B%8b\u00e4&state=s2"],
    ]);
  });

  test("the hand-over carries what GtkApplication's own sends: the texts, no hint, the folder and the startup id", async () => {
    const monitor = spawn("dbus-monitor", ["--session", "type='method_call',interface='org.gtk.Application'"], {
      env: host.env,
      stdio: ["ignore", "pipe", "ignore"],
    });
    let seen = "";
    monitor.stdout.on("data", (chunk) => (seen += chunk));
    try {
      // The monitor is in place once it has seen a call of its own kind.
      await waitFor("dbus-monitor", () => {
        spawnSync("gdbus", [
          "call",
          "--session",
          "--dest",
          "org.freedesktop.DBus",
          "--object-path",
          "/",
          "--method",
          "org.gtk.Application.Activate",
          "{}",
        ]);
        return seen.includes("member=Activate");
      });
      const folder = mkdtempSync(join(tmpdir(), "rirozu-cwd-"));
      try {
        const env = { ...host.env, DESKTOP_STARTUP_ID: "launcher-7_TIME4242" };
        const second = launch(host.hostExe, env, "'rirozu://auth/callback?code=monitored&state=s'", folder);
        expect(second.status, second.stderr).toBe(0);
        // Its two arrays (the URIs, the platform data) close at the message's own indentation.
        await waitFor("the Open call", () => /member=Open(?:[\s\S]*?\n {3}\]\n){2}/.test(seen));
        const open = seen.slice(seen.search(/^method call .*member=Open$/m));
        expect(open).toMatch(
          /^method call .* destination=com\.rirozu\.Control .*path=\/com\/rirozu\/Control; interface=org\.gtk\.Application; member=Open\n/,
        );
        expect(open.replace(/\s+/g, " ")).toContain(
          `array [ string "rirozu://auth/callback?code=monitored&state=s" ] string "" array [ ` +
            `dict entry( string "cwd" variant array of bytes "${folder}" + \\0 ) ` +
            `dict entry( string "desktop-startup-id" variant string "launcher-7_TIME4242" ) ]`,
        );
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    } finally {
      monitor.kill();
    }
  });

  test("a launch with another scheme, a file or too much is refused with status 2, and nothing reaches the page", async () => {
    await host.driver.execute("__heard.length = 0");
    const before = await call(host.driver, "launch_urls");
    const many = Array.from({ length: 17 }, (_, i) => `'rirozu://auth/callback?code=${i}&state=s'`).join(" ");
    for (const words of [
      "'https://example.com/x'",
      "'file:///etc/passwd'",
      "/etc/passwd",
      "menu.pdf",
      "'rirozu://auth/callback?code=a&state=s' 'https://example.com/'",
      `'rirozu://auth/callback?code=${"a".repeat(8192)}'`,
      many,
      // Options other than the help and the version, and anything after "--" that is no rirozu: URL.
      "-- -x",
      "-- --help",
      "'rirozu://auth/callback?code=a&state=s' -- /etc/passwd",
      "--gapplication-service",
      "--display=:0 'rirozu://auth/callback?code=a&state=s'",
      "-h",
    ]) {
      const refused = launch(host.hostExe, host.env, words);
      expect(refused.status, words.slice(0, 80)).toBe(2);
      expect(refused.stderr).toMatch(/^rirozu-control: [^\n]*; only rirozu: URLs can be opened\n$/);
      expect(refused.libraries.filter((path) => SHELL_LIBRARIES.test(path))).toEqual([]);
    }
    // Sixteen of up to 8 KiB each are one launch.
    const most = Array.from({ length: 16 }, (_, i) => `'rirozu://auth/callback?code=${i}${"a".repeat(8150)}'`).join(
      " ",
    );
    const accepted = launch(host.hostExe, host.env, most);
    expect(accepted.status, accepted.stderr).toBe(0);
    await waitFor("url-opened", async () => (await heard()).length > 0);
    const [payload] = await heard();
    expect(payload).toHaveLength(16);
    await host.driver.execute("__heard.length = 0");
    const latest = await call(host.driver, "launch_urls");
    // The same request made straight to the running application, past the launcher, is dropped there.
    openInApplication(["https://example.com/", "file:///etc/passwd"], host.env);
    await sleep(QUIET_MS);
    expect(await heard()).toEqual([]);
    expect(latest).not.toEqual(before);
    expect(await call(host.driver, "launch_urls")).toEqual(latest);
  });

  // Straight over the bus, past the launcher: too many URLs, or one too long, is refused on GDBus's thread as it
  // arrives, before the main thread builds a file object for any of them.
  test.each([
    { what: "300,000 URLs", count: 300_000, long: -1, refusal: "a launch takes at most 16 URLs" },
    { what: "one URL of 60 MB", count: 1, long: 0, refusal: "URL 1 is longer than a launch's 8192 bytes" },
    { what: "a third URL of 8193 bytes", count: 3, long: 2, refusal: "URL 3 is longer than a launch's 8192 bytes" },
  ])("an Open request of $what straight over the bus is refused as it arrives", async ({ count, long, refusal }) => {
    await host.driver.execute("__heard.length = 0");
    const latest = await call(host.driver, "launch_urls");
    const asked = spawnSync(
      "/usr/bin/python3",
      [
        "-c",
        `import sys, time
from gi.repository import Gio, GLib
count, long = int(sys.argv[1]), int(sys.argv[2])
urls = ["rirozu://auth/callback?code=%d&state=s" % i for i in range(count)]
if long >= 0:
    urls[long] = "rirozu://auth/callback?code=" + "a" * ((60 << 20) if count == 1 else 8193 - 28)
uris = GLib.Variant("(assa{sv})", (urls, "", {}))
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
start = time.monotonic()
try:
    bus.call_sync("com.rirozu.Control", "/com/rirozu/Control", "org.gtk.Application", "Open", uris, None, 0, 60000)
    print("answered")
except GLib.Error as error:
    print(error.message)
print("ms %d" % ((time.monotonic() - start) * 1000))`,
        String(count),
        String(long),
      ],
      { env: host.env, encoding: "utf8", timeout: 90_000 },
    );
    expect(asked.stdout, asked.stderr).toContain(`LimitsExceeded: ${refusal}\n`);
    console.log(`an Open request of ${count} URLs was refused after ${asked.stdout.match(/^ms (\d+)$/m)?.[1]} ms`);
    // The window still answers, and the request left no trace in it.
    expect(await call(host.driver, "launch_urls")).toEqual(latest);
    await sleep(QUIET_MS);
    expect(await heard()).toEqual([]);
  });
});

/** The environment of a terminal with no display and no session bus, and with no language set but `language`. */
function terminal(language: NodeJS.ProcessEnv): NodeJS.ProcessEnv {
  const env = { ...process.env };
  for (const name of [
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "DBUS_SESSION_BUS_ADDRESS",
    "LANGUAGE",
    "LC_ALL",
    "LC_MESSAGES",
    "LANG",
  ])
    delete env[name];
  return { ...env, ...language };
}

const ENGLISH_HELP = `Usage:
  rirozu-control [--help | --version] [URL…]

Opens the Rirozu Control window. Each rirozu: URL given is handed
to it (at most 16 per launch, each at most 8192 bytes); any other argument
is refused.

Options:
  --help     Show this help and exit
  --version  Show the program's version and exit
`;

const GERMAN_HELP = `Aufruf:
  rirozu-control [--help | --version] [URL…]

Öffnet das Fenster von Rirozu Control und übergibt ihm jede angegebene
rirozu:-URL (höchstens 16 je Aufruf, jede höchstens 8192 Bytes); jedes andere
Argument wird abgelehnt.

Optionen:
  --help     Diese Hilfe anzeigen und beenden
  --version  Die Version des Programms anzeigen und beenden
`;

describe("on a terminal, with no display and no session bus", () => {
  test.each([
    { language: {}, help: ENGLISH_HELP },
    { language: { LANGUAGE: "en", LANG: "de_DE.UTF-8" }, help: ENGLISH_HELP },
    { language: { LANGUAGE: "de" }, help: GERMAN_HELP },
    { language: { LC_MESSAGES: "de_DE.UTF-8", LANG: "en_US.UTF-8" }, help: GERMAN_HELP },
    { language: { LANG: "de_AT.UTF-8" }, help: GERMAN_HELP },
    { language: { LC_ALL: "C", LANGUAGE: "de:en" }, help: GERMAN_HELP },
    { language: { LANG: "fr_FR.UTF-8" }, help: ENGLISH_HELP },
  ])(
    "--help with $language is answered by the launcher alone, in that language, with status 0",
    ({ language, help }) => {
      const asked = launch(process.env.RIROZU_HOST!, terminal(language), "--help");
      expect(asked.stderr).toBe("");
      expect(asked.status).toBe(0);
      expect(asked.stdout).toBe(help);
      expect(asked.libraries.filter((path) => SHELL_LIBRARIES.test(path))).toEqual([]);
    },
  );

  test("every option the help lists is one the launcher takes, and --version prints the version", () => {
    const listed = [...ENGLISH_HELP.matchAll(/^ {2}(--[\w-]+)/gm)].map((m) => m[1]);
    expect(listed).toEqual(["--help", "--version"]);
    for (const option of listed) {
      const asked = launch(process.env.RIROZU_HOST!, terminal({}), option);
      expect(asked.status, `${option}: ${asked.stderr}`).toBe(0);
      expect(asked.libraries.filter((path) => SHELL_LIBRARIES.test(path))).toEqual([]);
    }
    const version = launch(process.env.RIROZU_HOST!, terminal({ LANGUAGE: "de" }), "--version");
    expect(version.stdout).toBe("Rirozu Control 0.1.4\n");
    expect(version.stderr).toBe("");
    // What GApplication and GTK would have offered on top is refused, as before.
    for (const option of ["--help-all", "--help-gapplication", "--help-gtk"])
      expect(launch(process.env.RIROZU_HOST!, terminal({}), option).status, option).toBe(2);
  });
});

describe("with an instance that does not answer", () => {
  let instance: ChildProcess | undefined;

  afterAll(async () => {
    instance?.kill();
    await waitForBusNameReleased();
  });

  test("an overdue hand-over stays queued with it: the launch exits 0 and starts no application of its own", async () => {
    instance = spawn("/usr/bin/python3", [join(dirname(fileURLToPath(import.meta.url)), "silent-instance.py")], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    let said = "";
    instance.stdout!.on("data", (chunk) => (said += chunk));
    await waitForStandIn("the silent instance", instance, () => said.includes("ready\n"));
    // GDBus gives up waiting for the answer after 25 s.
    const second = launch(
      process.env.RIROZU_HOST!,
      process.env,
      "'rirozu://auth/callback?code=late&state=s'",
      undefined,
      90_000,
    );
    expect(second.status, second.stderr).toBe(0);
    expect(second.libraries.filter((path) => SHELL_LIBRARIES.test(path))).toEqual([]);
    await sleep(QUIET_MS);
    expect(said.match(/^open .*$/gm)).toEqual(["open rirozu://auth/callback?code=late&state=s"]);
  });
});

describe("with no instance running", () => {
  let host: HostProcess | undefined;

  afterAll(async () => {
    await host?.stop();
  });

  test("a launch with a URL only becomes the application: the shell loads, the window shows and opens the URL", async () => {
    host = startHost({ args: ["rirozu://auth/callback?code=first&state=s0"], env: { RIROZU_TEST_LOAD_MARK: "1" } });
    await host.group.waitForOutput("load-finished", 90_000);
    await waitForWindow(MAIN_WINDOW_TITLE, host.pid);
    const phases = [...host.group.stdout.matchAll(/^phase (\S+) /gm)].map((m) => m[1]);
    const order = ["main", "shell-loaded", "registered", "open-received", "load-finished"].map((name) =>
      phases.indexOf(name),
    );
    expect(
      order.every((at) => at >= 0),
      phases.join(" "),
    ).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    expect(phases).not.toContain("forwarded");
  });

  test("installed under a prefix, the executable finds its shell in its private folder", () => {
    const build = process.env.RIROZU_BUILD_DIR;
    expect(build, "RIROZU_BUILD_DIR names the build tree").toBeTruthy();
    const prefix = mkdtempSync(join(tmpdir(), "rirozu-prefix-"));
    try {
      execFileSync("cmake", ["--install", build!, "--prefix", prefix, "--component", "desktop"], { stdio: "ignore" });
      const installed = join(prefix, "bin/rirozu-control");
      const help = launch(installed, terminal({ LANGUAGE: "de" }), "--help");
      expect(help.stdout, "the installed catalogue is found").toBe(GERMAN_HELP);
      const loaded = launch(installed, shellOnly, "");
      expect(loaded.stderr).toMatch(INJECTED_FAULT);
      const shell = loaded.libraries.filter((path) => path.endsWith("/librirozu-shell.so"));
      expect(shell).toHaveLength(1);
      expect(resolve(shell[0]).startsWith(`${prefix}/lib/`), shell[0]).toBe(true);
    } finally {
      rmSync(prefix, { recursive: true, force: true });
    }
  });

  test("a launcher whose shell library cannot be found fails at start-up with status 101 and says why", () => {
    const alone = mkdtempSync(join(tmpdir(), "rirozu-alone-"));
    try {
      const copy = join(alone, "rirozu-control");
      copyFileSync(process.env.RIROZU_HOST!, copy);
      const result = spawnSync(copy, [], { encoding: "utf8", timeout: 30_000 });
      expect(result.status).toBe(101);
      expect(result.stderr).toMatch(
        /^error while running Rirozu Control: the window shell \/\S+\/librirozu-shell\.so could not be loaded: .*No such file/,
      );
    } finally {
      rmSync(alone, { recursive: true, force: true });
    }
  });
});

/** The entries of the ELF file's run path (RUNPATH or RPATH), or none. */
function runPath(file: string): string[] | null {
  const dynamic = spawnSync("readelf", ["-d", "-W", file], { encoding: "utf8" }).stdout;
  const found = dynamic.match(/\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]/);
  return found ? found[1].split(":") : null;
}

function isElf(file: string): boolean {
  const fd = openSync(file, "r");
  try {
    const magic = Buffer.alloc(4);
    return readSync(fd, magic, 0, 4, 0) === 4 && magic.toString("latin1") === "\x7fELF";
  } finally {
    closeSync(fd);
  }
}

/** Every ELF file under `root` that can be run or loaded: executables and shared libraries. */
function builtElfFiles(root: string): string[] {
  return (readdirSync(root, { recursive: true }) as string[])
    .map((path) => join(root, path))
    .filter((path) => {
      const info = statSync(path, { throwIfNoEntry: false });
      return info?.isFile() && (info.mode & 0o111 || path.endsWith(".so")) && isElf(path);
    });
}

describe("loading the shell", () => {
  const build = process.env.RIROZU_BUILD_DIR!;

  test("no executable or library built here, nor the installed one, has an empty or relative run path entry", () => {
    const files = builtElfFiles(build);
    expect(files.map((path) => path.slice(build.length))).toEqual(
      expect.arrayContaining(["/host/rirozu-control", "/host/librirozu-shell.so"]),
    );
    const prefix = mkdtempSync(join(tmpdir(), "rirozu-prefix-"));
    try {
      execFileSync("cmake", ["--install", build, "--prefix", prefix, "--component", "desktop"], { stdio: "ignore" });
      const installed = builtElfFiles(prefix);
      expect(installed.length).toBeGreaterThanOrEqual(2);
      const unsafe = [...files, ...installed].flatMap((file) =>
        (runPath(file) ?? [])
          .filter((entry) => !entry.startsWith("/") && !entry.startsWith("$ORIGIN"))
          .map((entry) => `${file}: '${entry}'`),
      );
      expect(unsafe).toEqual([]);
    } finally {
      rmSync(prefix, { recursive: true, force: true });
    }
  });

  test("run from a folder of decoy libraries, the loader tries no relative path and loads none of them", () => {
    const decoys = mkdtempSync(join(tmpdir(), "rirozu-decoys-"));
    try {
      for (const name of [
        "libgio-2.0.so.0",
        "libglib-2.0.so.0",
        "libgobject-2.0.so.0",
        "librirozu-shell.so",
        "libgtk-3.so.0",
      ])
        writeFileSync(join(decoys, name), "not a library\n");
      const help = launch(process.env.RIROZU_HOST!, shellOnly, "", decoys);
      expect(help.stderr).toMatch(INJECTED_FAULT);
      expect(help.tried.length, "the loader trace was read").toBeGreaterThan(0);
      expect(help.tried.filter((path) => !path.startsWith("/") || path.startsWith(decoys))).toEqual([]);
      expect(help.libraries.filter((path) => path.startsWith(decoys))).toEqual([]);
      expect(help.libraries.filter((path) => path.endsWith("/librirozu-shell.so"))).toEqual([
        join(dirname(process.env.RIROZU_HOST!), "librirozu-shell.so"),
      ]);
    } finally {
      rmSync(decoys, { recursive: true, force: true });
    }
  });

  test("a shell library from another build is refused before anything of it runs the application: status 101", () => {
    const folder = mkdtempSync(join(tmpdir(), "rirozu-mixed-"));
    try {
      const exe = join(folder, "rirozu-control");
      const shell = join(folder, "librirozu-shell.so");
      copyFileSync(process.env.RIROZU_HOST!, exe);
      copyFileSync(join(dirname(process.env.RIROZU_HOST!), "librirozu-shell.so"), shell);
      const same = spawnSync(exe, [], { env: shellOnly, encoding: "utf8", timeout: 30_000 });
      expect(same.stderr).toMatch(INJECTED_FAULT);
      // Another build: the same library with another build id.
      const bytes = readFileSync(shell);
      const text = bytes.toString("latin1");
      const id = text.match(/rirozu-build:([0-9a-f]{64})/);
      expect(id, "the shell carries a build id").toBeTruthy();
      const other = [...id![1]].reverse().join("") === id![1] ? "0".repeat(64) : [...id![1]].reverse().join("");
      writeFileSync(shell, Buffer.from(text.split(id![0]).join(`rirozu-build:${other}`), "latin1"));
      const mixed = spawnSync(exe, [], { env: shellOnly, encoding: "utf8", timeout: 30_000 });
      expect(mixed.status).toBe(101);
      expect(mixed.stdout, "nothing of the shell ran").toBe("");
      expect(mixed.stderr).toBe(
        `error while running Rirozu Control: the window shell ${shell} could not be loaded: it comes from another build of Rirozu Control\n`,
      );
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
