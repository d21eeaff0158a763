// Side-by-side measurements of the host, a bare WebKitGTK program and Chromium in app mode, plus
// serving, size, rendering and polling figures. Run through `make bench` (it builds what is needed
// and provides the X display and session bus). Writes the table to bench/results.md.
//
// Environment: BENCH_RUNS (default 5), BENCH_POLL_SECONDS (default 120), BENCH_BUILD (test-hooks
// build folder), BENCH_RELEASE_BUILD (build folder without test hooks), BENCH_SECTIONS (comma list).
import { spawn, execFileSync, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, statSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants as zlib } from "node:zlib";
import { chromium, type Browser } from "playwright-core";
import { startHarness, type Harness } from "../tests/browser/harness";
import { installFakeHost } from "../tests/browser/harness/fake-host-bridge";
import { ScriptedService, serverProject, serverDraft } from "../tests/browser/panels-fixtures";
import { startRealHost, removeDesktop, type RealHost } from "../tests/support/real-host";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const POLL_SECONDS = Number(process.env.BENCH_POLL_SECONDS ?? 120);
const BUILD = resolve(process.env.BENCH_BUILD ?? join(ROOT, "build-bench"));
const RELEASE = resolve(process.env.BENCH_RELEASE_BUILD ?? join(ROOT, "build-bench-release"));
const HOST = join(BUILD, "host/rirozu-control");
const BASELINE = join(BUILD, "bench/bench-baseline");
const SERVING = join(BUILD, "bench/serving-bench");
const DIST = join(BUILD, "dist");
const SECTIONS = new Set((process.env.BENCH_SECTIONS ?? "size,serving,startup,workspace,render,poll,delivery,tuning").split(","));

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length === 0 ? NaN : s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const fmt = (x: number, digits = 0) => (Number.isFinite(x) ? x.toFixed(digits) : "n/a");
const load = () => loadavg().map((x) => x.toFixed(1)).join(" ");

// ---- processes and memory -------------------------------------------------------------------

function processTable(): Map<number, number> {
  const parents = new Map<number, number>();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(name), Number(fields[1]));
    } catch {
      // gone meanwhile
    }
  }
  return parents;
}

function tree(root: number): number[] {
  const parents = processTable();
  const found = [root];
  for (let i = 0; i < found.length; i++) {
    for (const [pid, ppid] of parents) if (ppid === found[i]) found.push(pid);
  }
  return found;
}

/** Total proportional set size (MiB) of a process and all its descendants. */
function pssMiB(root: number): { mib: number; processes: number } {
  let kb = 0;
  let processes = 0;
  for (const pid of tree(root)) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
      if (m) {
        kb += Number(m[1]);
        processes++;
      }
    } catch {
      // gone meanwhile
    }
  }
  return { mib: kb / 1024, processes };
}

function killTree(root: number): void {
  for (const pid of tree(root).reverse()) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
}

async function waitGone(pid: number, ms = 5000): Promise<void> {
  const end = Date.now() + ms;
  while (Date.now() < end && existsSync(`/proc/${pid}`)) await sleep(50);
}

function isolatedHome(): { home: string; env: NodeJS.ProcessEnv } {
  const home = mkdtempSync(join(tmpdir(), "rirozu-bench-"));
  return {
    home,
    env: {
      ...process.env,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_CACHE_HOME: join(home, "cache"),
      GTK_USE_PORTAL: "0",
      WEBKIT_DISABLE_DMABUF_RENDERER: "1",
    },
  };
}

/** Starts a WebKit program that prints "load-finished"; resolves with the time to it (ms). */
async function webkitStart(exe: string, args: string[], extraEnv: NodeJS.ProcessEnv = {}) {
  // Each run gets its own XDG folders; a renderer choice comes from the caller only.
  const { home, env } = isolatedHome();
  const start = performance.now();
  const child = spawn(exe, args, { env: { ...env, ...extraEnv, RIROZU_TEST_LOAD_MARK: "1" }, stdio: ["ignore", "pipe", "ignore"] });
  const ms = await new Promise<number>((resolveTime, reject) => {
    const timer = setTimeout(() => reject(new Error(`${exe}: no load-finished within 60 s`)), 60_000);
    child.stdout!.on("data", (chunk: Buffer) => {
      if (chunk.toString().includes("load-finished")) {
        clearTimeout(timer);
        resolveTime(performance.now() - start);
      }
    });
    child.on("exit", (code) => reject(new Error(`${exe} exited with ${code}`)));
  });
  return { ms, child, stop: () => stopChild(child, home) };
}

async function stopChild(child: ChildProcess, home: string): Promise<void> {
  child.removeAllListeners("exit");
  if (child.pid) {
    killTree(child.pid);
    await waitGone(child.pid);
  }
  rmSync(home, { recursive: true, force: true });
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
async function chromiumStart(url: string) {
  const home = mkdtempSync(join(tmpdir(), "rirozu-bench-chromium-"));
  const spawnedAt = Date.now();
  const child = spawn("/usr/bin/chromium", [...CHROMIUM_ARGS, `--user-data-dir=${home}`, "--remote-debugging-port=0", `--app=${url}`], {
    stdio: "ignore",
    env: { ...process.env, GTK_USE_PORTAL: "0" },
  });
  const portFile = join(home, "DevToolsActivePort");
  const deadline = Date.now() + 60_000;
  while (!existsSync(portFile) || readFileSync(portFile, "utf8").split("\n").length < 2) {
    if (Date.now() > deadline) throw new Error("Chromium did not open its debugging port");
    await sleep(20);
  }
  const port = readFileSync(portFile, "utf8").split("\n")[0];
  const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
  let page = browser.contexts()[0]?.pages().find((p) => p.url().startsWith(url));
  while (!page) {
    if (Date.now() > deadline) throw new Error("Chromium app page not found");
    await sleep(20);
    page = browser.contexts()[0]?.pages().find((p) => p.url().startsWith(url));
  }
  await page.waitForFunction(() => performance.timing.loadEventEnd > 0, undefined, { timeout: 60_000 });
  const loadEnd = await page.evaluate(() => performance.timing.loadEventEnd);
  return {
    ms: loadEnd - spawnedAt,
    child,
    browser,
    page,
    stop: async () => {
      await browser.close().catch(() => {});
      await stopChild(child, home);
    },
  };
}

// ---- results --------------------------------------------------------------------------------

const lines: string[] = [];
function out(line = ""): void {
  lines.push(line);
  console.log(line);
}
function save(): void {
  writeFileSync(join(ROOT, "bench/results.md"), lines.join("\n") + "\n");
}
const verdict = (ok: boolean) => (ok ? "met" : "**not met**");

// ---- sections -------------------------------------------------------------------------------

async function startupAndMemory(h: Harness): Promise<void> {
  const url = `${h.server.origin}/`;
  const rows = { host: [] as number[], base: [] as number[], chrome: [] as number[] };
  const mem = { host: [] as number[], base: [] as number[], chrome: [] as number[] };
  const ratioHB: number[] = [];
  const ratioHC: number[] = [];
  const memRatio: number[] = [];
  const procs = { host: 0, base: 0, chrome: 0 };
  const loads: string[] = [];
  for (let i = 0; i < RUNS + 1; i++) {
    loads.push(load());
    const host = await webkitStart(HOST, []);
    await sleep(1000);
    const hostMem = pssMiB(host.child.pid!);
    await host.stop();
    const base = await webkitStart(BASELINE, [DIST]);
    await sleep(1000);
    const baseMem = pssMiB(base.child.pid!);
    await base.stop();
    const chrome = await chromiumStart(url);
    await sleep(1000);
    const chromeMem = pssMiB(chrome.child.pid!);
    await chrome.stop();
    // The first round warms the file cache for all three; it is not counted.
    if (i === 0) continue;
    rows.host.push(host.ms);
    rows.base.push(base.ms);
    rows.chrome.push(chrome.ms);
    mem.host.push(hostMem.mib);
    mem.base.push(baseMem.mib);
    mem.chrome.push(chromeMem.mib);
    procs.host = hostMem.processes;
    procs.base = baseMem.processes;
    procs.chrome = chromeMem.processes;
    ratioHB.push(host.ms / base.ms);
    ratioHC.push(host.ms / chrome.ms);
    memRatio.push(hostMem.mib / chromeMem.mib);
    console.error(`start-up run ${i}: host ${host.ms.toFixed(0)} ms, baseline ${base.ms.toFixed(0)} ms, chromium ${chrome.ms.toFixed(0)} ms`);
  }
  out(`## 1. Start-up: process start → first load of the sign-in screen (median of ${RUNS}; load average per round: ${loads.slice(1).join(" | ")})`);
  out();
  out("| program | median ms | runs (ms) |");
  out("|---|---|---|");
  out(`| (a) host | ${fmt(median(rows.host))} | ${rows.host.map((x) => fmt(x)).join(", ")} |`);
  out(`| (b) bare WebKitGTK program | ${fmt(median(rows.base))} | ${rows.base.map((x) => fmt(x)).join(", ")} |`);
  out(`| (c) Chromium --app on localhost | ${fmt(median(rows.chrome))} | ${rows.chrome.map((x) => fmt(x)).join(", ")} |`);
  out();
  const hb = median(ratioHB);
  const hc = median(ratioHC);
  out("| ratio (median of per-round ratios) | value | target | |");
  out("|---|---|---|---|");
  out(`| (a)/(b) | ${fmt(hb, 2)} | ≤ 1.15 | ${verdict(hb <= 1.15)} |`);
  out(`| (a)/(c) | ${fmt(hc, 2)} | ≤ 0.6 | ${verdict(hc <= 0.6)} |`);
  out();
  out(`## 2a. Memory after first load (total PSS of the process tree, MiB, 1 s after the load)`);
  out();
  out("| program | processes | median MiB | runs |");
  out("|---|---|---|---|");
  out(`| host | ${procs.host} | ${fmt(median(mem.host), 1)} | ${mem.host.map((x) => fmt(x, 1)).join(", ")} |`);
  out(`| bare WebKitGTK program | ${procs.base} | ${fmt(median(mem.base), 1)} | ${mem.base.map((x) => fmt(x, 1)).join(", ")} |`);
  out(`| Chromium --app | ${procs.chrome} | ${fmt(median(mem.chrome), 1)} | ${mem.chrome.map((x) => fmt(x, 1)).join(", ")} |`);
  const mr = median(memRatio);
  out();
  out(`host / Chromium: ${fmt(mr, 2)} (target ≤ 0.6: ${verdict(mr <= 0.6)})`);
  out();
  save();
}

/** Signs in through the real browser round trip in the host; returns PSS of its tree. */
async function hostWorkspace(): Promise<number> {
  const host: RealHost = await startRealHost({ hostExe: HOST, browserMode: "approve" });
  try {
    const d = host.driver;
    await d.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 30_000, "the sign-in screen");
    await d.click(".sign-in-button");
    await d.waitFor("document.querySelectorAll('.project-nav-item').length > 0", 30_000, "the workspace");
    await sleep(1000);
    const pid = hostPid();
    if (!pid) throw new Error("host process not found");
    return pssMiB(pid).mib;
  } finally {
    await host.stop();
    removeDesktop(host.home);
  }
}

function hostPid(): number | undefined {
  for (const [pid] of processTable()) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) === HOST) return pid;
    } catch {
      // not ours to read, or gone
    }
  }
  return undefined;
}

/** Chromium --app: the same page with the same host-bridge stand-in the browser tests use. */
async function chromeWorkspace(h: Harness): Promise<number> {
  const chrome = await chromiumStart(`${h.server.origin}/`);
  try {
    const context = chrome.browser.contexts()[0];
    await context.addInitScript(installFakeHost, { launchUrls: null, openFailure: null });
    await chrome.page.reload();
    await chrome.page.locator(".sign-in-button").click();
    await chrome.page.waitForFunction(() => (window as any).__fakeHost.opened.length > 0);
    const login = new URL(await chrome.page.evaluate(() => (window as any).__fakeHost.opened[0] as string));
    const callback = await h.service.authorize({
      state: login.searchParams.get("state") ?? "",
      codeChallenge: login.searchParams.get("codeChallenge") ?? "",
      locale: login.pathname.startsWith("/en/") ? "en" : "de",
    });
    await chrome.page.waitForFunction(() => (window as any).__fakeHost.listenerCount("url-opened") > 0);
    await chrome.page.evaluate((list) => (window as any).__fakeHost.deliver(list), [callback]);
    await chrome.page.locator(".project-nav-item").first().waitFor({ timeout: 30_000 });
    await sleep(1000);
    return pssMiB(chrome.child.pid!).mib;
  } finally {
    await chrome.stop();
  }
}

async function workspaceMemory(h: Harness): Promise<void> {
  const host: number[] = [];
  const chrome: number[] = [];
  const ratio: number[] = [];
  const loads: string[] = [];
  for (let i = 0; i < RUNS; i++) {
    loads.push(load());
    const a = await hostWorkspace();
    const b = await chromeWorkspace(h);
    host.push(a);
    chrome.push(b);
    ratio.push(a / b);
    console.error(`workspace run ${i + 1}: host ${a.toFixed(1)} MiB, chromium ${b.toFixed(1)} MiB`);
  }
  const r = median(ratio);
  out(`## 2b. Memory in the workspace with the stand-in's projects (PSS MiB, median of ${RUNS}; load: ${loads.join(" | ")})`);
  out();
  out("Host driven by WebKitWebDriver (automation mode, browser sign-in round trip through `gio open`); Chromium --app with the browser tests' bridge stand-in.");
  out();
  out("| program | median MiB | runs |");
  out("|---|---|---|");
  out(`| host | ${fmt(median(host), 1)} | ${host.map((x) => fmt(x, 1)).join(", ")} |`);
  out(`| Chromium --app | ${fmt(median(chrome), 1)} | ${chrome.map((x) => fmt(x, 1)).join(", ")} |`);
  out();
  out(`host / Chromium: ${fmt(r, 2)} (target ≤ 0.6: ${verdict(r <= 0.6)})`);
  out();
  save();
}

function size(): void {
  const stripped = join(tmpdir(), `rirozu-control-stripped-${process.pid}`);
  execFileSync("strip", ["-o", stripped, join(RELEASE, "host/rirozu-control")]);
  const bytes = statSync(stripped).size;
  rmSync(stripped);
  const assets = join(RELEASE, "dist/assets");
  let brotli = 0;
  const parts: string[] = [];
  for (const name of readdirSync(assets).filter((n) => /\.(js|css)$/.test(n))) {
    const data = readFileSync(join(assets, name));
    const compressed = brotliCompressSync(data, { params: { [zlib.BROTLI_PARAM_QUALITY]: 11 } }).length;
    brotli += compressed;
    parts.push(`${name}: ${data.length} → ${compressed} B`);
  }
  out("## 3. Size");
  out();
  out("| item | value | target | |");
  out("|---|---|---|---|");
  out(`| stripped host with the page embedded (Release, no test hooks) | ${(bytes / 1048576).toFixed(2)} MiB (${bytes} B) | ≤ 1.5 MB | ${verdict(bytes <= 1_500_000)} |`);
  out(`| script + style, Brotli quality 11 | ${(brotli / 1024).toFixed(1)} KiB (${brotli} B) | ≤ 40 KB | ${verdict(brotli <= 40_000)} |`);
  out();
  out(parts.map((p) => `- ${p}`).join("\n"));
  out();
  save();
}

function serving(): void {
  const json = JSON.parse(
    execFileSync(SERVING, [`--benchmark_repetitions=${RUNS}`, "--benchmark_format=json", "--benchmark_min_time=0.3"], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    }),
  );
  out(`## 4. Serving a request from the table (look-up + Brotli decode + policy), Google Benchmark, ${RUNS} repetitions (load: ${load()})`);
  out();
  out("Wall-time percentiles include preemption by the other jobs on this machine; CPU-time percentiles are the request's own cost.");
  out();
  out("| request | mean µs | p50 µs | p99 µs | CPU p50 µs | CPU p99 µs | target p99 ≤ 1 ms (wall / CPU) |");
  out("|---|---|---|---|---|---|---|");
  for (const name of ["BM_EntryDocument", "BM_Script", "BM_Style"]) {
    const runs = json.benchmarks.filter((b: any) => b.run_name === name && b.run_type === "iteration");
    const p50 = median(runs.map((b: any) => b.p50_us));
    const p99 = median(runs.map((b: any) => b.p99_us));
    const mean = median(runs.map((b: any) => b.real_time));
    const cpu50 = median(runs.map((b: any) => b.cpu_p50_us));
    const cpu99 = median(runs.map((b: any) => b.cpu_p99_us));
    out(`| ${name.replace("BM_", "")} | ${fmt(mean, 1)} | ${fmt(p50, 1)} | ${fmt(p99, 1)} | ${fmt(cpu50, 1)} | ${fmt(cpu99, 1)} | ${verdict(p99 <= 1000)} / ${verdict(cpu99 <= 1000)} |`);
  }
  out();
  save();
}

/** Runs `act` inside the page, then waits until `done` holds and two frames have been produced. */
const timedInPage = `async ({ act, done }) => {
  const actFn = new Function(act), doneFn = new Function("return (" + done + ")");
  const t0 = performance.now();
  actFn();
  await new Promise((resolve) => {
    const check = () => (doneFn() ? resolve() : requestAnimationFrame(check));
    check();
  });
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  return performance.now() - t0;
}`;

async function rendering(h: Harness): Promise<void> {
  const app = await h.openApp({ storedLocale: "en", reducedMotion: true });
  try {
    const scripted = await ScriptedService.install(app);
    const websiteOnly = { allowedModules: ["website_copy"], allowedActions: {} };
    scripted.projects = Array.from({ length: 500 }, (_, i) =>
      serverProject({ id: i + 1, projectName: `Project ${i + 1}`, permissions: websiteOnly }),
    );
    await app.signIn({ formOnly: true });
    await app.page.waitForFunction(() => document.querySelectorAll(".project-nav-item").length === 500, undefined, { timeout: 30_000 });
    const measure = (act: string, done: string) =>
      app.page.evaluate(`(${timedInPage})(${JSON.stringify({ act, done })})`) as Promise<number>;

    const switches: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      const n = 100 + i * 97;
      switches.push(
        await measure(
          `document.querySelectorAll(".project-nav-item")[${n - 1}].click()`,
          `document.querySelector(".workspace-header h1")?.textContent === "Project ${n}"`,
        ),
      );
    }

    const rows = Array.from({ length: 1000 }, (_, i) => ({ field: `field_${i}`, before: `old text ${i}`, after: `new text ${i}` }));
    const drafts: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      scripted.draft = serverDraft(1 + i, "pending_approval", { moduleId: "website_copy", diff: rows });
      await app.page.locator(".project-nav-item").nth(i).click();
      await app.page.locator("#prompt").fill(`Rewrite the opening hours text, round ${i}`);
      drafts.push(
        await measure(
          `document.querySelector(".prompt-footer .primary-button").click()`,
          `document.querySelectorAll(".diff-row:not(.diff-header)").length === 1000`,
        ),
      );
    }
    const s = median(switches);
    const d = median(drafts);
    out(`## 5a. Rendering in headless Chromium: user action → painted DOM (two frames after the DOM shows the change; median of ${RUNS}; load: ${load()})`);
    out();
    out("Service answers come from the browser context's routes (no network), so the figure is the page's own work plus one local fetch.");
    out();
    out("| case | median ms | runs | target | |");
    out("|---|---|---|---|---|");
    out(`| select a project in a workspace of 500 projects | ${fmt(s, 1)} | ${switches.map((x) => fmt(x, 1)).join(", ")} | ≤ 100 ms | ${verdict(s <= 100)} |`);
    out(`| create a draft → 1,000 diff rows shown | ${fmt(d, 1)} | ${drafts.map((x) => fmt(x, 1)).join(", ")} | ≤ 100 ms | ${verdict(d <= 100)} |`);
    out();
    save();
  } finally {
    await app.close();
  }
}

async function polling(h: Harness): Promise<void> {
  const app = await h.openApp({ storedLocale: "en", reducedMotion: true });
  try {
    // Counts live timers of the page (the polling interval must stay one).
    await app.context.addInitScript(() => {
      const live = new Set<unknown>();
      const w = window as any;
      const [st, ct, si, ci] = [setTimeout, clearTimeout, setInterval, clearInterval];
      w.setTimeout = (fn: any, ms?: number, ...rest: any[]) => {
        const id = st((...a: any[]) => {
          live.delete(id);
          typeof fn === "function" && fn(...a);
        }, ms, ...rest);
        live.add(id);
        return id;
      };
      w.clearTimeout = (id: any) => (live.delete(id), ct(id));
      w.setInterval = (fn: any, ms?: number, ...rest: any[]) => {
        const id = si(fn, ms, ...rest);
        live.add(id);
        return id;
      };
      w.clearInterval = (id: any) => (live.delete(id), ci(id));
      w.__liveTimers = () => live.size;
    });
    await app.page.reload();
    const scripted = await ScriptedService.install(app);
    scripted.projects = [serverProject({ id: 1, projectName: "Project 1", permissions: { allowedModules: ["website_copy"], allowedActions: {} } })];
    scripted.draft = serverDraft(1, "processing", { moduleId: "website_copy" });
    let polls = 0;
    app.page.on("request", (r) => {
      if (/\/drafts\/[^/]+$/.test(new URL(r.url()).pathname) && r.method() === "GET") polls++;
    });
    await app.signIn({ formOnly: true });
    await app.page.locator("#prompt").fill("Keep this draft pending");
    await app.page.locator(".prompt-footer .primary-button").click();
    const cdp = await app.context.newCDPSession(app.page);
    await cdp.send("Performance.enable");
    const sample = async () => {
      await cdp.send("HeapProfiler.collectGarbage");
      const { metrics } = (await cdp.send("Performance.getMetrics")) as { metrics: { name: string; value: number }[] };
      const m = Object.fromEntries(metrics.map((x) => [x.name, x.value]));
      return {
        t: 0,
        listeners: m.JSEventListeners,
        nodes: m.Nodes,
        heapKiB: m.JSHeapUsedSize / 1024,
        timers: (await app.page.evaluate(() => (window as any).__liveTimers())) as number,
        polls,
      };
    };
    await sleep(5000);
    const samples = [{ ...(await sample()), t: 5 }];
    const started = Date.now();
    while (Date.now() - started < POLL_SECONDS * 1000) {
      await sleep(Math.min(30_000, POLL_SECONDS * 250));
      samples.push({ ...(await sample()), t: Math.round(5 + (Date.now() - started) / 1000) });
    }
    const first = samples[0];
    const last = samples[samples.length - 1];
    const steady =
      last.listeners <= first.listeners && last.timers <= first.timers && last.nodes <= first.nodes && last.heapKiB <= first.heapKiB * 1.1;
    out(`## 5b. Polling a pending draft for ${POLL_SECONDS} s (shortened from 10 min; headless Chromium, GC before each sample; load: ${load()})`);
    out();
    out("| s | polls | event listeners | live timers | DOM nodes | JS heap KiB |");
    out("|---|---|---|---|---|---|");
    for (const s of samples) out(`| ${s.t} | ${s.polls} | ${s.listeners} | ${s.timers} | ${s.nodes} | ${fmt(s.heapKiB)} |`);
    out();
    out(`No growth in listeners, timers, nodes, heap (≤ +10 %): ${verdict(steady)}`);
    out();
    save();
  } finally {
    await app.close();
  }
}

async function delivery(): Promise<void> {
  const host = await startRealHost({ hostExe: HOST, browserMode: "record" });
  try {
    const d = host.driver;
    await d.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 30_000, "the sign-in screen");
    await d.executeAsync(`const done = arguments[0];
      window.__received = [];
      const handle = window.hostBridge.addCallback((event) => window.__received.push({ at: Date.now(), payload: event.payload }));
      window.hostBridge.call("listen", { event: "url-opened", target: { kind: "Any" }, handler: handle }).then(() => done(true));`);
    const times: number[] = [];
    const loads: string[] = [];
    for (let i = 0; i < RUNS + 1; i++) {
      loads.push(load());
      const sent = Date.now();
      host.gioOpen(`rirozu://bench/ping-${i}`);
      const at = await d.waitFor<number>(
        `(window.__received.find((e) => JSON.stringify(e.payload).includes("ping-${i}")) || {}).at`,
        30_000,
        "the url-opened event",
      );
      if (i > 0) times.push(at - sent);
      await sleep(500);
    }
    const m = median(times);
    out(`## 6. Second-launch delivery: \`gio open rirozu://…\` → the page's url-opened handler (median of ${RUNS} after one warm-up; load: ${loads.slice(1).join(" | ")})`);
    out();
    out(`| median ms | runs (ms) |`);
    out("|---|---|");
    out(`| ${fmt(m)} | ${times.map((x) => fmt(x)).join(", ")} |`);
    out();
    save();
  } finally {
    await host.stop();
    removeDesktop(host.home);
  }
}

/** Engine settings that may lower memory, tried on the bare program side by side (same rounds). */
async function tuning(): Promise<void> {
  // Without a GPU (as under Xvfb) GTK's default GL renderer runs on Mesa's software rasteriser in
  // the UI process; the cairo renderer is the other candidate measured here.
  const cairo = { GSK_RENDERER: "cairo" };
  const variants: [string, string, string[], NodeJS.ProcessEnv][] = [
    ["bare program", BASELINE, [DIST], {}],
    ["bare program, cache model document viewer", BASELINE, [DIST, "document-viewer"], {}],
    ["bare program, hardware acceleration never", BASELINE, [DIST, "no-acceleration"], {}],
    ["bare program, GSK_RENDERER=cairo", BASELINE, [DIST], cairo],
    ["host", HOST, [], {}],
    ["host, GSK_RENDERER=cairo", HOST, [], cairo],
  ];
  const ms = variants.map(() => [] as number[]);
  const mib = variants.map(() => [] as number[]);
  const loads: string[] = [];
  for (let i = 0; i < RUNS; i++) {
    loads.push(load());
    for (const [k, [, exe, args, env]] of variants.entries()) {
      const run = await webkitStart(exe, args, env);
      await sleep(1000);
      mib[k].push(pssMiB(run.child.pid!).mib);
      ms[k].push(run.ms);
      await run.stop();
    }
  }
  out(`## 7. Settings that may lower memory (median of ${RUNS}; load: ${loads.join(" | ")})`);
  out();
  out("| program, setting | start-up ms | PSS MiB after load | PSS vs bare program |");
  out("|---|---|---|---|");
  for (const [k, [name]] of variants.entries()) {
    out(`| ${name} | ${fmt(median(ms[k]))} | ${fmt(median(mib[k]), 1)} | ${fmt(median(mib[k]) / median(mib[0]), 2)} |`);
  }
  out();
  save();
}

async function main(): Promise<void> {
  for (const exe of [HOST, BASELINE]) if (!existsSync(exe)) throw new Error(`missing ${exe}: run make bench`);
  if (!process.env.DISPLAY || !process.env.DBUS_SESSION_BUS_ADDRESS) throw new Error("run under xvfb-run + dbus-run-session (make bench)");
  process.env.RIROZU_DIST = DIST;
  process.env.RIROZU_SERVICE_ORIGIN = readFileSync(join(BUILD, "page-origin.txt"), "utf8").trim();
  out(`# Rirozu Control — benchmarks`);
  out();
  out(`${new Date().toISOString()}, ${execFileSync("nproc").toString().trim()} cores, load average at start ${load()}. Medians of ${RUNS} runs; ratios are taken round by round in the same run.`);
  out();
  save();
  if (SECTIONS.has("size")) size();
  if (SECTIONS.has("serving")) serving();
  const h = await startHarness();
  try {
    if (SECTIONS.has("startup")) await startupAndMemory(h);
    if (SECTIONS.has("workspace")) await workspaceMemory(h);
    if (SECTIONS.has("render")) await rendering(h);
    if (SECTIONS.has("poll")) await polling(h);
    if (SECTIONS.has("delivery")) await delivery();
    if (SECTIONS.has("tuning")) await tuning();
  } finally {
    await h.close();
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error);
    save();
    process.exit(1);
  },
);
