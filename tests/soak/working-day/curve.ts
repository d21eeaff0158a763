// The working day's curve: a table and a plot (gnuplot) in bench/soak.md and bench/soak.png, and the
// same section in bench/results.md, which `make bench` rewrites with it included.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { REPO_ROOT } from "../../support/host-kit";
import { replaceMarkedSection } from "./marked-section";

export interface Sample {
  minute: number;
  /** Seconds since the first minute began. */
  at: number;
  /** Total PSS of the host's process tree. */
  pssMiB: number;
  /**
   * The part of it that is the processes' own (anonymous and shared-memory pages): unlike the
   * library pages, whose share depends on what else runs on the machine, it grows only with them.
   */
  ownMiB: number;
  /** The own part of the UI process (the host itself), of WebKit's web process and of its network process. */
  uiOwnMiB: number;
  webOwnMiB: number;
  networkOwnMiB: number;
  /** JSC's heap after the full collections asked for at the end of the minute, the smaller reading (see gc-log.ts). */
  heapKiB: number;
  /** JSC collections in the page's VM during the minute, those included. */
  collections: number;
  nodes: number;
  listeners: number;
  /** Draft reads the stand-in answered during the minute. */
  polls: number;
}

export interface Verdict {
  figure: string;
  /**
   * False for the figures shown to tell where memory grows. Over a day the processes' own memory is only
   * shown: the engine's caches and pools fill over the first 50 to 75 previews, longer than a 30-minute
   * day, so the back-to-back previews soak holds it to the limit after that warm-up.
   */
  asserted: boolean;
  before: number;
  after: number;
  growth: number;
  ok: boolean;
}

export const SOAK_SECTION = join(REPO_ROOT, "bench/soak.md");
export const SOAK_PLOT = join(REPO_ROOT, "bench/soak.png");
export const RESULTS = join(REPO_ROOT, "bench/results.md");
export const SOAK_START = "<!-- working day: start -->";
export const SOAK_END = "<!-- working day: end -->";

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/**
 * A figure's growth from `warmed` to `last`, each the median of a few samples so that one collection's
 * timing does not decide; `limit` is the allowed ratio.
 */
function verdict(figure: string, asserted: boolean, warmed: number[], last: number[], limit: number): Verdict {
  const before = median(warmed);
  const after = median(last);
  return { figure, asserted, before, after, growth: after / before - 1, ok: after <= before * limit };
}

/** A figure's name, how to read it from a sample, and whether its growth is held to the limit. */
export type Figure<S> = [string, (s: S) => number, boolean];

export function figureVerdicts<S>(figures: Figure<S>[], warmed: S[], last: S[], limit: number): Verdict[] {
  return figures.map(([figure, value, asserted]) =>
    verdict(figure, asserted, warmed.map(value), last.map(value), limit),
  );
}

/** The verdicts as the rows of a Markdown table, its header included. */
export function verdictRows(verdicts: Verdict[]): string[] {
  const f1 = (x: number) => (Number.isFinite(x) ? x.toFixed(1) : "n/a");
  return [
    "| figure | after warm-up | at the end | growth | |",
    "|---|---|---|---|---|",
    ...verdicts.map(
      (v) =>
        `| ${v.figure} | ${f1(v.before)} | ${f1(v.after)} | ${(v.growth * 100).toFixed(1)} % | ${v.asserted ? (v.ok ? "met" : "**not met**") : `shown, not asserted (${v.ok ? "within" : "outside"} the limit)`} |`,
    ),
  ];
}

/**
 * Growth of each figure from the end of the warm-up (the three samples up to minute `warm`) to the end
 * of the day (the last three).
 */
export function growthVerdicts(samples: Sample[], warm: number, limit: number): Verdict[] {
  const figures: Figure<Sample>[] = [
    ["total PSS (MiB)", (s) => s.pssMiB, true],
    ["own memory: anonymous + shared-memory PSS (MiB)", (s) => s.ownMiB, false],
    ["of it the web process (MiB)", (s) => s.webOwnMiB, false],
    ["of it the UI process (MiB)", (s) => s.uiOwnMiB, false],
    ["of it the network process (MiB)", (s) => s.networkOwnMiB, false],
    ["JS heap after collection (KiB)", (s) => s.heapKiB, true],
    ["DOM nodes", (s) => s.nodes, true],
    ["event listeners", (s) => s.listeners, true],
  ];
  const warmed = samples.filter((s) => s.minute <= warm).slice(-3);
  return figureVerdicts(figures, warmed, samples.slice(-3), limit);
}

function plot(samples: Sample[]): void {
  const dir = mkdtempSync(join(tmpdir(), "rirozu-soak-plot-"));
  try {
    const data = join(dir, "day.dat");
    writeFileSync(
      data,
      samples
        .map((s) =>
          [
            s.minute,
            s.pssMiB,
            s.ownMiB,
            s.webOwnMiB,
            s.uiOwnMiB,
            s.networkOwnMiB,
            Number.isFinite(s.heapKiB) ? s.heapKiB : "NaN",
            s.nodes,
            s.listeners,
          ].join(" "),
        )
        .join("\n") + "\n",
    );
    const script = [
      `set terminal pngcairo size 900,660 font "DejaVu Sans,10"`,
      `set output "${SOAK_PLOT}"`,
      `set multiplot layout 2,1 title "A working day, compressed: one sample per minute"`,
      `set grid`,
      // Under each panel, outside its frame, so the legend covers no curve.
      `set key below horizontal samplen 2`,
      `set lmargin 10`,
      `set rmargin 10`,
      `set format x "%.0f"`,
      `set ylabel "MiB"`,
      `set yrange [0:*]`,
      `plot "${data}" using 1:2 with linespoints title "total PSS", "" using 1:3 with linespoints title "own (anon + shmem)", "" using 1:4 with linespoints title "web own", "" using 1:5 with linespoints title "UI own", "" using 1:6 with linespoints title "network own"`,
      `set xlabel "minute"`,
      `set ylabel "count"`,
      `set y2label "JS heap KiB"`,
      `set y2range [0:*]`,
      `set y2tics`,
      `plot "${data}" using 1:8 with linespoints title "DOM nodes", "" using 1:9 with linespoints title "listeners", "" using 1:7 axes x1y2 with linespoints title "JS heap (right)"`,
      `unset multiplot`,
    ].join("\n");
    execFileSync("gnuplot", { input: script });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function section(samples: Sample[], verdicts: Verdict[], warm: number, limit: number): string {
  const f1 = (x: number) => (Number.isFinite(x) ? x.toFixed(1) : "n/a");
  const lines = [
    SOAK_START,
    `## 8. A working day, compressed (\`make soak\`, ${new Date().toISOString()}, ${samples.length} minutes; load average at the end ${loadavg()
      .map((x) => x.toFixed(1))
      .join(" ")})`,
    "",
    "The real host (test build, WebKitWebDriver), signed in through the browser round trip against the stand-in. All the time a " +
      "draft is pending and polled; every minute a project switch, a preview with its diff, consent and publish, and back to a new " +
      "pending draft. Sampled at the end of each minute, in the same state (the pending draft on screen):",
    "",
    "- PSS: `/proc/<pid>/smaps_rollup` summed over the host and every process below it (WebKit's web and network processes, their sandbox helpers). " +
      '"Own" is its anonymous and shared-memory part (`Pss_Anon` + `Pss_Shmem`): the library pages in the rest are shared with every other ' +
      "program using GTK and WebKit on the machine, so their share moves with what else runs; a leak shows in the own part.",
    "- JS heap: WebKit gives a page no heap figure (`performance.memory` is Chromium's). With `JSC_logGC=1` JavaScriptCore prints each " +
      "collection. WebKit2GTK 4.1 gives the UI process no call that collects, so the test build loads a small web-process extension " +
      "which, when the host gets SIGUSR1, runs a full synchronous collection in the page's VM. Two are asked for a second apart and " +
      "the figure is the smaller heap after them (the live objects; now and then one reading also counts some 600 KiB held outside " +
      "the heap's objects by work in flight). The memory is read after them, so every minute is read without JavaScript garbage.",
    "- DOM nodes: every node of the document (a TreeWalker over all node kinds).",
    "- Listeners: registrations still in force on live targets in the document or on window/document, counted by a wrapper of " +
      "`addEventListener`/`removeEventListener` placed in the page before sign-in (so the workspace's are all seen).",
    "",
    `![PSS, heap, nodes and listeners per minute](soak.png)`,
    "",
    "| minute | draft polls | total PSS MiB | own MiB | own: web process | own: UI process | own: network process | collections | JS heap KiB | DOM nodes | listeners |",
    "|---|---|---|---|---|---|---|---|---|---|---|",
    ...samples.map(
      (s) =>
        `| ${s.minute} | ${s.polls} | ${f1(s.pssMiB)} | ${f1(s.ownMiB)} | ${f1(s.webOwnMiB)} | ${f1(s.uiOwnMiB)} | ${f1(s.networkOwnMiB)} | ${s.collections} | ${Number.isFinite(s.heapKiB) ? s.heapKiB : "n/a"} | ${s.nodes} | ${s.listeners} |`,
    ),
    "",
    `Growth from the end of minute ${warm} (median of the three samples up to it) to the end (median of the last three); limit +${Math.round((limit - 1) * 100)} %:`,
    "",
    ...verdictRows(verdicts),
    SOAK_END,
  ];
  return lines.join("\n");
}

/** Writes the table and plot, puts the section into bench/results.md, and returns the verdicts. */
export function writeCurve(samples: Sample[], warm: number, limit: number): Verdict[] {
  const verdicts = growthVerdicts(samples, warm, limit);
  plot(samples);
  const text = section(samples, verdicts, warm, limit);
  replaceMarkedSection(SOAK_SECTION, SOAK_START, SOAK_END, text);
  replaceMarkedSection(RESULTS, SOAK_START, SOAK_END, text);
  return verdicts;
}
