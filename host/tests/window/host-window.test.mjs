// The real host under Xvfb + a session bus: its window, its page under the served policy, and its
// start-up failures. Run by CTest as: xvfb-run -a dbus-run-session -- node --test <this file>.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, test } from "node:test";
import { fileURLToPath } from "node:url";
import {
  exitWithin, isolatedEnv, rootSize, run, startProcess, startWebDriverSession, waitFor, windowGeometry, windowsTitled,
} from "./host-process.mjs";

const host = process.env.RIROZU_HOST;
const policyHost = process.env.RIROZU_POLICY_HOST;
const serviceOrigin = process.env.RIROZU_SERVICE_ORIGIN;
const artifacts = process.env.RIROZU_TEST_ARTIFACTS ?? "test-artifacts/host-window";
const fixture = join(dirname(fileURLToPath(import.meta.url)), "..", "fixtures", "policy-page");
mkdirSync(artifacts, { recursive: true });

after(() => {
  // WebKit's sandbox must never have left a Flatpak marker behind (see DESIGN.md hazards).
  assert.equal(existsSync("/.flatpak-info"), false, "/.flatpak-info exists after running the host");
});

test("the main window opens centred at 1320x840, at least 720x620, shows the page, and closing it ends the app", async () => {
  const app = startProcess(host, [], isolatedEnv({ RIROZU_TEST_LOAD_MARK: "1" }));
  try {
    const [id] = await waitFor("the main window", () => windowsTitled("Rirozu Control", app.child.pid));
    const geometry = windowGeometry(id);
    const screen = rootSize();
    assert.deepEqual(geometry, {
      x: Math.floor((screen.width - 1320) / 2), y: Math.floor((screen.height - 840) / 2), width: 1320, height: 840,
    });
    // GTK fills in the size hints a moment after the window appears; wait until they are set.
    const props = await waitFor("the window's minimum-size hint", () => {
      const text = run("xprop", ["-id", id, "WM_NAME", "WM_NORMAL_HINTS", "_NET_WM_ICON"]);
      return /program specified minimum size/.test(text) ? text : null;
    }, 15000);
    assert.match(props, /WM_NAME\(\w+\) = "Rirozu Control"/);
    assert.match(props, /program specified minimum size: 720 by 620/);
    assert.doesNotMatch(props, /maximum size/);
    assert.match(props, /Icon \(32 x 32\)/);

    await waitFor("the page's load", () => app.stdout.includes("load-finished"));
    // The first paint after load can lag on a busy machine: wait until the web view shows content.
    const shot = join(artifacts, "main-window.png");
    const colours = await waitFor("a rendered page", () => {
      run("import", ["-window", "root", "-crop", `1320x800+${geometry.x}+${geometry.y + 40}`, shot]);
      const count = Number(run("identify", ["-format", "%k", shot]));
      return count > 40 ? count : 0;
    }, 30000, 500);
    assert.ok(colours > 40, `screenshot ${shot} looks blank`);

    run("xdotool", ["windowfocus", "--sync", id, "key", "--clearmodifiers", "ctrl+w"]);
    const ended = await exitWithin(app, 20000);
    assert.deepEqual(ended, { code: 0, signal: null }, "closing the only window must end the application");
  } finally {
    await app.stop();
  }
});

test("local storage written in one run is there in the next run", async () => {
  const env = isolatedEnv({
    RIROZU_TEST_LOAD_MARK: "1",
    RIROZU_TEST_EVAL: "localStorage.getItem('persist-probe') ?? (localStorage.setItem('persist-probe', 'first run'), 'stored')",
  });
  for (const expected of ['"stored"', '"first run"']) {
    const app = startProcess(host, [], env);
    try {
      const [id] = await waitFor("the main window", () => windowsTitled("Rirozu Control", app.child.pid));
      const line = await waitFor("the page's answer", () => app.stdout.match(/^eval-result (.*)$/m)?.[1]);
      assert.equal(line, expected);
      // Closed the way a user closes it, so the engine writes its storage as it would for them.
      run("xdotool", ["windowfocus", "--sync", id, "key", "--clearmodifiers", "ctrl+w"]);
      assert.deepEqual(await exitWithin(app, 20000), { code: 0, signal: null });
    } finally {
      await app.stop();
    }
  }
});

// GtkApplication exports its actions on the session bus: the same actions the menu items trigger.
const activateAction = (path, name) =>
  run("gdbus", ["call", "--session", "--dest", "com.rirozu.Control", "--object-path", path,
    "--method", "org.gtk.Actions.Activate", name, "[]", "{}"]);

test("the menu's About shows the name and version, and Quit ends the app", async () => {
  const app = startProcess(host, [], isolatedEnv());
  try {
    const [main] = await waitFor("the main window", () => windowsTitled("Rirozu Control", app.child.pid));
    activateAction("/com/rirozu/Control", "about");
    const [about] = await waitFor("the About window", () => windowsTitled("About Rirozu Control", app.child.pid));
    const shot = join(artifacts, "about.png");
    // Without a window manager the dialog sits at the origin; grab the part the main window does not
    // cover and wait for its first paint (logo, name, version).
    const dialog = windowGeometry(about);
    const visibleWidth = Math.min(dialog.width, windowGeometry(main).x - dialog.x);
    await waitFor("the About window's content", () => {
      run("import", ["-window", "root", "-crop", `${visibleWidth}x${dialog.height}+${dialog.x}+${dialog.y}`, shot]);
      return Number(run("identify", ["-format", "%k", shot])) > 50;
    }, 30000, 500);

    activateAction("/com/rirozu/Control", "quit");
    assert.deepEqual(await exitWithin(app, 20000), { code: 0, signal: null });
  } finally {
    await app.stop();
  }
});

const sha256 = (text) => `'sha256-${createHash("sha256").update(text).digest("base64")}'`;

function expectedDocumentPolicy() {
  const subdomains = `https://*.${new URL(serviceOrigin).hostname}`;
  const html = readFileSync(join(fixture, "index.html"), "utf8");
  const inline = html.match(/<script>([\s\S]*?)<\/script>/)[1];
  return [
    "default-src 'self'",
    `connect-src 'self' ${serviceOrigin} ${subdomains}`,
    `img-src 'self' data: blob: ${serviceOrigin} ${subdomains}`,
    "style-src 'self' 'unsafe-inline'",
    "font-src 'self'",
    "frame-src 'none'",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
    `script-src 'self' ${sha256(readFileSync(join(fixture, "assets", "probe.js")))} ${sha256(inline)}`,
  ].join("; ");
}

test("in the real engine the served policy runs the module and hashed inline script and refuses the rest; zoom keys do nothing; Select All acts on the page", async () => {
  const driver = await startWebDriverSession(policyHost, isolatedEnv());
  try {
    await driver.navigate("rirozu-app://localhost/projects/42?x=1");
    await waitFor("the probe", () => driver.execute("return Boolean(window.probe)"));
    const hostName = new URL(serviceOrigin).hostname;
    const result = await driver.executeAsync(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const head = async (path) => {
          const r = await fetch(path, { cache: "no-store" });
          return { status: r.status, type: r.headers.get("content-type"), csp: r.headers.get("content-security-policy") };
        };
        const out = {
          inlineWithHash: window.inlineWithHash === true,
          moduleRan: window.probe.moduleRan === true,
          runtimeInlineRan: window.runtimeInlineRan === true,
          handlerRan: window.handlerRan === true,
          evalError: window.probe.evalError ?? null,
          foreign: await window.probe.fetch("https://foreign.example/data"),
          document: await head("/index.html"),
          script: await head("/assets/probe.js"),
          unknown: await head("/projects/42"),
          location: location.href,
        };
        await window.probe.fetch(${JSON.stringify(serviceOrigin + "/api/ping")});
        await window.probe.fetch(${JSON.stringify(`https://api.${hostName}/ping`)});
        await new Promise((r) => setTimeout(r, 300));
        out.violations = window.probe.violations;
        return out;
      })().then(done, (e) => done({ error: String(e) }));`);

    assert.equal(result.error, undefined);
    assert.equal(result.location, "rirozu-app://localhost/projects/42?x=1");
    assert.equal(result.moduleRan, true, "the module script from the asset origin runs");
    assert.equal(result.inlineWithHash, true, "an inline script whose hash the build listed runs");
    assert.equal(result.runtimeInlineRan, false, "an inline script created at run time is refused");
    assert.equal(result.handlerRan, false, "an event-handler attribute is refused");
    assert.equal(result.evalError, "EvalError", "eval is refused");
    assert.equal(result.foreign, "refused");

    const policy = expectedDocumentPolicy();
    assert.deepEqual(result.document, { status: 200, type: "text/html", csp: policy });
    assert.deepEqual(result.unknown, { status: 200, type: "text/html", csp: policy });
    assert.deepEqual(result.script, { status: 200, type: "text/javascript", csp: null });

    const blocked = result.violations.map((v) => `${v.directive} ${v.blocked}`);
    assert.ok(blocked.some((b) => b.startsWith("connect-src https://foreign.example")), blocked.join(", "));
    assert.ok(blocked.some((b) => b.startsWith("script-src")), blocked.join(", "));
    assert.ok(!blocked.some((b) => b.includes(new URL(serviceOrigin).host) || b.includes(`api.${hostName}`)),
      `fetches to the service must not be refused by the policy: ${blocked.join(", ")}`);

    // Keyboard zoom is off: the zoom shortcuts reach the page and change nothing.
    const before = await driver.execute("return [window.innerWidth, window.devicePixelRatio]");
    const [id] = await waitFor("the main window", () => windowsTitled("Rirozu Control"));
    run("xdotool", ["windowfocus", "--sync", id, "key", "--clearmodifiers", "ctrl+plus", "ctrl+equal", "ctrl+minus"]);
    const keys = await waitFor("the keys", async () => {
      const seen = await driver.execute("return window.probe.keys");
      return seen.length >= 3 ? seen : null;
    }, 10000);
    assert.deepEqual(keys, ["ctrl++", "ctrl+=", "ctrl+-"]);
    assert.deepEqual(await driver.execute("return [window.innerWidth, window.devicePixelRatio]"), before);

    // The Edit menu's commands act on the web view: Select All selects the page's text.
    assert.equal(await driver.execute("return getSelection().toString()"), "");
    activateAction("/com/rirozu/Control/window/1", "select-all");
    const selected = await waitFor("the selection", () => driver.execute("return getSelection().toString()"), 10000);
    assert.match(selected, /policy probe/);
  } finally {
    await driver.stop();
  }
});

test("a start-up failure prints one line with its prefix and exits with status 101", async () => {
  const cases = [
    { fault: "startup-thread", prefix: "unable to create thread with 8MiB stack: " },
    { fault: "host-config", prefix: "error: creating the compiled-in application context failed" },
    { fault: "application", prefix: "error while running Rirozu Control: " },
  ];
  for (const { fault, prefix } of cases) {
    const app = startProcess(host, [], isolatedEnv({ RIROZU_TEST_FAULT: fault }));
    const ended = await exitWithin(app, 20000);
    await app.stop();
    assert.deepEqual(ended, { code: 101, signal: null }, fault);
    assert.ok(app.stderr.startsWith(prefix), `${fault}: ${app.stderr}`);
    assert.equal(app.stderr.trimEnd().split("\n").length, 1, `${fault}: ${app.stderr}`);
    assert.equal(app.stdout, "");
  }
});
