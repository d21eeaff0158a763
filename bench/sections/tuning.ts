// 7: engine settings that may lower memory, tried side by side in the same rounds.
import { pssMiB, sleep } from "../../tests/support/host-kit";
import { BASELINE, DIST, HOST, RUNS } from "../config";
import { webkitStart } from "../programs";
import { fmt, load, median, out, save } from "../report";

/** Engine settings that may lower memory, tried on the bare program side by side (same rounds). */
export async function tuning(): Promise<void> {
  // Without a GPU (as under Xvfb) GTK's default GL renderer runs on Mesa's software rasteriser in
  // the UI process; the cairo renderer is the other candidate measured here.
  const cairo = { GSK_RENDERER: "cairo" };
  const variants: [string, string, string[], NodeJS.ProcessEnv][] = [
    ["bare program", BASELINE, [DIST], {}],
    ["bare program, cache model document viewer", BASELINE, [DIST, "document-viewer"], {}],
    ["bare program, hardware acceleration never", BASELINE, [DIST, "no-acceleration"], {}],
    ["bare program, GSK_RENDERER=cairo", BASELINE, [DIST], cairo],
    ["host", HOST, [], {}],
    ["host, GSK_RENDERER=cairo", HOST, [], cairo],
  ];
  const ms = variants.map(() => [] as number[]);
  const mib = variants.map(() => [] as number[]);
  const loads: string[] = [];
  for (let i = 0; i < RUNS; i++) {
    loads.push(load());
    for (const [k, [, exe, args, env]] of variants.entries()) {
      const run = await webkitStart(exe, args, env);
      await sleep(1000);
      mib[k].push(pssMiB(run.pid).mib);
      ms[k].push(run.ms);
      await run.stop();
    }
  }
  out(`## 7. Settings that may lower memory (median of ${RUNS}; load: ${loads.join(" | ")})`);
  out();
  out("| program, setting | start-up ms | PSS MiB after load | PSS vs bare program |");
  out("|---|---|---|---|");
  for (const [k, [name]] of variants.entries()) {
    out(`| ${name} | ${fmt(median(ms[k]))} | ${fmt(median(mib[k]), 1)} | ${fmt(median(mib[k]) / median(mib[0]), 2)} |`);
  }
  out();
  save();
}
