// 5a: the page's own rendering work in headless Chromium, from a user action to the painted DOM.
import type { Harness } from "../../tests/browser/harness";
import { ScriptedService, serverDraft, serverProject } from "../../tests/browser/panels-fixtures";
import { RUNS } from "../config";
import { fmt, headline, load, median, out, save, verdict } from "../report";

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

export async function rendering(h: Harness): Promise<void> {
  const app = await h.openApp({ storedLocale: "en", reducedMotion: true });
  try {
    const scripted = await ScriptedService.install(app);
    const websiteOnly = { allowedModules: ["website_copy"], allowedActions: {} };
    scripted.projects = Array.from({ length: 500 }, (_, i) =>
      serverProject({ id: i + 1, projectName: `Project ${i + 1}`, permissions: websiteOnly }),
    );
    await app.signIn({ formOnly: true });
    await app.page.waitForFunction(() => document.querySelectorAll(".project-nav-item").length === 500, undefined, {
      timeout: 30_000,
    });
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

    const rows = Array.from({ length: 1000 }, (_, i) => ({
      field: `field_${i}`,
      before: `old text ${i}`,
      after: `new text ${i}`,
    }));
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
    out(
      `## 5a. Rendering in headless Chromium: user action → painted DOM (two frames after the DOM shows the change; median of ${RUNS}; load: ${load()})`,
    );
    out();
    out(
      "Service answers come from the browser context's routes (no network), so the figure is the page's own work plus one local fetch.",
    );
    out();
    out("| case | median ms | runs | target | |");
    out("|---|---|---|---|---|");
    out(
      `| select a project in a workspace of 500 projects | ${fmt(s, 1)} | ${switches.map((x) => fmt(x, 1)).join(", ")} | ≤ 100 ms | ${verdict(s <= 100)} |`,
    );
    out(
      `| create a draft → 1,000 diff rows shown | ${fmt(d, 1)} | ${drafts.map((x) => fmt(x, 1)).join(", ")} | ≤ 100 ms | ${verdict(d <= 100)} |`,
    );
    out();
    headline({
      figure: "create a draft → 1,000 diff rows painted (headless Chromium, the page as built here)",
      now: `${fmt(d)} ms`,
      target: "≤ 100 ms",
      met: d <= 100,
      note: "the page's own rendering work; section 5a",
    });
    save();
  } finally {
    await app.close();
  }
}
