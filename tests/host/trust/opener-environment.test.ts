// Programs that the opener starts get the user's environment: the host's own rendering overrides (set because
// this machine has no GPU render node) stay with the host and its web engine.
import { afterAll, beforeAll, expect, test } from "vitest";
import { readFileSync } from "node:fs";
import { descendants, PrivateDesktop, startAutomatedHost, waitFor, type AutomatedHost } from "../../support/host-kit";
import { call, pageReady } from "../bridge/bridge-call";

const OVERRIDE = "WEBKIT_DISABLE_DMABUF_RENDERER";
let host: AutomatedHost;

beforeAll(async () => {
  const desktop = PrivateDesktop.create({ schemeHandler: process.env.RIROZU_HOST });
  // The user has not set it; the host sets it for itself.
  delete desktop.env[OVERRIDE];
  host = await startAutomatedHost({ desktop });
  await pageReady(host.driver);
});

afterAll(async () => {
  const desktop = host?.desktop;
  await host?.stop();
  desktop?.remove();
});

test("the default browser starts without the host's rendering overrides", async () => {
  const environ = (pid: number) => readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
  const webProcess = descendants(host.hostPid()).find((p) =>
    /WebKitWebProcess/.test(readFileSync(`/proc/${p.pid}/cmdline`, "utf8")),
  );
  expect(webProcess, "the web process").toBeTruthy();
  expect(environ(webProcess!.pid), "the web engine runs with the override").toContain(`${OVERRIDE}=1`);

  expect(await call(host.driver, "open_external", { url: "https://example.com/environment" })).toEqual({
    ok: true,
    value: null,
  });
  const [start] = await waitFor(
    "the browser",
    () => {
      const starts = host.desktop.browser.starts();
      return starts.length ? starts : null;
    },
    15_000,
  );
  expect(start.args).toEqual(["https://example.com/environment"]);
  expect(start.env).not.toHaveProperty(OVERRIDE);
  // Everything else is the user's session as it was.
  expect(start.env.HOME).toBe(host.env.HOME);
  expect(start.env.DISPLAY).toBe(process.env.DISPLAY);
  expect(start.env.DBUS_SESSION_BUS_ADDRESS).toBe(process.env.DBUS_SESSION_BUS_ADDRESS);
});
