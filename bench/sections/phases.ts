// 1b: where start-up goes, phase by phase, in the host and in the bare program, round by round.
// Both print "phase <name> <µs since the epoch>" at their marks and, once the page has painted,
// "page-timing <JSON>" with the page's own clock (test builds, RIROZU_TEST_LOAD_MARK); the web
// process's start comes from the kernel's process table.
import { readFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { descendants, waitFor } from "../../tests/support/host-kit";
import { BASELINE, DIST, HOST, RUNS } from "../config";
import { webkitStart, type Started } from "../programs";
import { fmt, load, median, out, save } from "../report";

/** The phases in the order they normally come, with what each mark is. */
export const PHASES: [string, string][] = [
  ["main", "`main` entered (the launcher: GLib and GIO loaded)"],
  ["shell-loaded", "window shell loaded (GTK, WebKit and their libraries mapped)"],
  ["gtk-ready", "GTK ready (the application's `startup`)"],
  ["load-started", "page load requested"],
  ["web-process", "web process started (kernel start time, 10 ms steps)"],
  ["window-shown", "window mapped"],
  ["first-asset-request", "first asset request reaches the host"],
  ["dom-content-loaded", "`DOMContentLoaded` (page clock)"],
  ["first-paint", "first paint of the sign-in screen (`first-contentful-paint`, page clock)"],
  ["load-finished", "`load-finished`"],
];

interface PageTiming {
  origin: number;
  dcl: number;
  fcp: number;
}

const TICKS_PER_SECOND = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim());

/** A process's start time in clock ticks since boot (field 22 of /proc/<pid>/stat). */
function startTicks(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
}

/** Milliseconds from the spawn to each mark the program printed, and to its web process's start. */
async function phasesOf(run: Started): Promise<Map<string, number>> {
  const timing = await waitFor("the page timing", () => /^page-timing (.*)$/m.exec(run.output())?.[1], 30_000, 20);
  const found = new Map<string, number>();
  for (const [, name, micros] of run.output().matchAll(/^phase (\S+) (\d+)$/gm)) {
    if (!found.has(name)) found.set(name, Number(micros) / 1000 - run.spawnedAt);
  }
  const page = JSON.parse(timing) as PageTiming;
  found.set("dom-content-loaded", page.origin + page.dcl - run.spawnedAt);
  found.set("first-paint", page.origin + page.fcp - run.spawnedAt);
  const web = descendants(run.pid).find((p) => p.name === "WebKitWebProces");
  if (web) found.set("web-process", ((startTicks(web.pid) - startTicks(run.pid)) * 1000) / TICKS_PER_SECOND);
  return found;
}

/** Runs the host and the bare program in turn, RUNS rounds after one warm-up; prints the median time of each phase. */
export async function startupPhases(): Promise<void> {
  const host: Map<string, number>[] = [];
  const bare: Map<string, number>[] = [];
  const loads: string[] = [];
  for (let i = 0; i < RUNS + 1; i++) {
    loads.push(load());
    for (const [exe, args, into] of [
      [HOST, [], host],
      [BASELINE, [DIST], bare],
    ] as const) {
      const run = await webkitStart(exe, [...args]);
      try {
        const phases = await phasesOf(run);
        if (i > 0) into.push(phases);
      } finally {
        await run.stop();
      }
    }
  }
  const at = (runs: Map<string, number>[], name: string) =>
    median(runs.map((r) => r.get(name) ?? NaN).filter(Number.isFinite));
  const lines = [
    `## 1b. Start-up by phase: ms from process start (median of ${RUNS}; load: ${loads.slice(1).join(" | ")})`,
    "",
    "| phase | host ms | bare program ms |",
    "|---|---|---|",
    ...PHASES.map(([name, what]) => `| ${what} | ${fmt(at(host, name))} | ${fmt(at(bare, name))} |`),
    "",
  ];
  for (const line of lines) out(line);
  save();
}
