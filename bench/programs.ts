// The programs compared: a WebKit program (the host or the bare baseline) timed from its start to
// the "load-finished" it prints, and Debian's Chromium in app mode timed to its `load` event. Each
// runs as its own process group in a private desktop, and stopping it ends all its processes.
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type Browser, type Page } from "playwright-core";
import { PrivateDesktop, ProcessGroup, sleep, waitForBusNameReleased } from "../tests/support/host-kit";

export interface Started {
  ms: number;
  pid: number;
  /** Wall-clock time of the spawn (ms since the epoch, sub-millisecond), for the program's own time marks. */
  spawnedAt: number;
  /** What the program printed so far. */
  output(): string;
  stop(): Promise<void>;
}

/** Starts a WebKit program that prints "load-finished"; resolves with the time to it (ms). */
export async function webkitStart(exe: string, args: string[], extraEnv: NodeJS.ProcessEnv = {}): Promise<Started> {
  // Each run gets its own XDG folders; a renderer choice comes from the caller only.
  const desktop = PrivateDesktop.create({ gskRenderer: null });
  const start = performance.now();
  const spawnedAt = performance.timeOrigin + start;
  const group = ProcessGroup.start(exe, args, { env: { ...desktop.env, ...extraEnv, RIROZU_TEST_LOAD_MARK: "1" } });
  const stop = async () => {
    await group.stop();
    await waitForBusNameReleased();
    desktop.remove();
  };
  try {
    await group.waitForOutput("load-finished", 60_000);
  } catch (error) {
    await stop();
    throw error;
  }
  return { ms: performance.now() - start, pid: group.pid, spawnedAt, output: () => group.stdout, stop };
}

const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--no-first-run",
  "--no-default-browser-check",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--password-store=basic",
  "--window-size=1200,800",
];

/** Chromium in app mode on the page served from localhost; start-up = spawn → `load` event end. */
export async function chromiumStart(url: string): Promise<Started & { browser: Browser; page: Page }> {
  const home = mkdtempSync(join(tmpdir(), "rirozu-bench-chromium-"));
  const spawnedAt = performance.timeOrigin + performance.now();
  const group = ProcessGroup.start(
    "/usr/bin/chromium",
    [...CHROMIUM_ARGS, `--user-data-dir=${home}`, "--remote-debugging-port=0", `--app=${url}`],
    { env: { ...process.env, GTK_USE_PORTAL: "0" } },
  );
  const stop = async () => {
    await group.stop();
    rmSync(home, { recursive: true, force: true });
  };
  try {
    const { browser, page } = await connect(home, url);
    await page.waitForFunction(() => performance.timing.loadEventEnd > 0, undefined, { timeout: 60_000 });
    const loadEnd = await page.evaluate(() => performance.timing.loadEventEnd);
    return {
      ms: loadEnd - spawnedAt,
      pid: group.pid,
      spawnedAt,
      output: () => group.stdout,
      browser,
      page,
      stop: async () => {
        await browser.close().catch(() => {});
        await stop();
      },
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

/** Attaches to the Chromium whose profile is `home` and finds its app page. */
async function connect(home: string, url: string): Promise<{ browser: Browser; page: Page }> {
  const portFile = join(home, "DevToolsActivePort");
  const deadline = Date.now() + 60_000;
  while (!existsSync(portFile) || readFileSync(portFile, "utf8").split("\n").length < 2) {
    if (Date.now() > deadline) throw new Error("Chromium did not open its debugging port");
    await sleep(20);
  }
  const port = readFileSync(portFile, "utf8").split("\n")[0];
  const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
  let page = browser
    .contexts()[0]
    ?.pages()
    .find((p) => p.url().startsWith(url));
  while (!page) {
    if (Date.now() > deadline) throw new Error("Chromium app page not found");
    await sleep(20);
    page = browser
      .contexts()[0]
      ?.pages()
      .find((p) => p.url().startsWith(url));
  }
  return { browser, page };
}
