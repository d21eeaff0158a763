// 5b: a pending draft polled for a while in headless Chromium: listeners, timers, nodes and heap
// must not grow.
import { sleep } from "../../tests/support/host-kit";
import type { Harness } from "../../tests/browser/harness";
import { ScriptedService, serverDraft, serverProject } from "../../tests/browser/panels-fixtures";
import { POLL_SECONDS } from "../config";
import { fmt, load, out, save, verdict } from "../report";

export async function polling(h: Harness): Promise<void> {
  const app = await h.openApp({ storedLocale: "en", reducedMotion: true });
  try {
    // Counts live timers of the page (the polling interval must stay one).
    await app.context.addInitScript(() => {
      const live = new Set<unknown>();
      const w = window as any;
      const [st, ct, si, ci] = [setTimeout, clearTimeout, setInterval, clearInterval];
      w.setTimeout = (fn: any, ms?: number, ...rest: any[]) => {
        const id = st(
          (...a: any[]) => {
            live.delete(id);
            if (typeof fn === "function") fn(...a);
          },
          ms,
          ...rest,
        );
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
    scripted.projects = [
      serverProject({
        id: 1,
        projectName: "Project 1",
        permissions: { allowedModules: ["website_copy"], allowedActions: {} },
      }),
    ];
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
      last.listeners <= first.listeners &&
      last.timers <= first.timers &&
      last.nodes <= first.nodes &&
      last.heapKiB <= first.heapKiB * 1.1;
    out(
      `## 5b. Polling a pending draft for ${POLL_SECONDS} s (shortened from 10 min; headless Chromium, GC before each sample; load: ${load()})`,
    );
    out();
    out("| s | polls | event listeners | live timers | DOM nodes | JS heap KiB |");
    out("|---|---|---|---|---|---|");
    for (const s of samples)
      out(`| ${s.t} | ${s.polls} | ${s.listeners} | ${s.timers} | ${s.nodes} | ${fmt(s.heapKiB)} |`);
    out();
    out(`No growth in listeners, timers, nodes, heap (≤ +10 %): ${verdict(steady)}`);
    out();
    save();
  } finally {
    await app.close();
  }
}
