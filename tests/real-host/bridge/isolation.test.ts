// Who may reach the bridge in the real host: the product page on the asset origin through
// hostBridge only (never the message handler itself); not a foreign page, nor the asset page
// inside a foreign page's frame.
import { afterAll, beforeAll, expect, test } from "vitest";
import { createServer, type Server } from "node:http";
import { sleep, startAutomatedHost, waitFor, type AutomatedHost } from "../../support/host-kit";
import { ASSET_PAGE, call, pageReady, QUIET_MS } from "./bridge-call";

let host: AutomatedHost;
let foreignServer: Server;
let foreignOrigin: string;

beforeAll(async () => {
  foreignServer = createServer((request, response) => {
    response.setHeader("content-type", "text/html");
    response.end(
      request.url?.startsWith("/foreign")
        ? `<!doctype html><title>foreign</title><iframe id="own" src="${ASSET_PAGE}"></iframe>`
        : "not found",
    );
  });
  await new Promise<void>((resolve) => foreignServer.listen(0, "127.0.0.1", resolve));
  foreignOrigin = `http://127.0.0.1:${(foreignServer.address() as { port: number }).port}`;
  // The window shows no foreign page unless a test build is told to allow one, as here.
  host = await startAutomatedHost({
    args: ["rirozu://auth/callback?code=started&state=s0"],
    env: { RIROZU_TEST_FOREIGN_ORIGIN: foreignOrigin },
  });
  await pageReady(host.driver);
});

afterAll(async () => {
  await host?.stop();
  foreignServer?.close();
});

test("hostBridge is in the page, the message handler is not", async () => {
  const found = await host.driver.execute(
    `return [typeof window.hostBridge, typeof hostBridge.call, typeof hostBridge.addCallback,
             typeof hostBridge.dropListener, typeof (window.webkit && window.webkit.messageHandlers &&
             window.webkit.messageHandlers.rirozuBridge)]`,
  );
  expect(found).toEqual(["object", "function", "function", "function", "undefined"]);
});

test("a foreign page, and the asset page inside its frame, cannot reach the bridge", async () => {
  const d = host.driver;
  const before = host.desktop.browser.starts().length;
  const stored = await call(d, "launch_urls");
  await d.navigate(`${foreignOrigin}/foreign.html`);
  // A forged request, as the page's own hostBridge would send it; nothing may answer it.
  const forge = `
    window.__answers = [];
    document.addEventListener('rirozu-bridge-response', (e) => __answers.push(e.detail));
    document.dispatchEvent(new CustomEvent('rirozu-bridge-request',
      { detail: JSON.stringify({ id: 1, cmd: 'open_external', args: { url: 'https://example.com/forged' } }) }));
    return [typeof window.hostBridge,
            typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.rirozuBridge)];`;
  expect(await d.execute(forge)).toEqual(["undefined", "undefined"]);

  const frame = await d.find("#own");
  await waitFor("the framed asset page", async () => {
    await d.switchToFrame(frame);
    const href = await d.execute("return location.href");
    await d.switchToFrame(null);
    return href === ASSET_PAGE;
  });
  await d.switchToFrame(frame);
  expect(await d.execute(forge)).toEqual(["undefined", "undefined"]);
  await sleep(QUIET_MS);
  expect(await d.execute("return __answers")).toEqual([]);
  await d.switchToFrame(null);
  expect(await d.execute("return __answers")).toEqual([]);
  expect(host.desktop.browser.starts().length, "nothing was opened").toBe(before);

  // Back on the asset origin the bridge works again, and the store outlived the page.
  await d.navigate(ASSET_PAGE);
  await pageReady(d);
  expect(await call(d, "launch_urls")).toEqual(stored);
});
