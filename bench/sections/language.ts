// 5c: a language switch in the workspace, which builds the screen's tree anew (so that a screen reader
// reads only the new language), in headless Chromium with the stand-in's demo projects.
import type { Harness } from "../../tests/browser/harness";
import { translate } from "../../page/workspace/catalogue";
import type { Locale } from "../../page/locale";
import { RUNS } from "../config";
import { fmt, headline, load, median, out, save, verdict } from "../report";

/** Presses the language button, waits until the header reads the new language and two frames are drawn. */
const switchInPage = `async ({ locale, text }) => {
  const t0 = performance.now();
  document.querySelector('.header-actions .language-switcher button[data-active="false"]').click();
  await new Promise((resolve) => {
    const check = () =>
      document.documentElement.lang === locale &&
      document.querySelector(".workspace-header .micro-label")?.textContent === text
        ? resolve()
        : requestAnimationFrame(check);
    check();
  });
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  return performance.now() - t0;
}`;

export async function languageSwitch(h: Harness): Promise<void> {
  const app = await h.openApp({ storedLocale: "de", reducedMotion: true });
  try {
    await app.signIn({ formOnly: true });
    await app.page.locator(".control-layout").waitFor();
    const projects = await app.page.locator(".project-nav-item").count();
    const times: number[] = [];
    // One uncounted round there and back, then RUNS switches, alternating the language.
    for (let i = -2; i < RUNS; i++) {
      const locale: Locale = i % 2 === 0 ? "en" : "de";
      const ms = (await app.page.evaluate(
        `(${switchInPage})(${JSON.stringify({ locale, text: translate(locale, "websiteControl") })})`,
      )) as number;
      if (i >= 0) times.push(ms);
      // The switch reloads the projects; the next round starts on the settled workspace.
      await app.page.locator(".loading-grid").waitFor({ state: "detached" });
      await app.page.locator(".control-layout").waitFor();
    }
    const m = median(times);
    out(
      `## 5c. Language switch in the workspace: the press → the screen built anew in the other language, painted (headless Chromium, median of ${RUNS}; load: ${load()})`,
    );
    out();
    out(
      `The stand-in's demo account (${projects} projects), the first project's control layout on show. The project list's reload that the switch starts is not waited for.`,
    );
    out();
    out("| case | median ms | runs | target | |");
    out("|---|---|---|---|---|");
    out(
      `| switch DE ⇄ EN, whole screen rebuilt | ${fmt(m, 1)} | ${times.map((x) => fmt(x, 1)).join(", ")} | < 100 ms | ${verdict(m < 100)} |`,
    );
    out();
    headline({
      figure: "language switch → the workspace rebuilt and painted (headless Chromium)",
      now: `${fmt(m)} ms`,
      target: "< 100 ms",
      met: m < 100,
      note: "section 5c",
    });
    save();
  } finally {
    await app.close();
  }
}
