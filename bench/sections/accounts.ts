// 2c: big accounts in the real host. The stand-in answers the project list with thousands of projects
// (tests/support/big-account.ts), and a preview with 20,000 changes; measured from the moment the
// answer is in (the page's resource timing), with the host's whole process tree's PSS.
import { FullCollections } from "../../tests/soak/working-day/settled-memory";
import { bigAccountName, serveBigAccount } from "../../tests/support/big-account";
import {
  descendants,
  hostExecutable,
  pssMiB,
  sleep,
  startAutomatedHost,
  type AutomatedHost,
} from "../../tests/support/host-kit";
import type { Harness } from "../../tests/browser/harness";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { HOST } from "../config";
import { fmt, headline, load, median, out, save, verdict } from "../report";

const RUNS = Number(process.env.BENCH_ACCOUNT_RUNS ?? 3);
/** BENCH_ACCOUNT_COUNTS: the account sizes to run, comma-separated ("" for the preview alone). */
const PROJECT_COUNTS = (process.env.BENCH_ACCOUNT_COUNTS ?? "5000,50000")
  .split(",")
  .filter((n) => n !== "")
  .map(Number);
const PREVIEW_ROWS = 20_000;
const SCROLL_FRAMES = 300;
const TARGET = { usableMs: 1000, keystrokeMs: 50, growthMiB: 150, shrunkMiB: 50, paintedMs: 1000, frameMs: 50 };

/** In the page: the time of the first moment, after `css` shows, that the page is free again (a timer ran). */
const WATCH = `
  window.__watch = { shownAt: null, freeAt: null };
  const look = () => {
    if (!document.querySelector(arguments[0])) return requestAnimationFrame(look);
    window.__watch.shownAt = performance.now();
    setTimeout(() => { window.__watch.freeAt = performance.now(); }, 0);
  };
  requestAnimationFrame(look);`;

/** In the page: when the answer of the last request whose address ends in `path` was in. */
const ANSWER_IN = `
  const entries = performance.getEntriesByType('resource').filter((e) => e.name.endsWith(arguments[0]));
  return entries.length ? entries[entries.length - 1].responseEnd : null;`;

/** In the page: 20 keystrokes in the request field, each from its input event to the frame after it. */
const KEYSTROKES = `
  const field = document.querySelector('#prompt');
  field.focus();
  const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  await frame();
  const times = [];
  for (let i = 0; i < 20; i++) {
    const start = performance.now();
    field.value += 'x';
    field.dispatchEvent(new InputEvent('input', { bubbles: true, data: 'x', inputType: 'insertText' }));
    await frame();
    times.push(performance.now() - start);
  }
  return times;`;

/** In the page: End pressed on the list's stop, to the frame after it; null where the list has no one stop. */
const END_OF_LIST = `
  const stop = document.querySelector('.project-nav-item[tabindex="0"]');
  if (!stop) return null;
  stop.focus();
  const start = performance.now();
  stop.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true, cancelable: true }));
  await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  const focused = document.activeElement;
  return { ms: performance.now() - start, position: focused?.getAttribute('aria-posinset'), name: focused?.querySelector('strong')?.textContent };`;

/**
 * In the page: scrolls the document down 400 px a frame for `frames` frames, in the background (a
 * loaded machine may take longer than one driver command may); the frames' lengths land in `__scroll`.
 */
const SCROLL = `
  window.__scroll = null;
  const frames = arguments[0];
  (async () => {
    const lengths = [];
    let last = await new Promise((done) => requestAnimationFrame(done));
    for (let i = 0; i < frames; i++) {
      scrollBy(0, 400);
      const now = await new Promise((done) => requestAnimationFrame(done));
      lengths.push(now - last);
      last = now;
    }
    window.__scroll = lengths;
  })();`;

/** Processor time (user + system) the process tree under `root` has used so far, ms. */
function treeCpuMs(root: number): number {
  const ticksPerSecond = 100;
  let ticks = 0;
  for (const { pid } of descendants(root)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      // Fields 14 and 15 of stat(5), counted from the state (field 3) here.
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // ended meanwhile
    }
  }
  return (ticks * 1000) / ticksPerSecond;
}

async function startHost(): Promise<{ host: AutomatedHost; collections: FullCollections }> {
  // The test build's web-process extension collects the page's heap on SIGUSR1 (the soak's reading).
  const extensions = join(dirname(hostExecutable(HOST)), "test-web-extensions");
  const host = await startAutomatedHost({
    hostExe: HOST,
    browserMode: "approve",
    env: { JSC_logGC: "1", RIROZU_TEST_WEB_EXTENSIONS: extensions },
  });
  return { host, collections: new FullCollections(host) };
}

interface AccountRun {
  usableMs: number;
  /** Processor time of the host's whole tree from the sign-in click to the usable workspace. */
  cpuMs: number;
  /** The same keystrokes once the list has shrunk to five projects, in the same host. */
  shortListKeystrokeMaxMs: number;
  keystrokeMaxMs: number;
  keystrokeMedianMs: number;
  endMs: number;
  baseMiB: number;
  growthMiB: number;
  shrunkMiB: number;
  /** The same for the tree's own memory (Pss_Anon + Pss_Shmem), which other programs' library use does not move. */
  ownGrowthMiB: number;
  ownShrunkMiB: number;
}

/** One sign-in into an account of `count` projects, then a shrink back to the stand-in's five. */
async function accountRun(h: Harness, count: number): Promise<AccountRun> {
  await serveBigAccount(h.service, count);
  const { host, collections } = await startHost();
  try {
    const d = host.driver;
    await d.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 30_000, "the sign-in screen");
    await sleep(1000);
    const base = pssMiB(host.hostPid()).mib;
    const baseOwn = (await collections.settled()).ownMiB;
    await d.execute(WATCH, ".project-nav-item");
    const cpuBefore = treeCpuMs(host.hostPid());
    await d.click(".sign-in-button");
    await d.waitFor("window.__watch.freeAt !== null", 180_000, "the workspace with its projects");
    const cpu = treeCpuMs(host.hostPid()) - cpuBefore;
    const answerIn = await d.execute<number>(ANSWER_IN, "/api/desktop-control/projects");
    const freeAt = await d.execute<number>("return window.__watch.freeAt");
    await d.waitFor("document.querySelector('#prompt')", 30_000, "the request field");
    const keys = await d.run<number[]>(KEYSTROKES);
    const end = await d.run<{ ms: number; position: string; name: string } | null>(END_OF_LIST);
    const reachedLast = end !== null && end.position === String(count) && end.name === bigAccountName(count - 1);
    await sleep(1000);
    const grownOwn = (await collections.settled()).ownMiB;
    const grown = pssMiB(host.hostPid()).mib;

    // The list shrinks to the stand-in's own five projects.
    await h.service.clearFaults();
    await d.click(".workspace-header .icon-button");
    await d.waitFor(
      "document.querySelectorAll('.project-nav-item').length === 5 && !document.querySelector('.loading-grid')",
      60_000,
      "the short list",
    );
    await sleep(1000);
    const shrunkOwn = (await collections.settled()).ownMiB;
    const shrunk = pssMiB(host.hostPid()).mib;
    const shortListKeys = await d.run<number[]>(KEYSTROKES);
    return {
      usableMs: freeAt - answerIn,
      cpuMs: cpu,
      shortListKeystrokeMaxMs: Math.max(...shortListKeys),
      keystrokeMaxMs: Math.max(...keys),
      keystrokeMedianMs: median(keys),
      endMs: reachedLast ? end.ms : NaN,
      baseMiB: base,
      growthMiB: grown - base,
      shrunkMiB: shrunk - base,
      ownGrowthMiB: grownOwn - baseOwn,
      ownShrunkMiB: shrunkOwn - baseOwn,
    };
  } finally {
    await host.stop();
    await h.service.clearFaults();
  }
}

interface PreviewRun {
  ownGrowthMiB: number;
  paintedMs: number;
  allRowsMs: number;
  rowsInDocument: number;
  longestFrameMs: number;
  framesOver50: number;
  growthMiB: number;
}

/** The stand-in's demo account; the create call answers a ready draft of `PREVIEW_ROWS` changes. */
async function previewRun(h: Harness): Promise<PreviewRun> {
  await h.service.clearFaults();
  const diff = Array.from({ length: PREVIEW_ROWS }, (_, i) => ({
    field: `field_${i}`,
    before: i % 7 === 0 ? null : `Current text of field ${i}, a sentence long enough to wrap now and then.`,
    after: `Proposed text of field ${i}, also a sentence of some length.`,
  }));
  await h.service.fault({
    method: "POST",
    path: "/api/desktop-control/drafts",
    status: 200,
    body: { id: "d-long", projectId: 101, moduleId: "website_copy", status: "pending_approval", diff },
  });
  const { host, collections } = await startHost();
  try {
    const d = host.driver;
    await d.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 30_000, "the sign-in screen");
    await d.click(".sign-in-button");
    await d.waitFor("document.querySelector('#prompt')", 60_000, "the workspace");
    await d.execute(
      "const field = document.querySelector('#prompt'); field.value = 'Rewrite every field'; field.dispatchEvent(new InputEvent('input', { bubbles: true }));",
    );
    await sleep(1000);
    const baseOwn = (await collections.settled()).ownMiB;
    const base = pssMiB(host.hostPid()).mib;
    await d.execute(WATCH, ".diff-table .diff-row:not(.diff-header)");
    await d.click(".prompt-footer .primary-button");
    await d.waitFor("window.__watch.freeAt !== null", 120_000, "the preview");
    const answerIn = await d.execute<number>(ANSWER_IN, "/api/desktop-control/drafts");
    const freeAt = await d.execute<number>("return window.__watch.freeAt");
    await d.waitFor(
      "!document.querySelector('.diff-rows:not(.laid-out):not(:empty)')",
      120_000,
      "the rows in the document laid out",
    );
    const allAt = await d.execute<number>("return performance.now()");
    await d.execute(SCROLL, SCROLL_FRAMES);
    const frames = await d.waitFor<number[]>("window.__scroll", 300_000, "the scrolling");
    const rowsInDocument = await d.execute<number>(
      "return document.querySelectorAll('.diff-table .diff-row:not(.diff-header)').length",
    );
    await sleep(1000);
    const grownOwn = (await collections.settled()).ownMiB;
    const grown = pssMiB(host.hostPid()).mib;
    return {
      ownGrowthMiB: grownOwn - baseOwn,
      paintedMs: freeAt - answerIn,
      allRowsMs: allAt - answerIn,
      rowsInDocument,
      longestFrameMs: Math.max(...frames),
      framesOver50: frames.filter((f) => f > TARGET.frameMs).length,
      growthMiB: grown - base,
    };
  } finally {
    await host.stop();
    await h.service.clearFaults();
  }
}

const row = (label: string, values: number[], digits: number, target: string, met: boolean | null) =>
  `| ${label} | ${fmt(median(values), digits)} | ${values.map((v) => fmt(v, digits)).join(", ")} | ${target} | ${
    met === null ? "" : verdict(met)
  } |`;

export async function bigAccounts(h: Harness): Promise<void> {
  for (const count of PROJECT_COUNTS) {
    const runs: AccountRun[] = [];
    const loads: string[] = [];
    for (let i = 0; i < RUNS; i++) {
      loads.push(load());
      const run = await accountRun(h, count);
      console.error(`account of ${count}, run ${i + 1}: ${JSON.stringify(run)}`);
      runs.push(run);
    }
    const pick = (f: (r: AccountRun) => number) => runs.map(f);
    const usable = median(pick((r) => r.usableMs));
    const keystroke = Math.max(...pick((r) => r.keystrokeMaxMs));
    const growth = median(pick((r) => r.ownGrowthMiB));
    const shrunk = median(pick((r) => r.ownShrunkMiB));
    out(
      `## 2c. An account of ${count.toLocaleString("en-US")} projects in the host (median of ${RUNS}; load: ${loads.join(" | ")})`,
    );
    out();
    out(
      "From the project list's answer in (resource timing) to the first moment the page is free after the list shows; keystrokes are input events in the request field, each to the frame after it; memory of the whole process tree against the sign-in screen, after full collections of the page's heap: its own part (anonymous and shared memory) and its total PSS.",
    );
    out();
    out("| figure | median | runs | target | |");
    out("|---|---|---|---|---|");
    out(
      row(
        "answer in → workspace usable, ms",
        pick((r) => r.usableMs),
        0,
        `≤ ${TARGET.usableMs}`,
        usable <= TARGET.usableMs,
      ),
    );
    out(
      row(
        "keystroke in the request field, slowest of 20, ms",
        pick((r) => r.keystrokeMaxMs),
        1,
        `≤ ${TARGET.keystrokeMs}`,
        keystroke <= TARGET.keystrokeMs,
      ),
    );
    out(
      row(
        "… median of 20, ms",
        pick((r) => r.keystrokeMedianMs),
        1,
        "",
        null,
      ),
    );
    out(
      row(
        "End in the list → the last project focused and drawn, ms",
        pick((r) => r.endMs),
        1,
        "",
        null,
      ),
    );
    out(
      row(
        "PSS at the sign-in screen, MiB",
        pick((r) => r.baseMiB),
        1,
        "",
        null,
      ),
    );
    out(
      row(
        "own memory (Pss_Anon + Pss_Shmem) growth with the list, MiB",
        pick((r) => r.ownGrowthMiB),
        1,
        `≤ ${TARGET.growthMiB}`,
        growth <= TARGET.growthMiB,
      ),
    );
    out(
      row(
        "… total PSS growth (moves with other programs' use of the same libraries), MiB",
        pick((r) => r.growthMiB),
        1,
        "",
        null,
      ),
    );
    out(
      row(
        "own memory growth left after the list shrank to 5, MiB",
        pick((r) => r.ownShrunkMiB),
        1,
        `≤ ${TARGET.shrunkMiB}`,
        shrunk <= TARGET.shrunkMiB,
      ),
    );
    out(
      row(
        "… total PSS growth left, MiB",
        pick((r) => r.shrunkMiB),
        1,
        "",
        null,
      ),
    );
    out();
    const n = count.toLocaleString("en-US");
    headline({
      figure: `${n} projects: answer → workspace usable (host)`,
      now: `${fmt(usable)} ms`,
      target: `≤ ${TARGET.usableMs} ms`,
      met: usable <= TARGET.usableMs,
    });
    headline({
      figure: `${n} projects: slowest keystroke (host)`,
      now: `${fmt(keystroke, 1)} ms`,
      target: `≤ ${TARGET.keystrokeMs} ms`,
      met: keystroke <= TARGET.keystrokeMs,
    });
    headline({
      figure: `${n} projects: own memory growth (host)`,
      now: `${fmt(growth, 1)} MiB`,
      target: `≤ ${TARGET.growthMiB} MiB`,
      met: growth <= TARGET.growthMiB,
    });
    headline({
      figure: `${n} projects, then 5: own memory growth left (host)`,
      now: `${fmt(shrunk, 1)} MiB`,
      target: `≤ ${TARGET.shrunkMiB} MiB`,
      met: shrunk <= TARGET.shrunkMiB,
    });
    save();
  }

  if (process.env.BENCH_ACCOUNT_PREVIEW === "0") return;
  const runs: PreviewRun[] = [];
  const loads: string[] = [];
  for (let i = 0; i < RUNS; i++) {
    loads.push(load());
    const run = await previewRun(h);
    console.error(`preview of ${PREVIEW_ROWS}, run ${i + 1}: ${JSON.stringify(run)}`);
    runs.push(run);
  }
  const pick = (f: (r: PreviewRun) => number) => runs.map(f);
  const painted = median(pick((r) => r.paintedMs));
  const frame = Math.max(...pick((r) => r.longestFrameMs));
  out(
    `## 2d. A preview of ${PREVIEW_ROWS.toLocaleString("en-US")} changes in the host (median of ${RUNS}; load: ${loads.join(" | ")})`,
  );
  out();
  out(
    "From the create call's answer in to the first moment the page is free after the first rows show; then the document scrolled 400 px a frame for 300 frames once every row is in; PSS growth against the workspace before the request, after full collections.",
  );
  out();
  out("| figure | median | runs | target | |");
  out("|---|---|---|---|---|");
  out(
    row(
      "answer in → first rows painted, page free, ms",
      pick((r) => r.paintedMs),
      0,
      `≤ ${TARGET.paintedMs}`,
      painted <= TARGET.paintedMs,
    ),
  );
  out(
    row(
      "answer in → the rows in the document laid out, ms",
      pick((r) => r.allRowsMs),
      0,
      "",
      null,
    ),
  );
  out(
    row(
      "longest frame while scrolling, ms",
      pick((r) => r.longestFrameMs),
      1,
      `≤ ${TARGET.frameMs}`,
      frame <= TARGET.frameMs,
    ),
  );
  out(
    row(
      "frames over 50 ms, of 300",
      pick((r) => r.framesOver50),
      0,
      "",
      null,
    ),
  );
  out(
    row(
      "rows in the document after the scroll",
      pick((r) => r.rowsInDocument),
      0,
      "",
      null,
    ),
  );
  out(
    row(
      "own memory growth with the preview, MiB",
      pick((r) => r.ownGrowthMiB),
      1,
      `≤ ${TARGET.growthMiB}`,
      median(pick((r) => r.ownGrowthMiB)) <= TARGET.growthMiB,
    ),
  );
  out(
    row(
      "… total PSS growth, MiB",
      pick((r) => r.growthMiB),
      1,
      "",
      null,
    ),
  );
  out();
  headline({
    figure: `${PREVIEW_ROWS.toLocaleString("en-US")}-change preview: answer → painted (host)`,
    now: `${fmt(painted)} ms`,
    target: `≤ ${TARGET.paintedMs} ms`,
    met: painted <= TARGET.paintedMs,
  });
  headline({
    figure: `${PREVIEW_ROWS.toLocaleString("en-US")}-change preview: longest scroll frame (host)`,
    now: `${fmt(frame, 1)} ms`,
    target: `≤ ${TARGET.frameMs} ms`,
    met: frame <= TARGET.frameMs,
  });
  save();
}
