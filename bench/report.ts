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
export const load = () => loadavg().map((x) => x.toFixed(1)).join(" ");
export const verdict = (ok: boolean) => (ok ? "met" : "**not met**");

const lines: string[] = [];

export function out(line = ""): void {
  lines.push(line);
  console.log(line);
}

export function save(): void {
  writeFileSync(join(ROOT, "bench/results.md"), lines.join("\n") + "\n");
}
