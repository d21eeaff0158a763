// 1 and 2a: start-up to the first load and memory after it, host against the bare WebKitGTK
// program and Chromium --app, round by round.
import { pssMiB, sleep } from "../../tests/support/host-kit";
import type { Harness } from "../../tests/browser/harness";
import { BASELINE, DIST, HOST, RUNS } from "../config";
import { chromiumStart, webkitStart } from "../programs";
import { fmt, headline, load, median, out, save, verdict } from "../report";

export async function startupAndMemory(h: Harness): Promise<void> {
  const url = `${h.server.origin}/`;
  const rows = { host: [] as number[], base: [] as number[], chrome: [] as number[] };
  const mem = { host: [] as number[], base: [] as number[], chrome: [] as number[] };
  const ratioHB: number[] = [];
  const ratioHC: number[] = [];
  const memRatio: number[] = [];
  const bareOverChrome: number[] = [];
  const bareMemOverChrome: number[] = [];
  const procs = { host: 0, base: 0, chrome: 0 };
  const loads: string[] = [];
  for (let i = 0; i < RUNS + 1; i++) {
    loads.push(load());
    const host = await webkitStart(HOST, []);
    await sleep(1000);
    const hostMem = pssMiB(host.pid);
    await host.stop();
    const base = await webkitStart(BASELINE, [DIST]);
    await sleep(1000);
    const baseMem = pssMiB(base.pid);
    await base.stop();
    const chrome = await chromiumStart(url);
    await sleep(1000);
    const chromeMem = pssMiB(chrome.pid);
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
    bareOverChrome.push(base.ms / chrome.ms);
    bareMemOverChrome.push(baseMem.mib / chromeMem.mib);
    console.error(
      `start-up run ${i}: host ${host.ms.toFixed(0)} ms, baseline ${base.ms.toFixed(0)} ms, chromium ${chrome.ms.toFixed(0)} ms`,
    );
  }
  out(
    `## 1. Start-up: process start → first load of the sign-in screen (median of ${RUNS}; load average per round: ${loads.slice(1).join(" | ")})`,
  );
  out();
  out("| program | median ms | runs (ms) |");
  out("|---|---|---|");
  out(`| (a) host | ${fmt(median(rows.host))} | ${rows.host.map((x) => fmt(x)).join(", ")} |`);
  out(`| (b) bare WebKitGTK program | ${fmt(median(rows.base))} | ${rows.base.map((x) => fmt(x)).join(", ")} |`);
  out(
    `| (c) Chromium --app on localhost | ${fmt(median(rows.chrome))} | ${rows.chrome.map((x) => fmt(x)).join(", ")} |`,
  );
  out();
  const hb = median(ratioHB);
  const hc = median(ratioHC);
  out("| ratio (median of per-round ratios) | value | target | |");
  out("|---|---|---|---|");
  const bc = median(bareOverChrome);
  out(`| (a)/(b) | ${fmt(hb, 2)} | ≤ 1.0 | ${verdict(hb <= 1.0)} |`);
  out(`| (a)/(c) | ${fmt(hc, 2)} | ≤ 0.6 | ${verdict(hc <= 0.6)} |`);
  out(`| (b)/(c): the bare engine program against Chromium | ${fmt(bc, 2)} | (floor of (a)/(c)) | |`);
  out();
  headline({
    figure: "start-up to `load`, host / Chromium",
    now: fmt(hc, 2),
    target: "≤ 0.6",
    met: hc <= 0.6,
    note: `the bare GTK 3 + WebKit2GTK program with nothing of ours is ${fmt(bc, 2)} × Chromium in the same rounds`,
  });
  headline({
    figure: "start-up, host / the bare WebKitGTK program",
    now: fmt(hb, 2),
    target: "≤ 1.0",
    met: hb <= 1.0,
    note: `host ${fmt(median(rows.host))} ms, bare program ${fmt(median(rows.base))} ms (section 1b: where each spends it)`,
  });
  out(`## 2a. Memory after first load (total PSS of the process tree, MiB, 1 s after the load)`);
  out();
  out(
    "PSS shares each library page among every process on the machine that maps it, so other programs using GTK and WebKit lower the WebKit programs' figures; compare within a round.",
  );
  out();
  out("| program | processes | median MiB | runs |");
  out("|---|---|---|---|");
  out(`| host | ${procs.host} | ${fmt(median(mem.host), 1)} | ${mem.host.map((x) => fmt(x, 1)).join(", ")} |`);
  out(
    `| bare WebKitGTK program | ${procs.base} | ${fmt(median(mem.base), 1)} | ${mem.base.map((x) => fmt(x, 1)).join(", ")} |`,
  );
  out(
    `| Chromium --app | ${procs.chrome} | ${fmt(median(mem.chrome), 1)} | ${mem.chrome.map((x) => fmt(x, 1)).join(", ")} |`,
  );
  const mr = median(memRatio);
  out();
  const bmc = median(bareMemOverChrome);
  out(`host / Chromium: ${fmt(mr, 2)} (target ≤ 0.6: ${verdict(mr <= 0.6)}); bare program / Chromium: ${fmt(bmc, 2)}`);
  out();
  headline({
    figure: "PSS after first load, host / Chromium",
    now: fmt(mr, 2),
    target: "≤ 0.6",
    met: mr <= 0.6,
    note: `the bare engine program alone is ${fmt(bmc, 2)} × Chromium (${fmt(median(mem.base), 1)} vs ${fmt(median(mem.chrome), 1)} MiB); section 7: what the software GL path holds`,
  });
  save();
}
