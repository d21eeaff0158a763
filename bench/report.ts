// The results table: lines printed as they come and saved to bench/results.md after each section,
// and the figures' formatting.
import { writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { ROOT } from "./config";

export const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length === 0 ? NaN : s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
export const fmt = (x: number, digits = 0) => (Number.isFinite(x) ? x.toFixed(digits) : "n/a");
export const load = () =>
  loadavg()
    .map((x) => x.toFixed(1))
    .join(" ");
export const verdict = (ok: boolean) => (ok ? "met" : "**not met**");

const lines: string[] = [];

export function out(line = ""): void {
  lines.push(line);
  console.log(line);
}

export function save(): void {
  writeFileSync(join(ROOT, "bench/results.md"), lines.join("\n") + "\n");
}

/** One row of the summary table at the top: a figure of this run against its target. */
export interface Headline {
  figure: string;
  now: string;
  target: string;
  met: boolean;
  note?: string;
}

const headlines: Headline[] = [];

export function headline(h: Headline): void {
  headlines.push(h);
}

/** Puts the summary table after the first paragraph of the results. */
export function saveWithSummary(): void {
  if (headlines.length > 0) {
    const table = [
      "## Summary: this run against the targets",
      "",
      "| figure | now | target | | why, where not met |",
      "|---|---|---|---|---|",
      ...headlines.map((h) => `| ${h.figure} | ${h.now} | ${h.target} | ${verdict(h.met)} | ${h.note ?? ""} |`),
      "",
    ];
    lines.splice(4, 0, ...table);
    headlines.length = 0;
  }
  save();
}
