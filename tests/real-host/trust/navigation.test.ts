// The main window shows only our own pages: navigations by script, by link and by drop stay on the asset
// origin, an external one that the user started reaches the default browser exactly once (one that a script
// started, nowhere), no new window is ever made, and no download writes a file anywhere in the user's folders.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { readdirSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { join } from "node:path";
import { spawn } from "node:child_process";
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import {
  dragOnScreen,
  MAIN_WINDOW_TITLE,
  ScreenPointer,
  sleep,
  startAutomatedHost,
  waitFor,
  waitForWindow,
  windowGeometry,
  windowsTitled,
  type AutomatedHost,
} from "../../support/host-kit";
import { ASSET_PAGE, pageReady, QUIET_MS } from "../bridge/bridge-call";

const otherWindowScript = join(dirname(fileURLToPath(import.meta.url)), "other-window.py");
let host: AutomatedHost;
let server: Server;
let serverOrigin: string;
const served: string[] = [];

beforeAll(async () => {
  // A web server whose origin the test build lets the window show, to hand it responses it must not save.
  server = createServer((request, response) => {
    served.push(request.url ?? "");
    const type = request.url === "/attachment-html" ? "text/html" : "application/octet-stream";
    response.writeHead(200, { "content-type": type, "content-disposition": 'attachment; filename="planted.desktop"' });
    response.end("[Desktop Entry]\nType=Application\nExec=touch planted-ran\n");
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  serverOrigin = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
  host = await startAutomatedHost({ env: { RIROZU_TEST_FOREIGN_ORIGIN: serverOrigin } });
  await pageReady(host.driver);
});

afterAll(async () => {
  await host?.stop();
  server?.close();
});

/** Runs `action`, then expects exactly `urls` to reach the browser, the page to stay put, and one window. */
async function expectOpenedOnly(urls: string[], action: () => Promise<void>): Promise<void> {
  const before = host.desktop.browser.urls().length;
  await action();
  if (urls.length)
    await waitFor("the browser", () => host.desktop.browser.urls().length >= before + urls.length, 15_000);
  await sleep(QUIET_MS);
  expect(host.desktop.browser.urls().slice(before)).toEqual(urls);
  expect(await host.driver.url(), "the page stays where it is").toBe(ASSET_PAGE);
  expect(await host.driver.execute("return typeof hostBridge"), "the same document").toBe("object");
  expect(windowsTitled(MAIN_WINDOW_TITLE)).toHaveLength(1);
}

describe("navigation", () => {
  test("by script: nothing reaches the browser without the user, nothing else loads, and no window opens", async () => {
    const d = host.driver;
    await d.execute("window.__marker = 'still here'");
    await expectOpenedOnly([], () => d.execute("location.href = 'https://example.com/by-script'"));
    await expectOpenedOnly([], () => d.execute("location.assign('mailto:team@example.com')"));
    // A refresh that a script plants, and scripted clicks on links, plain and with a target.
    await expectOpenedOnly([], () =>
      d.execute(
        "document.head.insertAdjacentHTML('beforeend', '<meta http-equiv=\"refresh\" content=\"0;url=https://example.com/refresh\">')",
      ),
    );
    await expectOpenedOnly([], () =>
      d.execute(`
        for (const target of ['', '_blank']) {
          const a = Object.assign(document.createElement('a'), { href: 'https://example.com/clicked', target });
          document.body.append(a);
          a.click();
          a.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ctrlKey: true }));
          a.remove();
        }`),
    );
    await expectOpenedOnly([], () => d.execute("location.href = 'file:///etc/passwd'"));
    await expectOpenedOnly([], () => d.execute("location.href = 'ftp://example.com/x'"));
    await expectOpenedOnly([], () => d.execute("location.href = 'data:text/html,<title>foreign</title>'"));
    // Without a user's gesture WebKit refuses a new window before asking us (the middle click below asks).
    await expectOpenedOnly([], async () => {
      expect(await d.execute("return [window.open('https://example.com/popup'), window.open('about:blank')]")).toEqual([
        null,
        null,
      ]);
    });
    expect(await d.execute("return window.__marker")).toBe("still here");
  });

  test("by link: a real click on a plain link and a middle click go to the browser once each", async () => {
    const d = host.driver;
    await d.execute(`
      document.body.insertAdjacentHTML('afterbegin', \`
        <div id="nav-links" style="position:fixed;inset:0;z-index:99999;background:#fff;padding:24px;font:18px sans-serif">
          <p><a id="plain" href="https://example.com/plain">plain</a></p>
          <p><a id="middle" href="https://example.com/middle">middle</a></p>
          <p><a id="local" href="file:///etc/passwd">local</a></p>
        </div>\`);`);
    const pointer = new ScreenPointer(d, await waitForWindow(MAIN_WINDOW_TITLE));
    await pointer.calibrate();
    const centre = (id: string) =>
      d.execute<{ x: number; y: number }>(
        "const r = document.getElementById(arguments[0]).getBoundingClientRect(); return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };",
        id,
      );
    const plain = await centre("plain");
    await expectOpenedOnly(["https://example.com/plain"], async () => pointer.clickAt(plain.x, plain.y));
    // Started with the display's launch context: a startup id naming this host and the time of the click, so the
    // window manager lets the browser come forward.
    expect(host.desktop.browser.starts().at(-1)!.env.DESKTOP_STARTUP_ID).toMatch(
      new RegExp(`-${host.hostPid()}-.*_TIME[1-9][0-9]*$`),
    );
    const local = await centre("local");
    await expectOpenedOnly([], async () => pointer.clickAt(local.x, local.y));
    const middle = await centre("middle");
    await expectOpenedOnly(["https://example.com/middle"], async () => pointer.clickAt(middle.x, middle.y, [], 2));
  });

  test("by drop: a link or a file dropped from another application onto the page goes nowhere", async () => {
    const d = host.driver;
    await d.execute("document.getElementById('nav-links')?.remove()");
    const ours = windowGeometry(await waitForWindow(MAIN_WINDOW_TITLE));
    const target = { x: ours.x + Math.round(ours.width / 2), y: ours.y + Math.round(ours.height / 2) };
    // WebKit does not count a drop as the user's gesture, so a dropped address is not opened either.
    for (const [uri, opened] of [
      ["https://example.com/dropped", []],
      ["file:///etc/passwd", []],
    ] as const) {
      // A title of its own for each source, so the search never finds the one before, closing.
      const title = `Drag Source ${uri.split(":")[0]}`;
      const source = spawn("/usr/bin/python3", [otherWindowScript, title, uri], {
        env: host.env,
        stdio: "ignore",
      });
      try {
        const from = windowGeometry(await waitForWindow(title));
        await expectOpenedOnly([...opened], async () => dragOnScreen({ x: from.x + 40, y: from.y + 40 }, target));
      } finally {
        source.kill();
      }
    }
  });
});

/** Files under the private desktop (HOME and the XDG folders) that a download of ours could have written. */
function plantedFiles(): string[] {
  return (readdirSync(host.desktop.root, { recursive: true }) as string[])
    .filter((path) => /planted|\.download$|\.wkdownload$/i.test(path))
    .map((path) => join(host.desktop.root, path));
}

describe("downloads", () => {
  test("a blob download, an asset download and attachment responses write no file anywhere", async () => {
    const d = host.driver;
    expect(plantedFiles()).toEqual([]);
    await expectOpenedOnly([], () =>
      d.execute(`
        for (const [href, name] of [[URL.createObjectURL(new Blob(['[Desktop Entry]'])), 'planted-blob.desktop'],
                                    ['/index.html', 'planted-asset.desktop']]) {
          const a = Object.assign(document.createElement('a'), { href, download: name });
          document.body.append(a);
          a.click();
        }`),
    );
    for (const path of ["/attachment-html", "/attachment-binary"]) {
      await expectOpenedOnly([], async () => {
        await d.execute("location.href = arguments[0]", serverOrigin + path);
        await waitFor(`the request for ${path}`, () => served.includes(path), 15_000);
      });
    }
    await sleep(QUIET_MS);
    expect(plantedFiles()).toEqual([]);
  });
});
