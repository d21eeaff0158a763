// open_external and link interception in the real host: what reaches the scripted default browser,
// exactly once and unchanged, and what is refused before any program is started.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  artifactsDir,
  MAIN_WINDOW_TITLE,
  ScreenPointer,
  sleep,
  startAutomatedHost,
  waitFor,
  waitForWindow,
  type AutomatedHost,
} from "../../support/host-kit";
import { ASSET_PAGE, call, pageReady, QUIET_MS } from "./bridge-call";

const artifacts = artifactsDir("host-bridge");
let host: AutomatedHost;

beforeAll(async () => {
  host = await startAutomatedHost();
  await pageReady(host.driver);
});

afterAll(async () => {
  await host?.stop();
});

describe("open_external", () => {
  test("hands each URL in scope to the browser once, unchanged, as its only argument; shell words stay text", async () => {
    const canary = join(host.desktop.root, "pwned");
    const urls = [
      "https://example.com/login?state=a%20b&redirect=rirozu%3A%2F%2Fauth&x=\u00fc#top",
      `https://example.com/a;touch\${IFS}${canary}`,
      `https://example.com/$(touch\${IFS}${canary})`,
      "https://example.com/`id`|cat&x='1'\"2\">out<in",
      `mailto:-oProxyCommand=touch\${IFS}${canary}@example.com`,
      "tel:;rm${IFS}-rf${IFS}~",
      "http://--help/",
    ];
    const before = host.desktop.browser.starts().length;
    for (const url of urls)
      expect(await call(host.driver, "open_external", { url }), url).toEqual({ ok: true, value: null });
    await waitFor("the browser", () => host.desktop.browser.starts().length >= before + urls.length, 15_000);
    await sleep(QUIET_MS);
    const starts = host.desktop.browser.starts().slice(before);
    // Each URL is opened on a worker thread of its own, so the browsers may start in any order.
    expect(starts.map((s) => s.args).sort()).toEqual(urls.map((url) => [url]).sort());
    // Started in the user's session, where a real browser could show its window.
    for (const { env } of starts) {
      expect(env.DISPLAY).toBe(process.env.DISPLAY);
      expect(env.DBUS_SESSION_BUS_ADDRESS).toBe(process.env.DBUS_SESSION_BUS_ADDRESS);
    }
    expect(existsSync(canary)).toBe(false);
  });

  test("URLs outside the scope, options in disguise, and a named application are refused with the exact text", async () => {
    const before = host.desktop.browser.starts().length;
    const refused: [Record<string, string>, string][] = [
      [{ url: "HTTPS://example.com/" }, "HTTPS://example.com/"],
      [{ url: "ftp://example.com/file" }, "ftp://example.com/file"],
      [{ url: "file:///etc/passwd" }, "file:///etc/passwd"],
      [{ url: "-https://example.com/" }, "-https://example.com/"],
      [{ url: "--version" }, "--version"],
      [{ url: "-oProxyCommand=id" }, "-oProxyCommand=id"],
      [{ url: " https://example.com/" }, " https://example.com/"],
      [{ url: "https://example.com/", with: "firefox" }, "https://example.com/"],
      [{ url: "https://example.com/", with: "" }, "https://example.com/"],
    ];
    for (const [args, url] of refused) {
      expect(await call(host.driver, "open_external", args), JSON.stringify(args)).toEqual({
        ok: false,
        error: `Not allowed to open url ${url}`,
      });
    }
    const huge = await call(host.driver, "open_external", {
      url: `https://example.com/${"a".repeat(2 * 1024 * 1024)}`,
    });
    expect(huge).toEqual({ ok: false, error: "bridge message too large" });
    await sleep(QUIET_MS);
    expect(host.desktop.browser.starts().length).toBe(before);
  });
});

describe("other commands", () => {
  test("an unknown command, a bad event name and a message that is not JSON are refused", async () => {
    const other = await call(host.driver, "set_title", { title: "x" });
    expect(other.ok).toBe(false);
    expect(!other.ok && other.error).toMatch(/not allowed/);
    expect(await call(host.driver, "listen", { event: "url opened", target: { kind: "Any" }, handler: 1 })).toEqual({
      ok: false,
      error: "only alphanumeric, '-', '/', ':', '_' permitted for event names: url opened",
    });
    const notJson = await host.driver.run<string>(
      'try { await hostBridge.call("listen", { handler: 1n }); } catch (e) { return String(e); }',
    );
    expect(notJson).toMatch(/not JSON/);
  });
});

describe("link interception", () => {
  test("hands external link clicks to the browser and leaves the rest alone", async () => {
    const d = host.driver;
    await d.execute(`
      document.body.insertAdjacentHTML('afterbegin', \`
        <div id="links" style="position:fixed;inset:0;z-index:99999;background:#fff;padding:8px;font:16px sans-serif">
          <p><a id="blank" target="_blank" href="https://example.com/blank">blank</a></p>
          <p><a id="ctrl" href="https://example.com/ctrl">ctrl</a></p>
          <p><a id="shift" href="https://example.com/shift">shift</a></p>
          <p><a id="plain" href="https://example.com/plain">plain</a></p>
          <p><a id="alt" target="_blank" href="https://example.com/alt">alt</a></p>
          <p><a id="prevented" target="_blank" href="https://example.com/prevented">prevented</a></p>
          <p><a id="ftp" target="_blank" href="ftp://example.com/ftp">ftp</a></p>
          <p><span id="shadow-host"></span></p>
        </div>\`);
      const root = document.getElementById('shadow-host').attachShadow({ mode: 'open' });
      root.innerHTML = '<a target="_blank" href="https://example.com/shadow"><b id="inner">shadow</b></a>';
      document.getElementById('prevented').addEventListener('click', (e) => e.preventDefault());
      // Registered after the interception: whatever it left alone stays in the page.
      window.__leftAlone = [];
      window.addEventListener('click', (e) => {
        if (!e.defaultPrevented) { __leftAlone.push(e.composedPath()[0].id || e.composedPath()[0].textContent); e.preventDefault(); }
      });`);
    const pointer = new ScreenPointer(d, await waitForWindow(MAIN_WINDOW_TITLE));
    await pointer.calibrate();
    await d.execute("__leftAlone.length = 0");
    const before = host.desktop.browser.urls().length;
    const clicks: [string, string[]][] = [
      ["#blank", []],
      ["#ctrl", ["ctrl"]],
      ["#shift", ["shift"]],
      ["#plain", []],
      ["#alt", ["alt"]],
      ["#prevented", []],
      ["#ftp", []],
      ["shadow", []],
    ];
    for (const [selector, keys] of clicks) {
      const rect = await d.execute<{ x: number; y: number }>(
        `const el = arguments[0] === 'shadow' ? document.getElementById('shadow-host').shadowRoot.getElementById('inner')
                                              : document.querySelector(arguments[0]);
         const r = el.getBoundingClientRect(); return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };`,
        selector,
      );
      pointer.clickAt(rect.x, rect.y, keys);
    }
    writeFileSync(join(artifacts, "link-interception.png"), await d.screenshot());
    const expected = ["blank", "ctrl", "shift", "shadow"].map((n) => `https://example.com/${n}`);
    await waitFor(
      "the intercepted links",
      () => host.desktop.browser.urls().length >= before + expected.length,
      15_000,
    );
    await sleep(QUIET_MS);
    expect(host.desktop.browser.urls().slice(before).sort()).toEqual(expected.sort());
    expect((await d.execute<string[]>("return __leftAlone")).sort()).toEqual(["alt", "ftp", "plain"]);
    expect(await d.url(), "the page stays where it is").toBe(ASSET_PAGE);
  });
});
