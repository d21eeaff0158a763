// Which server a notification's body reaches, and in which form, when the servers come and go as on a real
// desktop: GLib picks its route at the first notification and keeps it, so the host escapes the body unless the
// server on that route is known to read plain text. Each case has a bus of its own on which the freedesktop.org
// stand-in (reading markup) is started on demand, as a desktop's bus starts dunst; GNOME's own server (a
// stand-in of org.gtk.Notifications, which reads plain text) runs from the start, comes later, or never.
import { afterAll, beforeAll, expect, test } from "vitest";
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  PrivateDesktop,
  startAutomatedHost,
  tool,
  waitFor,
  waitForStandIn,
  waitForWindow,
  type AutomatedHost,
} from "../../support/host-kit";
import { call, pageReady } from "../bridge/bridge-call";

const here = dirname(fileURLToPath(import.meta.url));
const SERVICE = join(here, "notification-service.py");
const OTHER_TITLE = "Another Application";
const BODY = 'Müller & Söhne <b>x</b> <a href="https://example.com/">Link</a>';
const ESCAPED = "Müller &amp; Söhne &lt;b&gt;x&lt;/b&gt; &lt;a href=&quot;https://example.com/&quot;&gt;Link&lt;/a&gt;";

interface Logged {
  method: string;
  args: { body?: string };
}

let windowManager: ChildProcess;
let logs: string;

const logged = (file: string): Logged[] =>
  existsSync(file)
    ? readFileSync(file, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((line) => JSON.parse(line) as Logged)
    : [];
const shown = (file: string) => logged(file).filter((c) => c.method === "Notify" || c.method === "AddNotification");

beforeAll(async () => {
  logs = mkdtempSync(join(tmpdir(), "rirozu-notification-route-"));
  windowManager = spawn("openbox", ["--sm-disable"], { stdio: "ignore" });
  await waitFor("openbox", () =>
    /_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(tool("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"])),
  );
});

afterAll(() => {
  windowManager?.kill();
  rmSync(logs, { recursive: true, force: true });
});

test.each([
  // Today's bodies, before the server has said what it reads: escaped.
  { gnome: "never", first: { server: "freedesktop", body: ESCAPED }, second: { server: "freedesktop", body: ESCAPED } },
  // GLib keeps sending to the freedesktop.org server, so the body stays escaped.
  { gnome: "later", first: { server: "freedesktop", body: ESCAPED }, second: { server: "freedesktop", body: ESCAPED } },
  { gnome: "first", first: { server: "gnome", body: BODY }, second: { server: "gnome", body: BODY } },
])("GNOME's server $gnome: the body reaches the server GLib sends to, as it shows it literally", async (c) => {
  const freedesktopLog = join(logs, `freedesktop-${c.gnome}.jsonl`);
  const gnomeLog = join(logs, `gnome-${c.gnome}.jsonl`);
  const desktop = PrivateDesktop.create({
    schemeHandler: process.env.RIROZU_HOST,
    busServices: [`org.freedesktop.Notifications=/usr/bin/python3 ${SERVICE} --markup --log ${freedesktopLog}`],
  });
  const children: ChildProcess[] = [];
  let host: AutomatedHost | undefined;
  const startGnomeServer = async () => {
    const child = spawn("/usr/bin/python3", [SERVICE, "--gtk", "--log", gnomeLog], {
      env: desktop.env,
      stdio: ["ignore", "pipe", "inherit"],
    });
    children.push(child);
    let said = "";
    child.stdout!.on("data", (chunk: Buffer) => (said += chunk.toString()));
    await waitForStandIn("the stand-in of GNOME's server", child, () => said.includes("ready"));
  };
  const logOf = { freedesktop: freedesktopLog, gnome: gnomeLog };
  try {
    if (c.gnome === "first") await startGnomeServer();
    host = await startAutomatedHost({ desktop });
    const d = host.driver;
    await pageReady(d);
    children.push(spawn("/usr/bin/python3", [join(here, "../trust/other-window.py"), OTHER_TITLE], { env: host.env }));
    const theirs = await waitForWindow(OTHER_TITLE);
    tool("xdotool", ["windowactivate", "--sync", theirs]);

    expect(await call(d, "notify", { title: "Vorschau", body: BODY, project: "1" })).toEqual({ ok: true, value: true });
    await waitFor("the first notification", () => shown(logOf[c.first.server as "gnome"]).length === 1, 20_000);
    expect(shown(logOf[c.first.server as "gnome"])[0].args.body).toBe(c.first.body);

    if (c.gnome === "later") await startGnomeServer();
    expect(await call(d, "notify", { title: "Vorschau", body: BODY, project: "2" })).toEqual({ ok: true, value: true });
    await waitFor("the second notification", () => shown(freedesktopLog).length + shown(gnomeLog).length === 2, 20_000);
    expect(shown(logOf[c.second.server as "gnome"]).at(-1)!.args.body).toBe(c.second.body);
  } finally {
    for (const child of children) child.kill();
    await host?.stop();
    desktop.remove();
  }
});
