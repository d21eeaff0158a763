// The platform data that other programs on the session bus send with every request to the application: a startup
// id or activation token that is no short text is taken out before GTK reads it (GDK writes the id into an X
// property; one of 20 MB ended the application with an X error), with one warning, and the request still works.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { APPLICATION_PATH, sleep, startHost, waitFor, type HostProcess } from "../../support/host-kit";
import { busNameOwned } from "../../support/host-kit/session-bus";
import { QUIET_MS } from "./bridge-call";

/** Sends one request to the application with `value` under `key` in its platform data; prints the answer. */
const SEND = `import sys
from gi.repository import Gio, GLib
iface, method, key, kind, size = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
value = {"text": GLib.Variant("s", "x" * size), "control": GLib.Variant("s", "id_TIME1\\nremove: ID=other"),
         "bytes": GLib.Variant("ay", b"launcher_TIME1")}[kind]
data = {"cwd": GLib.Variant("ay", b"/tmp\\0"), key: value}
url = ["rirozu://auth/callback?code=platform&state=s"]
body = {
    ("org.gtk.Application", "Activate"): ("(a{sv})", (data,)),
    ("org.gtk.Application", "Open"): ("(assa{sv})", (url, "", data)),
    ("org.gtk.Application", "CommandLine"): ("(oaaya{sv})", ("/org/example/CommandLine", [b"rirozu-control\\0"], data)),
    ("org.freedesktop.Application", "Activate"): ("(a{sv})", (data,)),
    ("org.freedesktop.Application", "Open"): ("(asa{sv})", (url, data)),
    ("org.freedesktop.Application", "ActivateAction"): ("(sava{sv})", ("about", [], data)),
    ("org.gtk.Actions", "Activate"): ("(sava{sv})", ("about", [], data)),
}[(iface, method)]
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
try:
    bus.call_sync("com.rirozu.Control", sys.argv[6], iface, method, GLib.Variant(*body), None, 0, 60000)
    print("answered")
except GLib.Error as error:
    print(error.message)`;

function send(env: NodeJS.ProcessEnv, way: string, key: string, kind: string, size = 0): string {
  const [iface, method] = [way.slice(0, way.lastIndexOf(".")), way.slice(way.lastIndexOf(".") + 1)];
  const sent = spawnSync("/usr/bin/python3", ["-c", SEND, iface, method, key, kind, String(size), APPLICATION_PATH], {
    env,
    encoding: "utf8",
    timeout: 90_000,
  });
  return sent.stdout.trim() || sent.stderr;
}

const warnings = (stderr: string) => stderr.split("\n").filter((line) => line.includes("platform data"));
const MEGABYTES_20 = 20 * 1024 * 1024;

describe("platform data from the session bus", () => {
  let host: HostProcess;

  beforeAll(async () => {
    host = startHost({ registerScheme: false, env: { RIROZU_TEST_LOAD_MARK: "1" } });
    await host.group.waitForOutput("load-finished", 90_000);
  });

  afterAll(async () => {
    await host?.stop();
  });

  // Every way in that reads platform data, each with a 20 MB startup id: GApplication's own interface, the
  // freedesktop one, and the actions'.
  test.each([
    "org.gtk.Application.Activate",
    "org.gtk.Application.Open",
    "org.gtk.Application.CommandLine",
    "org.freedesktop.Application.Activate",
    "org.freedesktop.Application.Open",
    "org.freedesktop.Application.ActivateAction",
    "org.gtk.Actions.Activate",
  ])("%s with a 20 MB desktop-startup-id is answered without it, with one warning", async (way) => {
    const before = warnings(host.group.stderr).length;
    const answer = send(host.env, way, "desktop-startup-id", "text", MEGABYTES_20);
    // CommandLine reaches GApplication's default handler, which answers with an exit status.
    expect(answer, way).not.toMatch(/NoReply|disconnected|ServiceUnknown/);
    await waitFor("the warning", () => warnings(host.group.stderr).length > before, 10_000);
    const added = warnings(host.group.stderr).slice(before);
    expect(added).toEqual([
      `warning: a request on the session bus (${way}) came with platform data the ` +
        `application does not take: desktop-startup-id (${MEGABYTES_20} bytes); a startup id or activation token ` +
        `is at most 1024 bytes of text, so it was left out`,
    ]);
    expect(host.group.child.exitCode, host.group.stderr.slice(-2000)).toBeNull();
    expect(busNameOwned()).toBe(true);
  });

  test.each([
    { key: "activation-token", kind: "text", size: 1025, dropped: "activation-token (1025 bytes)" },
    { key: "desktop-startup-id", kind: "control", size: 0, dropped: "desktop-startup-id (25 bytes)" },
    { key: "desktop-startup-id", kind: "bytes", size: 0, dropped: "desktop-startup-id (not text)" },
    // A real id passes as it is.
    { key: "desktop-startup-id", kind: "text", size: 1024, dropped: null },
    { key: "activation-token", kind: "text", size: 40, dropped: null },
  ])("a $key of $kind ($size) is dropped: $dropped", async ({ key, kind, size, dropped }) => {
    const before = warnings(host.group.stderr).length;
    expect(send(host.env, "org.gtk.Application.Activate", key, kind, size)).toBe("answered");
    if (dropped) await waitFor("the warning", () => warnings(host.group.stderr).length > before, 10_000);
    else await sleep(QUIET_MS);
    const added = warnings(host.group.stderr).slice(before);
    if (dropped) expect(added).toEqual([expect.stringContaining(`does not take: ${dropped};`)]);
    else expect(added).toEqual([]);
  });

  test("after all of them the application still ends normally and writes its window state", async () => {
    const state = join(host.desktop.dir("state"), "com.rirozu.Control", "window.ini");
    process.kill(host.pid, "SIGTERM");
    expect(await host.group.exitWithin(20_000)).toEqual({ code: 0, signal: null });
    expect(host.group.stderr).not.toMatch(/X Window System error|BadLength/);
    expect(existsSync(state), state).toBe(true);
  });
});
