// What the benchmarks measure and where it is: the build folders `make bench` prepares, and the
// environment settings BENCH_RUNS (default 5), BENCH_POLL_SECONDS (default 120), BENCH_BUILD
// (test-hooks build folder), BENCH_RELEASE_BUILD (build folder without test hooks) and
// BENCH_SECTIONS (comma list).
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "..");
export const RUNS = Number(process.env.BENCH_RUNS ?? 5);
export const POLL_SECONDS = Number(process.env.BENCH_POLL_SECONDS ?? 120);
export const BUILD = resolve(process.env.BENCH_BUILD ?? join(ROOT, "build-bench"));
export const RELEASE = resolve(process.env.BENCH_RELEASE_BUILD ?? join(ROOT, "build-bench-release"));
export const HOST = join(BUILD, "host/rirozu-control");
export const BASELINE = join(BUILD, "bench/bench-baseline");
export const SERVING = join(BUILD, "bench/serving-bench");
export const DIST = join(BUILD, "dist");
export const SECTIONS = new Set(
  (
    process.env.BENCH_SECTIONS ?? "size,serving,startup,phases,workspace,accounts,render,language,poll,delivery,tuning"
  ).split(","),
);
