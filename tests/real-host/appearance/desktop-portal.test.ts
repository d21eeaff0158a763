// The desktop's own portal, as GNOME-like desktops run it: Debian's xdg-desktop-portal with its GTK back end
// (UseIn=gnome, so the desktop is GNOME), which serves org.freedesktop.appearance color-scheme from GSettings
// org.gnome.desktop.interface color-scheme and GNOME's high-contrast key as they are, from dconf in the desktop's
// own home. Each test runs on a bus of its own that activates only those services, with its own folders. The
// portal runs before the app starts, as a desktop session has it.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import {
  artifactsDir,
  capture,
  MAIN_WINDOW_TITLE,
  pixel,
  PrivateDesktop,
  REPO_ROOT,
  settledPicture,
  sleep,
  startAutomatedHost,
  startHost,
  waitFor,
  waitForWindow,
  windowGeometry,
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

let desktop: PrivateDesktop | undefined;
let host: HostProcess | AutomatedHost | undefined;

afterEach(async () => {
  await host?.stop();
  host = undefined;
  desktop?.remove();
  desktop = undefined;
});

/** A GNOME-like desktop whose portal and dconf are the machine's own, on the desktop's own bus. */
function gnomeDesktop(): PrivateDesktop {
  return PrivateDesktop.create({
    schemeHandler: process.env.RIROZU_HOST,
    env: { XDG_CURRENT_DESKTOP: "GNOME" },
    busServices: ["portal", "dconf"],
  });
}

const gsettings = (home: PrivateDesktop, ...args: string[]) =>
  execFileSync("gsettings", args, { env: home.env, encoding: "utf8", timeout: 20_000 }).trim();

/** What the portal itself answers for a setting, as `gdbus` prints it. */
const portalRead = (home: PrivateDesktop, namespace: string, key: string) =>
  execFileSync(
    "gdbus",
    [
      "call",
      "--session",
      "--dest",
      "org.freedesktop.portal.Desktop",
      "--object-path",
      "/org/freedesktop/portal/desktop",
      "--method",
      "org.freedesktop.portal.Settings.Read",
      namespace,
      key,
    ],
    { env: home.env, encoding: "utf8", timeout: 30_000 },
  ).trim();

/** Starts the portal (the bus activates it, with its back end) and waits until it serves `scheme`. */
async function portalServing(home: PrivateDesktop, scheme: string): Promise<void> {
  await waitFor(
    `the portal to serve color-scheme ${scheme}`,
    () => portalRead(home, "org.freedesktop.appearance", "color-scheme").includes(scheme),
    60_000,
    200,
  );
}

const pageSpot = (window: string) => ({ x: 12, y: Math.round(windowGeometry(window).height / 4) });

/** The page's colour scheme and contrast, as its media queries see them. */
const pageScheme = (host: AutomatedHost) =>
  host.driver.execute<string>(
    `return document.readyState !== "complete" ? "loading"
       : (matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light") +
         (matchMedia("(prefers-contrast: more)").matches ? " more" : "")`,
  );

describe("Debian's desktop portal with its GTK back end", () => {
  it("prefer-dark gives dark from the first frame; default gives light without a restart", async () => {
    desktop = gnomeDesktop();
    gsettings(desktop, "set", "org.gnome.desktop.interface", "color-scheme", "prefer-dark");
    // color-scheme 1: dark.
    await portalServing(desktop, "<<uint32 1>>");

    const started = startHost({ desktop, env: { RIROZU_TEST_LOAD_MARK: "1" } });
    host = started;
    const frames: string[] = [];
    let window: string | undefined;
    const deadline = Date.now() + 60_000;
    while (Date.now() < deadline && !started.group.stdout.includes("load-finished")) {
      window ??= windowsTitled(MAIN_WINDOW_TITLE, started.pid)[0];
      if (window) {
        const file = join(artifacts, `portal-first-frame-${frames.length}.png`);
        capture(file, { window });
        frames.push(file);
      }
      await sleep(window ? 0 : 20);
    }
    expect(started.group.stdout).toContain("load-finished");
    expect(frames.length, "frames taken before the load finished").toBeGreaterThan(0);
    const spot = pageSpot(window!);
    expect(new Set(frames.map((file) => pixel(file, spot.x, spot.y)))).toEqual(new Set([DARK_PAGE]));
    expect(pixel(await settledPicture(window!, artifacts, "portal-dark-sign-in"), spot.x, spot.y)).toBe(DARK_PAGE);

    // The desktop goes back to its default: the portal answers "no preference", and the running page turns light.
    gsettings(desktop, "set", "org.gnome.desktop.interface", "color-scheme", "default");
    await waitFor(
      "the page to turn light",
      () => {
        const file = join(artifacts, "portal-light-sign-in.png");
        capture(file, { window: window! });
        return pixel(file, spot.x, spot.y) === LIGHT_PAGE;
      },
      30_000,
      200,
    );
    expect(portalRead(desktop, "org.freedesktop.appearance", "color-scheme")).toContain("<<uint32 0>>");
  });

  it("GNOME's high-contrast key reaches the page through the portal, live", async () => {
    desktop = gnomeDesktop();
    gsettings(desktop, "set", "org.gnome.desktop.interface", "color-scheme", "prefer-dark");
    await portalServing(desktop, "<<uint32 1>>");
    const automated = await startAutomatedHost({ desktop });
    host = automated;
    await waitFor("the page to be dark", async () => (await pageScheme(automated)) === "dark", 60_000, 100);

    gsettings(desktop, "set", "org.gnome.desktop.a11y.interface", "high-contrast", "true");
    await waitFor(
      "the page to be dark with more contrast",
      async () => (await pageScheme(automated)) === "dark more",
      30_000,
      100,
    );
    expect(portalRead(desktop, "org.gnome.desktop.a11y.interface", "high-contrast")).toContain("<<true>>");
    const window = await waitForWindow(MAIN_WINDOW_TITLE, automated.hostPid());
    await settledPicture(window, artifacts, "portal-high-contrast-dark");

    gsettings(desktop, "set", "org.gnome.desktop.a11y.interface", "high-contrast", "false");
    gsettings(desktop, "set", "org.gnome.desktop.interface", "color-scheme", "prefer-light");
    await waitFor("the page to be light", async () => (await pageScheme(automated)) === "light", 30_000, 100);
  });
});
