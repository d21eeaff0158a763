// rirozu:// URLs reaching the running host: the one it was started with, second launches (one and
// a burst), and the installed desktop entry through `gio open`; the page hears each once.
import { afterAll, beforeAll, expect, test } from "vitest";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { sleep, startAutomatedHost, waitFor, type AutomatedHost } from "../../support/host-kit";
import { call, pageReady, QUIET_MS } from "./bridge-call";

const STARTED_WITH = "rirozu://auth/callback?code=started&state=s0";
let host: AutomatedHost;

beforeAll(async () => {
  // No handler registered in the desktop: the installed entry below must be what routes gio open.
  host = await startAutomatedHost({ args: [STARTED_WITH], registerScheme: false });
  await pageReady(host.driver);
});

afterAll(async () => {
  await host?.stop();
});

const heardCount = () => host.driver.execute<number>("return __heard.length");

test("the URL that started the application is in launch_urls", async () => {
  expect(await call(host.driver, "launch_urls")).toEqual({ ok: true, value: [STARTED_WITH] });
});

test("a second launch with a rirozu URL reaches the listeners once, then is in launch_urls", async () => {
  await host.driver.run(`
    window.__heard = []; window.__dropped = [];
    // A listener that throws must not keep the emission from the others.
    await hostBridge.call('listen', { event: 'url-opened', target: { kind: 'Any' },
      handler: hostBridge.addCallback(() => { throw new Error('listener failure'); }) });
    const handler = hostBridge.addCallback((e) => __heard.push(e));
    window.__id = await hostBridge.call('listen', { event: 'url-opened', target: { kind: 'Any' }, handler });
    const dropped = await hostBridge.call('listen', { event: 'url-opened', target: { kind: 'Any' },
      handler: hostBridge.addCallback((e) => __dropped.push(e)) });
    hostBridge.dropListener('url-opened', dropped);  // page-side record gone, host-side one still there`);
  const url = "rirozu://auth/callback?code=second&state=s1";
  await host.launchAgain(url);
  await waitFor("url-opened", async () => (await heardCount()) > 0);
  await sleep(QUIET_MS);
  const { heard, dropped, id } = await host.driver.execute<{ heard: unknown[]; dropped: unknown[]; id: unknown }>(
    "return { heard: __heard, dropped: __dropped, id: __id }",
  );
  expect(heard).toEqual([{ event: "url-opened", id, payload: [url] }]);
  expect(dropped).toEqual([]);
  expect(await call(host.driver, "launch_urls")).toEqual({ ok: true, value: [url] });
  expect(await call(host.driver, "launch_urls"), "reading does not empty the store").toEqual({
    ok: true,
    value: [url],
  });
});

test("a second launch with a byte that is not UTF-8 delivers the URL with that byte percent-encoded", async () => {
  await host.driver.execute("__heard.length = 0");
  // Node passes arguments as UTF-8, so the raw byte 0x8B (octal 213) is made by printf.
  const stderr = execFileSync(
    "sh",
    ["-c", 'exec "$0" "$(printf \'rirozu://auth/callback?code=\\213%%8b\u00e4&state=s3\')" 2>&1', host.hostExe],
    {
      env: host.env,
      encoding: "utf8",
      timeout: 20_000,
    },
  );
  expect(stderr, "the launching process reports nothing").toBe("");
  const delivered = "rirozu://auth/callback?code=%8B%8b\u00e4&state=s3";
  await waitFor("url-opened", async () => (await heardCount()) > 0);
  expect(await host.driver.execute("return __heard.map((e) => e.payload)")).toEqual([[delivered]]);
  expect(await call(host.driver, "launch_urls")).toEqual({ ok: true, value: [delivered] });
});

test("a burst of launches: every URL arrives once, and the store holds the last list delivered", async () => {
  await host.driver.execute("__heard.length = 0");
  const urls = [1, 2, 3, 4, 5].map((n) => `rirozu://auth/callback?code=burst${n}&state=s`);
  await Promise.all(urls.map((url) => host.launchAgain(url)));
  await waitFor("every url-opened", async () => (await heardCount()) >= urls.length);
  await sleep(QUIET_MS);
  const payloads = await host.driver.execute<string[][]>("return __heard.map((e) => e.payload)");
  expect(payloads.flat().sort()).toEqual([...urls].sort());
  expect(payloads.every((p) => p.length === 1)).toBe(true);
  expect(await call(host.driver, "launch_urls")).toEqual({ ok: true, value: payloads.at(-1) });
});

test("the installed desktop entry routes rirozu URLs from gio open to the running application", async () => {
  const build = process.env.RIROZU_BUILD_DIR;
  expect(build, "RIROZU_BUILD_DIR names the build tree").toBeTruthy();
  const prefix = join(host.desktop.root, "prefix");
  execFileSync("cmake", ["--install", build!, "--prefix", prefix, "--component", "desktop"], { stdio: "ignore" });
  const desktopFile = join(prefix, "share/applications/com.rirozu.Control.desktop");
  const entry = readFileSync(desktopFile, "utf8");
  expect(entry.split("\n"), entry).toContain(`Exec=${prefix}/bin/rirozu-control %u`);
  expect(entry).toMatch(/^MimeType=x-scheme-handler\/rirozu;$/m);
  execFileSync("desktop-file-validate", [desktopFile]);
  for (const size of ["32x32", "32x32@2", "128x128", "128x128@2", "256x256"]) {
    expect(existsSync(join(prefix, `share/icons/hicolor/${size}/apps/com.rirozu.Control.png`)), size).toBe(true);
  }
  expect(readFileSync(join(prefix, "share/applications/mimeinfo.cache"), "utf8")).toMatch(/x-scheme-handler\/rirozu=/);

  await host.driver.execute("__heard.length = 0");
  const url = "rirozu://auth/callback?code=a&state=b";
  host.desktop.gioOpen(url, { XDG_DATA_DIRS: `${join(prefix, "share")}:/usr/share` });
  await waitFor("url-opened from gio open", async () => (await heardCount()) > 0);
  await sleep(QUIET_MS);
  expect(await host.driver.execute("return __heard.map((e) => e.payload)")).toEqual([[url]]);
});
