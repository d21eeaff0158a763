// 4: serving a request from the compiled-in table, measured by the Google Benchmark program.
import { execFileSync } from "node:child_process";
import { RUNS, SERVING } from "../config";
import { fmt, load, median, out, save, verdict } from "../report";

interface BenchmarkRun {
  run_name: string;
  run_type: string;
  real_time: number;
  p50_us: number;
  p99_us: number;
  cpu_p50_us: number;
  cpu_p99_us: number;
}

export function serving(): void {
  const json = JSON.parse(
    execFileSync(SERVING, [`--benchmark_repetitions=${RUNS}`, "--benchmark_format=json", "--benchmark_min_time=0.3"], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    }),
  ) as { benchmarks: BenchmarkRun[] };
  out(
    `## 4. Serving a request from the table (look-up + Brotli decode + policy), Google Benchmark, ${RUNS} repetitions (load: ${load()})`,
  );
  out();
  out(
    "Wall-time percentiles include preemption by the other jobs on this machine; CPU-time percentiles are the request's own cost.",
  );
  out();
  out("| request | mean µs | p50 µs | p99 µs | CPU p50 µs | CPU p99 µs | target p99 ≤ 1 ms (wall / CPU) |");
  out("|---|---|---|---|---|---|---|");
  for (const name of ["BM_EntryDocument", "BM_Script", "BM_Style"]) {
    const runs = json.benchmarks.filter((b) => b.run_name === name && b.run_type === "iteration");
    const p50 = median(runs.map((b) => b.p50_us));
    const p99 = median(runs.map((b) => b.p99_us));
    const mean = median(runs.map((b) => b.real_time));
    const cpu50 = median(runs.map((b) => b.cpu_p50_us));
    const cpu99 = median(runs.map((b) => b.cpu_p99_us));
    out(
      `| ${name.replace("BM_", "")} | ${fmt(mean, 1)} | ${fmt(p50, 1)} | ${fmt(p99, 1)} | ${fmt(cpu50, 1)} | ${fmt(cpu99, 1)} | ${verdict(p99 <= 1000)} / ${verdict(cpu99 <= 1000)} |`,
    );
  }
  out();
  save();
}
