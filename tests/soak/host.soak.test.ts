// One running host under a long, bounded load: bridge round trips, asset requests and URL deliveries
// from the operating system's route. Nothing may fail, and the host's memory must settle.
import { afterAll, beforeAll, expect, test } from "vitest";
import { existsSync } from "node:fs";
import { openInApplication, residentKiBByName, startAutomatedHost, type AutomatedHost } from "../support/host-kit";

const BRIDGE_TRIPS = Number(process.env.SOAK_BRIDGE_TRIPS ?? 10_000);
const ASSET_REQUESTS = Number(process.env.SOAK_ASSET_REQUESTS ?? 10_000);
const DELIVERIES = Number(process.env.SOAK_DELIVERIES ?? 1_000);
const RSS_LIMIT_KB = 5 * 1024;

let host: AutomatedHost;

beforeAll(async () => {
  host = await startAutomatedHost();
  await host.driver.waitFor("document.querySelector('.sign-in-button') && window.hostBridge", 20_000, "the page");
});

afterAll(async () => {
  await host?.stop();
});

/** `count` bridge round trips, 8 in flight; each answer must be the store's value. */
function bridgeTrips(count: number) {
  return host.driver.run<{ ok: number; wrong: unknown[] }>(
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
  return host.driver.run<{ ok: number; wrong: unknown[] }>(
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
function deliver(urls: string[]): void {
  for (const url of urls) openInApplication(url, host.env);
}

async function heard(): Promise<string[][]> {
  return host.driver.execute<string[][]>("return window.__heard.map((e) => e.payload)");
}

async function settle(): Promise<void> {
  // Let WebKit finish pending work and return freed memory before the next reading.
  await new Promise((r) => setTimeout(r, 3_000));
}

test(`${BRIDGE_TRIPS} bridge round trips, ${ASSET_REQUESTS} asset requests and ${DELIVERIES} deliveries: no failure, host RSS growth ≤ 5 MB`, async () => {
  const pid = host.hostPid();
  await host.driver.run(
    `window.__heard = [];
     const handler = hostBridge.addCallback((e) => __heard.push(e));
     await hostBridge.call("listen", { event: "url-opened", target: { kind: "Any" }, handler });`,
  );

  // Warm-up: caches, pools and lazily built state are made here, not counted as growth.
  const warm = `rirozu://auth/callback?code=warm&state=s`;
  expect((await bridgeTrips(500)).ok).toBe(500);
  expect((await assetRequests(500)).ok).toBe(500);
  deliver(Array.from({ length: 20 }, () => warm));
  await host.driver.waitFor("window.__heard.length >= 20", 20_000, "the warm-up deliveries");
  await host.driver.run("window.__heard.length = 0;");
  await settle();
  const before = residentKiBByName(pid, "host");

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
  deliver(urls);
  await host.driver.waitFor(`window.__heard.length >= ${DELIVERIES}`, 60_000, "every delivery");
  const deliveriesMs = Date.now() - deliveriesStarted;
  await new Promise((r) => setTimeout(r, 500));
  // Each URL once, in the order sent, one URL per emission; the store holds the last.
  expect(await heard()).toEqual(urls.map((url) => [url]));
  expect(await host.driver.run(`return await hostBridge.call("launch_urls");`)).toEqual([urls.at(-1)]);

  await host.driver.run("window.__heard.length = 0;");
  await settle();
  const after = residentKiBByName(pid, "host");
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
