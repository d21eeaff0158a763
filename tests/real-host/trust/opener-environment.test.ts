// On a machine without a GPU render node the host sets a few WebKit variables for itself: they keep software
// GL out of the window's own process, and they stay with the host and its web engine, so programs that the
// opener starts get the user's environment.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { readdirSync, readFileSync } from "node:fs";
import { descendants, PrivateDesktop, startAutomatedHost, waitFor, type AutomatedHost } from "../../support/host-kit";
import { call, pageReady } from "../bridge/bridge-call";

const OVERRIDES = [
  ["WEBKIT_DISABLE_DMABUF_RENDERER", "1"],
  ["WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/no-render-node"],
  ["GDK_GL", "disable"],
] as const;
// Mesa's GL/EGL drivers and the LLVM they compile shaders with.
const SOFTWARE_GL = /\/(libLLVM[^/]*|libgallium[^/]*|[a-z0-9_]+_dri\.so|libEGL_mesa[^/]*|libGLX_mesa[^/]*)$/m;

function hasRenderNode(): boolean {
  try {
    return readdirSync("/dev/dri").some((name) => name.startsWith("renderD"));
  } catch {
    return false;
  }
}

const environ = (pid: number) => readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
const mappedFiles = (pid: number) =>
  readFileSync(`/proc/${pid}/maps`, "utf8")
    .split("\n")
    .map((line) => line.split(/\s+/)[5] ?? "")
    .filter(Boolean)
    .join("\n");

describe.skipIf(hasRenderNode())("without a GPU render node", () => {
  let host: AutomatedHost;
  const webProcessPid = () => {
    const webProcess = descendants(host.hostPid()).find((p) => p.name === "WebKitWebProces");
    expect(webProcess, "the web process").toBeTruthy();
    return webProcess!.pid;
  };

  beforeAll(async () => {
    const desktop = PrivateDesktop.create({ schemeHandler: process.env.RIROZU_HOST });
    // The user has set none of them; the host sets them for itself.
    for (const [name] of OVERRIDES) delete desktop.env[name];
    host = await startAutomatedHost({ desktop });
    await pageReady(host.driver);
  });

  afterAll(async () => {
    const desktop = host?.desktop;
    await host?.stop();
    desktop?.remove();
  });

  test("the window's process maps no software GL, while the web process draws with it", () => {
    expect(mappedFiles(host.hostPid())).not.toMatch(SOFTWARE_GL);
    // The page is drawn: the web process has its EGL display on Mesa's software rasteriser.
    expect(mappedFiles(webProcessPid())).toMatch(SOFTWARE_GL);
  });

  test("the default browser starts without the host's rendering overrides", async () => {
    const webEnvironment = environ(webProcessPid());
    for (const [name, value] of OVERRIDES)
      expect(webEnvironment, "the web engine runs with the override").toContain(`${name}=${value}`);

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
    for (const [name] of OVERRIDES) expect(start.env).not.toHaveProperty(name);
    // Everything else is the user's session as it was.
    expect(start.env.HOME).toBe(host.env.HOME);
    expect(start.env.DISPLAY).toBe(process.env.DISPLAY);
    expect(start.env.DBUS_SESSION_BUS_ADDRESS).toBe(process.env.DBUS_SESSION_BUS_ADDRESS);
  });
});
