// Side-by-side measurements of the host, a bare WebKitGTK program and Chromium in app mode, plus
// serving, size, rendering and polling figures. Run through `make bench` (it builds what is needed
// and provides the X display and session bus). Writes the table to bench/results.md; the settings
// are listed in config.ts, each section is in sections/.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { startHarness } from "../tests/browser/harness";
import { BASELINE, BUILD, DIST, HOST, ROOT, RUNS, SECTIONS } from "./config";
import { load, out, save, saveWithSummary } from "./report";
import { delivery } from "./sections/delivery";
import { languageSwitch } from "./sections/language";
import { startupPhases } from "./sections/phases";
import { polling } from "./sections/polling";
import { rendering } from "./sections/rendering";
import { serving } from "./sections/serving";
import { size } from "./sections/size";
import { startupAndMemory } from "./sections/startup";
import { tuning } from "./sections/tuning";
import { workspaceMemory } from "./sections/workspace";
import { bigAccounts } from "./sections/accounts";

async function main(): Promise<void> {
  // The sections in headless Chromium alone need neither the host nor the bare program.
  const needsPrograms = ["startup", "phases", "workspace", "delivery", "tuning"].some((s) => SECTIONS.has(s));
  if (needsPrograms)
    for (const exe of [HOST, BASELINE]) if (!existsSync(exe)) throw new Error(`missing ${exe}: run make bench`);
  if (SECTIONS.has("accounts") && !existsSync(HOST)) throw new Error(`missing ${HOST}: run make bench`);
  if (!process.env.DISPLAY || !process.env.DBUS_SESSION_BUS_ADDRESS)
    throw new Error("run under xvfb-run + dbus-run-session (make bench)");
  process.env.RIROZU_DIST = DIST;
  // The harness reads the stand-in's origin when it is imported, so it must come in the environment.
  const pageOrigin = readFileSync(join(BUILD, "page-origin.txt"), "utf8").trim();
  if (process.env.RIROZU_SERVICE_ORIGIN !== pageOrigin)
    throw new Error(`RIROZU_SERVICE_ORIGIN must be the bench build's ${pageOrigin} (make bench sets it)`);
  out(`# Rirozu Control — benchmarks`);
  out();
  out(
    `${new Date().toISOString()}, ${execFileSync("nproc").toString().trim()} cores, load average at start ${load()}. Medians of ${RUNS} runs; ratios are taken round by round in the same run.`,
  );
  out();
  save();
  if (SECTIONS.has("size")) size();
  if (SECTIONS.has("serving")) serving();
  const h = await startHarness();
  try {
    if (SECTIONS.has("startup")) await startupAndMemory(h);
    if (SECTIONS.has("phases")) await startupPhases();
    if (SECTIONS.has("workspace")) await workspaceMemory(h);
    if (SECTIONS.has("accounts")) await bigAccounts(h);
    if (SECTIONS.has("render")) await rendering(h);
    if (SECTIONS.has("language")) await languageSwitch(h);
    if (SECTIONS.has("poll")) await polling(h);
    if (SECTIONS.has("delivery")) await delivery();
    if (SECTIONS.has("tuning")) await tuning();
  } finally {
    await h.close();
  }
  includeSoak();
  saveWithSummary();
}

/** The working day's curve, from the latest `make soak`. */
function includeSoak(): void {
  const soak = join(ROOT, "bench/soak.md");
  if (!existsSync(soak)) return;
  for (const line of readFileSync(soak, "utf8").replace(/\n+$/, "").split("\n")) out(line);
  out();
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error);
    save();
    process.exit(1);
  },
);
