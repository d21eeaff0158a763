// One running host under a long, bounded load: bridge round trips, asset requests and URL deliveries
// from the operating system's route. Nothing may fail, and the host's memory must settle.
import { afterAll, beforeAll, expect, test } from "vitest";
import { execFile } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { startRealHost, removeDesktop, type RealHost } from "../support/real-host";

const run = promisify(execFile);
const BRIDGE_TRIPS = Number(process.env.SOAK_BRIDGE_TRIPS ?? 10_000);
const ASSET_REQUESTS = Number(process.env.SOAK_ASSET_REQUESTS ?? 10_000);
const DELIVERIES = Number(process.env.SOAK_DELIVERIES ?? 1_000);
const RSS_LIMIT_KB = 5 * 1024;

let host: RealHost;

beforeAll(async () => {
  host = await startRealHost();
  await host.driver.waitFor("document.querySelector('.sign-in-button') && window.hostBridge", 20_000, "the page");
});

afterAll(async () => {
  await host?.stop();
  if (host) removeDesktop(host.home);
});

/** The host process of this run: our executable, started with this run's private data folder. */
function hostPid(): number {
  const exe = process.env.RIROZU_HOST!;
  const marker = `XDG_DATA_HOME=${join(host.home, "data")}\0`;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const argv0 = readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0")[0];
      if (argv0 === exe && readFileSync(`/proc/${entry}/environ`, "utf8").includes(marker)) return Number(entry);
    } catch {
      // gone, or not ours to read
    }
  }
  throw new Error("host process not found");
}

/** The host and every process below it (WebKit's helpers, some inside their sandbox), by name, with resident size in kB. */
function residentSizes(pid: number): Record<string, number> {
  const parents = new Map<number, number>();
  const names = new Map<number, string>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
      names.set(Number(entry), stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")));
    } catch {
      // gone
    }
  }
  const below = (p: number): boolean => p === pid || (parents.has(p) && p > 1 && below(parents.get(p)!));
  const sizes: Record<string, number> = {};
  for (const [p, name] of names) {
    if (!below(p)) continue;
    try {
      const kb = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${p}/status`, "utf8"))?.[1] ?? 0);
      const key = p === pid ? "host" : name;
      sizes[key] = (sizes[key] ?? 0) + kb;
    } catch {
      // gone
    }
  }
  return sizes;
}

function inPage<T>(body: string, ...args: unknown[]): Promise<T> {
  return host.driver.executeAsync<T>(
    `const done = arguments[arguments.length - 1];
     (async (args) => { ${body} })([...arguments].slice(0, -1)).then(done, (e) => done({ failed: String(e && e.stack || e) }));`,
    ...args,
  );
}

/** `count` bridge round trips, 8 in flight; each answer must be the store's value. */
function bridgeTrips(count: number) {
  return inPage<{ ok: number; wrong: unknown[] }>(
    `let ok = 0; const wrong = []; let next = 0;
     const expected = JSON.stringify(await hostBridge.call("launch_urls"));
     const worker = async () => {
       while (next < args[0]) {
         next++;
         const value = await hostBridge.call("launch_urls").catch((e) => ({ error: String(e) }));
         if (JSON.stringify(value) === expected) ok++; else if (wrong.length < 5) wrong.push(value);
       }
     };
     await Promise.all(Array.from({ length: 8 }, worker));
     return { ok, wrong };`,
    count,
  );
}

/** `count` asset requests over the page's files and unknown paths, 8 in flight; each must be whole. */
function assetRequests(count: number) {
  return inPage<{ ok: number; wrong: unknown[] }>(
    `const files = ["/", "/index.html", "/projects/42?x=1", "/assets/",
       ...[...document.querySelectorAll("script[src], link[rel=stylesheet]")].map((e) => new URL(e.src || e.href).pathname)];
     const expected = {};
     for (const path of files) expected[path] = (await (await fetch(path, { cache: "no-store" })).arrayBuffer()).byteLength;
     let ok = 0; const wrong = []; let next = 0;
     const worker = async () => {
       while (next < args[0]) {
         const path = files[next++ % files.length];
         try {
           const r = await fetch(path, { cache: "no-store" });
           const size = (await r.arrayBuffer()).byteLength;
           if (r.status === 200 && size === expected[path] && size > 0) ok++;
           else if (wrong.length < 5) wrong.push({ path, status: r.status, size });
         } catch (e) {
           if (wrong.length < 5) wrong.push({ path, error: String(e) });
         }
       }
     };
     await Promise.all(Array.from({ length: 8 }, worker));
     return { ok, wrong };`,
    count,
  );
}

/** Hands URLs to the running application over its session-bus interface, as the desktop's route does. */
async function deliver(urls: string[]): Promise<void> {
  for (const url of urls) {
    await run(
      "gdbus",
      ["call", "--session", "--dest", "com.rirozu.Control", "--object-path", "/com/rirozu/Control",
        "--method", "org.gtk.Application.Open", `['${url}']`, "", "{}"],
      { env: host.env, timeout: 10_000 },
    );
  }
}

async function heard(): Promise<string[][]> {
  return host.driver.execute<string[][]>("return window.__heard.map((e) => e.payload)");
}

async function settle(): Promise<void> {
  // Let WebKit finish pending work and return freed memory before the next reading.
  await new Promise((r) => setTimeout(r, 3_000));
}

test(`${BRIDGE_TRIPS} bridge round trips, ${ASSET_REQUESTS} asset requests and ${DELIVERIES} deliveries: no failure, host RSS growth ≤ 5 MB`, async () => {
  const pid = hostPid();
  await inPage(
    `window.__heard = [];
     const handler = hostBridge.addCallback((e) => __heard.push(e));
     await hostBridge.call("listen", { event: "url-opened", target: { kind: "Any" }, handler });`,
  );

  // Warm-up: caches, pools and lazily built state are made here, not counted as growth.
  const warm = `rirozu://auth/callback?code=warm&state=s`;
  expect((await bridgeTrips(500)).ok).toBe(500);
  expect((await assetRequests(500)).ok).toBe(500);
  await deliver(Array.from({ length: 20 }, () => warm));
  await host.driver.waitFor("window.__heard.length >= 20", 20_000, "the warm-up deliveries");
  await inPage("window.__heard.length = 0;");
  await settle();
  const before = residentSizes(pid);

  const started = Date.now();
  const trips = await bridgeTrips(BRIDGE_TRIPS);
  const tripsMs = Date.now() - started;
  expect(trips).toEqual({ ok: BRIDGE_TRIPS, wrong: [] });

  const assetsStarted = Date.now();
  const assets = await assetRequests(ASSET_REQUESTS);
  const assetsMs = Date.now() - assetsStarted;
  expect(assets).toEqual({ ok: ASSET_REQUESTS, wrong: [] });

  const urls = Array.from({ length: DELIVERIES }, (_, i) => `rirozu://auth/callback?code=soak${i}&state=s${i % 7}`);
  const deliveriesStarted = Date.now();
  await deliver(urls);
  await host.driver.waitFor(`window.__heard.length >= ${DELIVERIES}`, 60_000, "every delivery");
  const deliveriesMs = Date.now() - deliveriesStarted;
  await new Promise((r) => setTimeout(r, 500));
  // Each URL once, in the order sent, one URL per emission; the store holds the last.
  expect(await heard()).toEqual(urls.map((url) => [url]));
  expect(await inPage(`return await hostBridge.call("launch_urls");`)).toEqual([urls.at(-1)]);

  await inPage("window.__heard.length = 0;");
  await settle();
  const after = residentSizes(pid);
  const growth = Object.fromEntries(Object.keys(after).map((name) => [name, after[name] - (before[name] ?? 0)]));
  console.log(
    [
      `bridge: ${trips.ok} round trips in ${tripsMs} ms`,
      `assets: ${assets.ok} requests in ${assetsMs} ms`,
      `deliveries: ${DELIVERIES} url-opened in ${deliveriesMs} ms`,
      `RSS kB before ${JSON.stringify(before)}`,
      `RSS kB after  ${JSON.stringify(after)}`,
      `RSS growth kB ${JSON.stringify(growth)}`,
    ].join("\n"),
  );
  expect(growth.host).toBeLessThanOrEqual(RSS_LIMIT_KB);
  expect(existsSync(`/proc/${pid}`)).toBe(true);
});
