// The sign-in through a real browser: Debian's Chromium, the desktop's default browser, shows the stand-in's login
// page; its redirect to rirozu://auth/callback goes through xdg-open to the registered handler and back into the
// running app, which then shows the workspace. Once on GNOME (xdg-open hands the URL to `gio open`), once on a
// desktop that xdg-open does not recognise (its own generic parser reads the handler's Exec line), and once on a
// GNOME desktop whose bus has Debian's desktop portal, to whose OpenURI Chromium then hands the URL; the portal
// runs with the desktop's own folders, as a desktop session gives it them.
import { afterAll, beforeAll, expect, test } from "vitest";
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { startLocalService, type LocalService } from "../../support/local-service";
import {
  artifactsDir,
  capture,
  freePort,
  MAIN_WINDOW_TITLE,
  PrivateDesktop,
  startAutomatedHost,
  waitFor,
  waitForWindow,
  type AutomatedHost,
} from "../../support/host-kit";

const origin = process.env.RIROZU_SERVICE_ORIGIN ?? "http://127.0.0.1:47821";
const artifacts = artifactsDir("host-bridge");
const CHROMIUM_ENTRY = "rirozu-test-chromium.desktop";
const PROJECTS_LISTED = "document.querySelectorAll('.project-nav-item').length > 0";

let service: LocalService;

beforeAll(async () => {
  service = await startLocalService({ port: Number(new URL(origin).port) });
});

afterAll(async () => {
  await service?.stop();
});

/**
 * Makes Chromium the default browser of the host's private desktop, with a profile of its own that lets the
 * stand-in's pages open rirozu: links without asking, a DevTools port for the test's hand on the login form, and
 * xdg-open traced into `trace`. `desktop` is what Chromium and the programs it starts take for the desktop.
 */
function installChromium(
  home: PrivateDesktop,
  port: number,
  desktop: string | undefined,
): { trace: string; pid: string } {
  const root = join(home.root, "chromium");
  const profile = join(root, "profile");
  const shims = join(root, "bin");
  mkdirSync(join(profile, "Default"), { recursive: true });
  mkdirSync(shims, { recursive: true });
  writeFileSync(
    join(profile, "Default", "Preferences"),
    JSON.stringify({ protocol_handler: { allowed_origin_protocol_pairs: { [origin]: { rirozu: true } } } }),
  );
  const trace = join(root, "xdg-open.trace");
  const pid = join(root, "pid");
  // xdg-open itself, run with the shell's trace: which of its ways it took shows in the functions it called.
  writeFileSync(join(shims, "xdg-open"), `#!/bin/sh\nexec sh -x /usr/bin/xdg-open "$@" 2>>'${trace}'\n`);
  chmodSync(join(shims, "xdg-open"), 0o755);
  const launcher = join(root, "chromium");
  writeFileSync(
    launcher,
    [
      "#!/bin/sh",
      desktop
        ? `export XDG_CURRENT_DESKTOP=${desktop}`
        : "unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION",
      `export PATH='${shims}':"$PATH"`,
      `echo $$ >'${pid}'`,
      // Not headless: a headless Chromium hands no URL of another scheme to the desktop. A headed one hands it to
      // xdg-open only when the desktop has a handler for the scheme, and without asking only for the allowed origin.
      `exec /usr/bin/chromium --no-sandbox --disable-gpu --disable-background-networking --disable-component-update \\`,
      `  --disable-sync --no-first-run --no-default-browser-check --password-store=basic \\`,
      `  --user-data-dir='${profile}' --remote-debugging-port=${port} "$@"`,
      "",
    ].join("\n"),
  );
  chmodSync(launcher, 0o755);
  const apps = join(home.env.XDG_DATA_HOME!, "applications");
  writeFileSync(
    join(apps, CHROMIUM_ENTRY),
    `[Desktop Entry]\nType=Application\nName=Chromium\nExec=${launcher} %U\nNoDisplay=true\n` +
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n",
  );
  const mimeapps = join(home.env.XDG_CONFIG_HOME!, "mimeapps.list");
  const defaults = readFileSync(mimeapps, "utf8")
    .split("\n")
    .map((line) => line.replace(/^(x-scheme-handler\/https?)=.*$/, `$1=${CHROMIUM_ENTRY}`))
    .join("\n");
  writeFileSync(mimeapps, defaults);
  return { trace, pid };
}

test.each([
  { desktop: "GNOME", way: "gio open", traced: /^\+ gio open '?rirozu:\/\/auth\/callback\?/m, portal: false },
  {
    desktop: undefined,
    way: "xdg-open's generic mode",
    traced: /^\+ open_generic '?rirozu:\/\/auth\/callback\?/m,
    portal: false,
  },
  { desktop: "GNOME", way: "the desktop portal's OpenURI", traced: null, portal: true },
])("a sign-in through Chromium comes back to the app through $way", async ({ desktop, way, traced, portal }) => {
  const port = await freePort();
  const home = PrivateDesktop.create({
    schemeHandler: process.env.RIROZU_HOST,
    ...(portal ? { env: { XDG_CURRENT_DESKTOP: "GNOME" }, busServices: ["portal"] } : {}),
  });
  // What reaches the portal's OpenURI on the desktop's bus.
  const monitor = portal
    ? spawn("dbus-monitor", ["--session", "interface='org.freedesktop.portal.OpenURI'"], { env: home.env })
    : undefined;
  let monitored = "";
  monitor?.stdout.on("data", (chunk: Buffer) => (monitored += chunk.toString()));
  // In place before the host starts, so that GIO finds it as the default browser from the first look.
  const { trace, pid } = installChromium(home, port, desktop);
  const name = way.replace(/\W+/g, "-");
  let host: AutomatedHost | undefined;
  try {
    host = await startAutomatedHost({ desktop: home });
    const d = host.driver;
    await d.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 60_000, "the sign-in screen");
    const window = await waitForWindow(MAIN_WINDOW_TITLE);
    const pressed = performance.now();
    await d.click(".sign-in-button");
    // The default browser comes up on the stand-in's login page; a person approves it there.
    const browser = await waitFor(
      "Chromium's DevTools",
      () => chromium.connectOverCDP(`http://127.0.0.1:${port}`).catch(() => null),
      60_000,
      250,
    );
    try {
      const login = await waitFor(
        "the login page",
        () =>
          browser
            .contexts()
            .flatMap((c) => c.pages())
            .find((p) => p.url().startsWith(`${origin}/`) && p.url().includes("/login")),
        30_000,
      );
      await login.locator("button[name=decision][value=approve]").click();
      await d.waitFor(PROJECTS_LISTED, 60_000, "the workspace");
      const handOff = performance.now() - pressed;
      console.log(`${way}: ${Math.round(handOff)} ms from the sign-in button to the workspace`);
      capture(join(artifacts, `hand-off-${name}.png`), { window });
      const calls = existsSync(trace) ? readFileSync(trace, "utf8") : "";
      if (traced) expect(calls).toMatch(traced);
      else {
        expect(monitored).toMatch(/member=OpenURI[\s\S]*string "rirozu:\/\/auth\/callback\?/);
        expect(calls).not.toMatch(/rirozu:\/\/auth\/callback/);
      }
      expect(calls).not.toMatch(/Permission denied/);
    } finally {
      await browser.close().catch(() => undefined);
    }
  } finally {
    if (existsSync(pid)) {
      try {
        process.kill(Number(readFileSync(pid, "utf8")), "SIGTERM");
      } catch {
        // Already gone.
      }
    }
    monitor?.kill();
    await host?.stop();
    home.remove();
  }
});
