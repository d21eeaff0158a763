// The desktop's appearance as the real host meets it: a stand-in desktop portal on the test's session bus
// answers light or dark (and high contrast); the window and page follow it from the first frame and live.
// Without a portal the host starts light, as GTK has it; a portal that comes later is asked when it appears. A
// flood of changes ends in its last state, with the main thread answering meanwhile; a signal from a connection
// that does not own the portal's name changes nothing; GTK's own theme is back when high contrast ends. At
// GDK_SCALE=2 the window is twice its size.
import { execFileSync, spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import {
  artifactsDir,
  capture,
  MAIN_WINDOW_TITLE,
  pixel,
  REPO_ROOT,
  PrivateDesktop,
  settledPicture,
  sleep,
  startAutomatedHost,
  startHost,
  waitFor,
  waitForStandIn,
  waitForWindow,
  windowGeometry,
  type WebDriverSession,
  windowsTitled,
  type AutomatedHost,
  type HostProcess,
} from "../../support/host-kit";

const artifacts = artifactsDir("host-appearance");
const pageColour = (file: string) =>
  readFileSync(join(REPO_ROOT, "page/style", file), "utf8")
    .match(/--page:\s*(#[0-9a-f]{6});/i)![1]
    .toLowerCase();
const LIGHT_PAGE = pageColour("base.css");
const DARK_PAGE = pageColour("schemes.css");

/** The portal's color-scheme values. */
const SCHEME = { none: 0, dark: 1, light: 2 } as const;

class StandInPortal {
  private output = "";
  private constructor(private readonly child: ChildProcessWithoutNullStreams) {
    child.stdout.on("data", (chunk: Buffer) => (this.output += chunk.toString()));
    child.stderr.on("data", (chunk: Buffer) => process.stderr.write(chunk));
  }

  static async start(scheme: number): Promise<StandInPortal> {
    // Debian's GObject bindings live in the system Python, whatever python3 comes first on PATH.
    const child = spawn("/usr/bin/python3", [
      join(REPO_ROOT, "tests/real-host/appearance/settings-portal.py"),
      String(scheme),
    ]);
    const portal = new StandInPortal(child);
    await waitForStandIn("the stand-in portal", child, () => portal.output.includes("ready"));
    return portal;
  }

  /** Changes a setting and waits until its SettingChanged signal is on the bus. */
  set(what: "scheme" | "contrast", value: number): Promise<void> {
    return this.command(`${what} ${value}`);
  }

  /** Runs one of the stand-in's commands and waits until its signals are on the bus. */
  async command(line: string): Promise<void> {
    const seen = this.output.split("changed").length;
    this.child.stdin.write(`${line}\n`);
    await waitFor("the portal's signal", () => this.output.split("changed").length > seen, 60_000, 5);
  }

  async stop(): Promise<void> {
    this.child.stdin.end();
    if (this.child.exitCode === null) await new Promise((resolve) => this.child.once("exit", resolve));
  }
}

/** Mean brightness of a picture, or of the part `crop` names (ImageMagick geometry), 0 (black) to 1 (white). */
const brightness = (file: string, crop?: string) =>
  Number(
    execFileSync(
      "convert",
      [file, ...(crop ? ["-crop", crop, "+repage"] : []), "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"],
      { encoding: "utf8" },
    ),
  );

// Where the sign-in screen shows the page's own colour: near the left edge, a quarter down, clear of any
// title or header bar and of the card; before the page draws, the whole view shows it.
const pageSpot = (window: string) => ({ x: 12, y: Math.round(windowGeometry(window).height / 4) });

let portal: StandInPortal | undefined;
let host: HostProcess | AutomatedHost | undefined;

afterEach(async () => {
  await host?.stop();
  host = undefined;
  await portal?.stop();
  portal = undefined;
});

/**
 * Starts the host and takes pictures of its window as fast as it can from the moment the window exists until
 * the page has loaded; every one must show `colour` where the page begins.
 */
async function firstFrames(env: NodeJS.ProcessEnv, colour: string) {
  const started = startHost({ env: { RIROZU_TEST_LOAD_MARK: "1", ...env } });
  host = started;
  const frames: string[] = [];
  let window: string | undefined;
  const deadline = Date.now() + 60_000;
  while (Date.now() < deadline && !started.group.stdout.includes("load-finished")) {
    window ??= windowsTitled(MAIN_WINDOW_TITLE, started.pid)[0];
    if (window) {
      const file = join(artifacts, `first-frame-${colour.slice(1)}-${frames.length}.png`);
      capture(file, { window });
      frames.push(file);
    }
    await sleep(window ? 0 : 20);
  }
  expect(started.group.stdout).toContain("load-finished");
  expect(frames.length, "frames taken before the load finished").toBeGreaterThan(0);
  const spot = pageSpot(window!);
  expect(new Set(frames.map((file) => pixel(file, spot.x, spot.y)))).toEqual(new Set([colour]));
  return { started, window: window!, spot };
}

describe("a desktop that prefers dark", () => {
  it("shows the dark page from the first frame, and turns light when the desktop does, without a restart", async () => {
    portal = await StandInPortal.start(SCHEME.dark);
    const { window, spot } = await firstFrames({}, DARK_PAGE);
    // The page itself is dark: its own background where it begins, and dark as a whole.
    const dark = await settledPicture(window, artifacts, "dark-sign-in");
    expect(pixel(dark, spot.x, spot.y)).toBe(DARK_PAGE);
    expect(brightness(dark)).toBeLessThan(0.25);

    // The desktop switches to light: the running page follows, without a restart.
    const watcher = spawn("/usr/bin/python3", [
      join(REPO_ROOT, "tests/real-host/appearance/watch-pixel.py"),
      window,
      String(spot.x),
      String(spot.y),
    ]);
    try {
      let colours = "";
      watcher.stdout.on("data", (chunk: Buffer) => (colours += chunk.toString()));
      watcher.stderr.on("data", (chunk: Buffer) => process.stderr.write(chunk));
      await waitFor("the pixel watcher", () => colours.includes(DARK_PAGE), 10_000, 10);
      const switched = Date.now();
      await portal.set("scheme", SCHEME.light);
      // How soon is a figure, not a check: 0.16 s on a quiet run here, 1.1 s with every suite running at once.
      await waitFor("the page to turn light", () => colours.includes(LIGHT_PAGE), 5_000, 5);
      console.log(`the page turned light ${Date.now() - switched} ms after the desktop switched`);
    } finally {
      watcher.kill();
    }
    expect(brightness(await settledPicture(window, artifacts, "light-sign-in"))).toBeGreaterThan(0.75);
  });

  it("high contrast and GTK's animations setting reach the page's media queries", async () => {
    portal = await StandInPortal.start(SCHEME.dark);
    await portal.set("contrast", 1);
    const desktop = PrivateDesktop.create({ schemeHandler: process.env.RIROZU_HOST });
    mkdirSync(join(desktop.dir("config"), "gtk-3.0"), { recursive: true });
    writeFileSync(join(desktop.dir("config"), "gtk-3.0/settings.ini"), "[Settings]\ngtk-enable-animations=0\n");
    const automated = await startAutomatedHost({ desktop });
    host = automated;
    try {
      const media = await automated.driver.waitFor<boolean[]>(
        `document.readyState === "complete" && ["(prefers-color-scheme: dark)", "(prefers-contrast: more)",
          "(prefers-reduced-motion: reduce)"].map((q) => matchMedia(q).matches)`,
      );
      expect(media).toEqual([true, true, true]);
      // GTK's own chrome takes the dark high-contrast theme too: the header bar, left of its title, is dark.
      const window = windowsTitled(MAIN_WINDOW_TITLE, automated.hostPid())[0];
      const picture = await settledPicture(window, artifacts, "high-contrast-dark");
      expect(brightness(picture, "300x24+20+12")).toBeLessThan(0.3);
      // The spinner of the waiting sign-in button stands still.
      await automated.driver.click(".sign-in-button");
      const duration = await automated.driver.waitFor<string>(
        `getComputedStyle(document.querySelector(".sign-in-button .spin")).animationDuration`,
      );
      expect(parseFloat(duration)).toBeLessThan(0.001);
    } finally {
      await automated.stop();
      host = undefined;
      desktop.remove();
    }
  });
});

describe("without a desktop portal", () => {
  it("follows GTK's own theme variant from the first frame", async () => {
    const { window, spot } = await firstFrames({ GTK_THEME: "Adwaita:dark" }, DARK_PAGE);
    expect(pixel(await settledPicture(window, artifacts, "gtk-theme-dark-sign-in"), spot.x, spot.y)).toBe(DARK_PAGE);
  });

  it("keeps a dark preference given to GTK itself", async () => {
    const desktop = PrivateDesktop.create({ schemeHandler: process.env.RIROZU_HOST });
    mkdirSync(join(desktop.dir("config"), "gtk-3.0"), { recursive: true });
    writeFileSync(
      join(desktop.dir("config"), "gtk-3.0/settings.ini"),
      "[Settings]\ngtk-application-prefer-dark-theme=1\n",
    );
    try {
      const started = startHost({ desktop });
      host = started;
      const window = await waitForWindow(MAIN_WINDOW_TITLE, started.pid);
      const picture = await settledPicture(window, artifacts, "gtk-setting-dark-sign-in");
      expect(pixel(picture, pageSpot(window).x, pageSpot(window).y)).toBe(DARK_PAGE);
    } finally {
      await host?.stop();
      host = undefined;
      desktop.remove();
    }
  });

  it("starts light, as GTK has it", async () => {
    const started = startHost();
    host = started;
    const window = await waitForWindow(MAIN_WINDOW_TITLE, started.pid);
    const picture = await settledPicture(window, artifacts, "no-portal-sign-in");
    const spot = pageSpot(window);
    expect(pixel(picture, spot.x, spot.y)).toBe(LIGHT_PAGE);
    expect(brightness(picture)).toBeGreaterThan(0.75);
  });
});

describe("at GDK_SCALE=2", () => {
  it("the window is twice its size in device pixels, and the page draws at twice the resolution", async () => {
    const automated = await startAutomatedHost({ env: { GDK_SCALE: "2" } });
    host = automated;
    const [width, height, ratio] = await automated.driver.waitFor<number[]>(
      `document.readyState === "complete" && document.querySelector(".sign-in-screen") &&
        [innerWidth, innerHeight, devicePixelRatio]`,
    );
    // The page keeps its logical size and draws it at 2640x1680 device pixels; the window's header bar and
    // client-side frame come on top of that.
    expect([width, height, ratio]).toEqual([1320, 840, 2]);
    const window = await waitForWindow(MAIN_WINDOW_TITLE, automated.hostPid());
    const geometry = windowGeometry(window);
    expect(geometry.width).toBeGreaterThanOrEqual(2 * width);
    expect(geometry.height).toBeGreaterThan(2 * height);
    await settledPicture(window, artifacts, "scale-2-sign-in");
  });
});

/** The page's colour scheme and contrast, as its media queries see them. */
const pageScheme = (driver: WebDriverSession) =>
  driver.execute<string>(
    `return document.readyState !== "complete" ? "loading"
       : (matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light") +
         (matchMedia("(prefers-contrast: more)").matches ? " more" : "")`,
  );

const waitForScheme = (driver: WebDriverSession, wanted: string, timeoutMs = 30_000) =>
  waitFor(`the page to be ${wanted}`, async () => (await pageScheme(driver)) === wanted, timeoutMs, 50);

/** Round trips to the host's main thread while `work` runs: the longest is how long it was held. */
async function mainThreadHeld(env: NodeJS.ProcessEnv, work: () => Promise<void>) {
  const heartbeat = spawn(
    "/usr/bin/python3",
    [join(REPO_ROOT, "tests/real-host/appearance/main-thread-heartbeat.py")],
    {
      env,
    },
  );
  let output = "";
  heartbeat.stdout.on("data", (chunk: Buffer) => (output += chunk.toString()));
  heartbeat.stderr.on("data", (chunk: Buffer) => process.stderr.write(chunk));
  await waitFor("the heartbeat", () => output.includes("ready"), 20_000, 20);
  await work();
  heartbeat.stdin.end();
  await waitFor("the heartbeat's figure", () => output.includes("longestMs"), 150_000, 20);
  return JSON.parse(output.slice(output.indexOf("{"))) as { calls: number; longestMs: number };
}

describe("a desktop whose portal is rough", () => {
  it.each([300, 2000])(
    "a flood of %i changes ends in the last one, and the main thread keeps answering",
    async (count) => {
      portal = await StandInPortal.start(SCHEME.light);
      const automated = await startAutomatedHost();
      host = automated;
      const d = automated.driver;
      await waitForScheme(d, "light");
      let settled = 0;
      const held = await mainThreadHeld(automated.env, async () => {
        const started = Date.now();
        // Alternating dark and light, ending on light, then high contrast: a state no moment before it had.
        await portal!.command(`flood ${count}`);
        await waitForScheme(d, "light more", 120_000);
        settled = Date.now() - started;
      });
      // How long is a figure, not a check (bench/ holds timings); the state is the check.
      console.log(
        `flood of ${count}: the page in its last state ${settled} ms after the first signal; the main thread held for ` +
          `at most ${held.longestMs} ms (${held.calls} round trips)`,
      );
      await sleep(2_000);
      expect(await pageScheme(d)).toBe("light more");
      await portal.set("scheme", SCHEME.dark);
      await waitForScheme(d, "dark more");
    },
    300_000,
  );

  it("a portal that starts after the app is asked when it appears", async () => {
    const automated = await startAutomatedHost();
    host = automated;
    await waitForScheme(automated.driver, "light");
    portal = await StandInPortal.start(SCHEME.dark);
    await waitForScheme(automated.driver, "dark");
    // And its changes are followed from then on.
    await portal.set("contrast", 1);
    await waitForScheme(automated.driver, "dark more");
  });

  it("a signal from a connection that does not own the portal's name changes nothing", async () => {
    portal = await StandInPortal.start(SCHEME.light);
    const automated = await startAutomatedHost();
    host = automated;
    await waitForScheme(automated.driver, "light");
    const owner = execFileSync(
      "gdbus",
      [
        "call",
        "--session",
        "--dest",
        "org.freedesktop.DBus",
        "--object-path",
        "/org/freedesktop/DBus",
        "--method",
        "org.freedesktop.DBus.GetNameOwner",
        "com.rirozu.Control",
      ],
      { encoding: "utf8", env: automated.env },
    ).match(/'([^']+)'/)![1];
    // To everyone and to the host alone: dark, then high contrast.
    await portal.command(`foreign scheme ${SCHEME.dark} ${owner}`);
    await portal.command(`foreign contrast 1 ${owner}`);
    await sleep(2_000);
    expect(await pageScheme(automated.driver)).toBe("light");
    await portal.set("scheme", SCHEME.dark);
    await waitForScheme(automated.driver, "dark");
  });

  it("GTK's own theme is back, as it was, when high contrast ends", async () => {
    // A theme of the desktop's own, told apart by its red header bar.
    const desktop = PrivateDesktop.create({ schemeHandler: process.env.RIROZU_HOST });
    const theme = join(desktop.dir("data"), "themes/Redbar/gtk-3.0");
    mkdirSync(theme, { recursive: true });
    writeFileSync(
      join(theme, "gtk.css"),
      '@import url("resource:///org/gtk/libgtk/theme/Adwaita/gtk-contained.css");\n' +
        "headerbar { background: #c00000; border-color: #c00000; }\n",
    );
    mkdirSync(join(desktop.dir("config"), "gtk-3.0"), { recursive: true });
    writeFileSync(join(desktop.dir("config"), "gtk-3.0/settings.ini"), "[Settings]\ngtk-theme-name=Redbar\n");
    portal = await StandInPortal.start(SCHEME.light);
    try {
      const automated = await startAutomatedHost({ desktop });
      host = automated;
      await waitForScheme(automated.driver, "light");
      const window = await waitForWindow(MAIN_WINDOW_TITLE, automated.hostPid());
      // Mean red and green of the header bar, left of its title.
      const header = async (name: string) =>
        execFileSync(
          "convert",
          [
            await settledPicture(window, artifacts, name),
            "-crop",
            "300x24+20+12",
            "+repage",
            "-format",
            "%[fx:mean.r] %[fx:mean.g]",
            "info:",
          ],
          { encoding: "utf8" },
        )
          .split(" ")
          .map(Number);
      const red = ([r, g]: number[]) => r > 0.6 && g < 0.2;
      expect(red(await header("own-theme-before"))).toBe(true);
      await portal.set("contrast", 1);
      await waitForScheme(automated.driver, "light more");
      expect(red(await header("own-theme-high-contrast"))).toBe(false);
      await portal.set("contrast", 0);
      await waitForScheme(automated.driver, "light");
      expect(red(await header("own-theme-after"))).toBe(true);
    } finally {
      await host?.stop();
      host = undefined;
      desktop.remove();
    }
  });
});
