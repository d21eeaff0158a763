// 5a: the page's own rendering work in headless Chromium, from a user action to the painted DOM.
import type { Harness } from "../../tests/browser/harness";
import { ScriptedService, serverDraft, serverProject } from "../../tests/browser/panels-fixtures";
import { RUNS } from "../config";
import { fmt, headline, load, median, out, save, verdict } from "../report";

/**
 * Runs `act` inside the page, then waits until `done` holds and two frames have been produced.
 * Returns the time taken and, when `request` names the end of a URL, when that request's answer
 * had fully arrived (resource timing, which the page may read for any origin), both from the action.
 */
const timedInPage = `async ({ act, done, request }) => {
  const actFn = new Function(act), doneFn = new Function("return (" + done + ")");
  performance.clearResourceTimings();
  const t0 = performance.now();
  actFn();
  await new Promise((resolve) => {
    const check = () => (doneFn() ? resolve() : requestAnimationFrame(check));
    check();
  });
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const total = performance.now() - t0;
  const answer = request
    ? performance.getEntriesByType("resource").filter((e) => e.name.endsWith(request)).pop()
    : undefined;
  return { total, answered: answer ? answer.responseEnd - t0 : null };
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
    await app.page.waitForFunction(() => document.querySelector('.project-nav-item[aria-setsize="500"]'), undefined, {
      timeout: 30_000,
    });
    const timed = (act: string, done: string, request?: string) =>
      app.page.evaluate(`(${timedInPage})(${JSON.stringify({ act, done, request })})`) as Promise<{
        total: number;
        answered: number | null;
      }>;
    const measure = async (act: string, done: string) => (await timed(act, done)).total;

    const switches: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      // Projects from the 100th on, spread over the list, whatever the number of runs.
      const n = 100 + ((i * 97) % 400);
      // The list draws the rows in view: it is scrolled to the project before the clock starts.
      await app.page.evaluate((row) => {
        document.querySelector(".project-list")!.scrollTop = row * 62;
      }, n - 1);
      await app.page.locator(`.project-nav-item[aria-posinset="${n}"]`).waitFor({ state: "attached" });
      switches.push(
        await measure(
          `document.querySelector('.project-nav-item[aria-posinset="${n}"]').click()`,
          `document.querySelector(".workspace-header h1")?.textContent === "Project ${n}"`,
        ),
      );
    }

    const rows = Array.from({ length: 1000 }, (_, i) => ({
      field: `field_${i}`,
      before: `old text ${i}`,
      after: `new text ${i}`,
    }));
    await app.page.evaluate(() => {
      document.querySelector(".project-list")!.scrollTop = 0;
    });
    await app.page.locator('.project-nav-item[aria-posinset="1"]').waitFor({ state: "attached" });
    const drafts: number[] = [];
    const answered: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      scripted.draft = serverDraft(1 + i, "pending_approval", { moduleId: "website_copy", diff: rows });
      await app.page.locator(`.project-nav-item[aria-posinset="${i + 1}"]`).click();
      await app.page.locator("#prompt").fill(`Rewrite the opening hours text, round ${i}`);
      const run = await timed(
        `document.querySelector(".prompt-footer .primary-button").click()`,
        `document.querySelectorAll(".diff-row:not(.diff-header)").length === 1000`,
        "/api/desktop-control/drafts",
      );
      if (run.answered === null) throw new Error("no resource timing for the draft request");
      drafts.push(run.total);
      answered.push(run.answered);
    }
    const s = median(switches);
    const d = median(drafts);
    const afterAnswer = drafts.map((total, i) => total - answered[i]);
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
    out(
      `| … of which: the click → the service's answer in (the request through the routes) | ${fmt(median(answered), 1)} | ${answered.map((x) => fmt(x, 1)).join(", ")} | | |`,
    );
    out(
      `| … of which: the answer in → the rows shown (the page's work and the two frames) | ${fmt(median(afterAnswer), 1)} | ${afterAnswer.map((x) => fmt(x, 1)).join(", ")} | | |`,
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
