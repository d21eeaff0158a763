// 2b: memory in the workspace with the stand-in's projects: the host signed in through the real
// browser round trip, against Chromium --app with the browser tests' bridge stand-in.
import { pssMiB, signInFromStart, sleep, startAutomatedHost } from "../../tests/support/host-kit";
import type { Harness } from "../../tests/browser/harness";
import { installFakeHost } from "../../tests/browser/harness/fake-host-bridge";
import { HOST, RUNS } from "../config";
import { chromiumStart } from "../programs";
import { fmt, headline, load, median, out, save, verdict } from "../report";

/** Signs in through the real browser round trip in the host; returns PSS of its tree. */
async function hostWorkspace(): Promise<number> {
  const host = await startAutomatedHost({ hostExe: HOST, browserMode: "approve" });
  try {
    const d = host.driver;
    await signInFromStart(d);
    await sleep(1000);
    return pssMiB(host.hostPid()).mib;
  } finally {
    await host.stop();
  }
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
    return pssMiB(chrome.pid).mib;
  } finally {
    await chrome.stop();
  }
}

export async function workspaceMemory(h: Harness): Promise<void> {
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
  out(
    `## 2b. Memory in the workspace with the stand-in's projects (PSS MiB, median of ${RUNS}; load: ${loads.join(" | ")})`,
  );
  out();
  out(
    "Host driven by WebKitWebDriver (automation mode, browser sign-in round trip through `gio open`); Chromium --app with the browser tests' bridge stand-in.",
  );
  out();
  out("| program | median MiB | runs |");
  out("|---|---|---|");
  out(`| host | ${fmt(median(host), 1)} | ${host.map((x) => fmt(x, 1)).join(", ")} |`);
  out(`| Chromium --app | ${fmt(median(chrome), 1)} | ${chrome.map((x) => fmt(x, 1)).join(", ")} |`);
  out();
  out(`host / Chromium: ${fmt(r, 2)} (target ≤ 0.6: ${verdict(r <= 0.6)})`);
  out();
  headline({
    figure: "PSS in the workspace (signed in), host / Chromium",
    now: fmt(r, 2),
    target: "≤ 0.6",
    met: r <= 0.6,
  });
  save();
}
