// Many previews back to back: the working day's per-minute work — a project switch, a preview with its
// diff, consent, publishing and back — repeated without the minute's pause, so SOAK_PREVIEWS rounds
// (default 300, five hours of the day's pace) fit in a quarter of an hour. The engine fills its caches and
// pools over the first 50 to 75 rounds, longer than the 30-minute day; from round SOAK_PREVIEWS_WARM
// (default 100) to the end the processes' own memory, the page's heap and its nodes may grow by ≤ 5 %.
// Anything the page or the host kept per preview would show here: 200 rounds of it, at a few MiB.
// SOAK_PREVIEWS=0 leaves it out.
import { loadavg } from "node:os";
import { afterAll, beforeAll, expect, test } from "vitest";
import { RESULTS, SOAK_SECTION, figureVerdicts, verdictRows, type Figure, type Verdict } from "./working-day/curve";
import { replaceMarkedSection } from "./working-day/marked-section";
import { READ_PAGE_COUNTS } from "./working-day/page-probe";
import { FullCollections, type SettledMemory } from "./working-day/settled-memory";
import { signInFromStart } from "../support/host-kit";
import { startSoakSession, stopSoakSession, type SoakSession } from "./working-day/soak-session";
import { POLLING_PROJECT, previewAndPublish, selectProject } from "./working-day/workspace-actions";

const ROUNDS = Number(process.env.SOAK_PREVIEWS ?? 300);
const WARM = Number(process.env.SOAK_PREVIEWS_WARM ?? Math.min(100, Math.floor(ROUNDS / 3)));
const EVERY = 20;
const GROWTH_LIMIT = 1.05;
const START = "<!-- previews: start -->";
const END = "<!-- previews: end -->";

interface RoundSample extends Omit<SettledMemory, "heap"> {
  round: number;
  /** Seconds since the first round began. */
  at: number;
  heapKiB: number;
  nodes: number;
}

let session: SoakSession | undefined;
beforeAll(async () => {
  session = await startSoakSession();
});
afterAll(() => stopSoakSession(session));

function verdicts(samples: RoundSample[]): Verdict[] {
  const warmed = samples.filter((s) => s.round <= WARM).slice(-3);
  const last = samples.slice(-3);
  const figures: Figure<RoundSample>[] = [
    ["own memory: anonymous + shared-memory PSS (MiB)", (s) => s.ownMiB, true],
    ["of it the web process (MiB)", (s) => s.webOwnMiB, false],
    ["of it the UI process (MiB)", (s) => s.uiOwnMiB, false],
    ["of it the network process (MiB)", (s) => s.networkOwnMiB, false],
    ["total PSS (MiB)", (s) => s.pssMiB, false],
    ["JS heap after collection (KiB)", (s) => s.heapKiB, true],
    ["DOM nodes", (s) => s.nodes, true],
  ];
  return figureVerdicts(figures, warmed, last, GROWTH_LIMIT);
}

function section(samples: RoundSample[], all: Verdict[], minutes: string): string {
  const f1 = (x: number) => (Number.isFinite(x) ? x.toFixed(1) : "n/a");
  return [
    START,
    `### 8b. Previews back to back (\`make soak\`, ${new Date().toISOString()}, ${ROUNDS} rounds in ${minutes} minutes; load average at the end ${loadavg()
      .map((x) => x.toFixed(1))
      .join(" ")})`,
    "",
    "A fresh host, signed in; each round is the day's minute without its pause and without the pending draft: a project " +
      "switch, a preview with its diff, consent, publish and back. Read every " +
      `${EVERY} rounds in the same settled state as the day (after two full collections). Growth from round ${WARM} ` +
      `(median of the three samples up to it) to the end (median of the last three); limit +${Math.round((GROWTH_LIMIT - 1) * 100)} %.`,
    "",
    "| round | seconds | total PSS MiB | own MiB | own: web process | own: UI process | own: network process | JS heap KiB | DOM nodes |",
    "|---|---|---|---|---|---|---|---|---|",
    ...samples.map(
      (s) =>
        `| ${s.round} | ${s.at} | ${f1(s.pssMiB)} | ${f1(s.ownMiB)} | ${f1(s.webOwnMiB)} | ${f1(s.uiOwnMiB)} | ${f1(s.networkOwnMiB)} | ${Number.isFinite(s.heapKiB) ? s.heapKiB : "n/a"} | ${s.nodes} |`,
    ),
    "",
    ...verdictRows(all),
    END,
  ].join("\n");
}

test.skipIf(ROUNDS === 0)(
  `${ROUNDS} previews back to back: own memory, heap and nodes grow ≤ 5 % after round ${WARM}`,
  async () => {
    const { host, service } = session!;
    const d = host.driver;
    const collections = new FullCollections(host);
    await signInFromStart(d);

    const startedAt = Date.now();
    const samples: RoundSample[] = [];
    const read = async (round: number) => {
      const { nodes } = await d.execute<{ nodes: number }>(READ_PAGE_COUNTS);
      const { heap, ...memory } = await collections.settled();
      samples.push({ round, at: Math.round((Date.now() - startedAt) / 1000), ...memory, heapKiB: heap.fullKiB, nodes });
      console.log(JSON.stringify(samples.at(-1)));
    };
    await read(0);
    for (let round = 1; round <= ROUNDS; round++) {
      await previewAndPublish(d, service, round);
      await selectProject(d, POLLING_PROJECT.name);
      if (round % EVERY === 0 || round === ROUNDS) await read(round);
    }

    const all = verdicts(samples);
    const text = section(samples, all, ((Date.now() - startedAt) / 60_000).toFixed(1));
    replaceMarkedSection(SOAK_SECTION, START, END, text);
    replaceMarkedSection(RESULTS, START, END, text);
    console.log(JSON.stringify(all));
    const asserted = all.filter((v) => v.asserted);
    expect(asserted).toEqual(asserted.map((v) => ({ ...v, ok: true })));
  },
  (ROUNDS * 10 + 600) * 1000,
);
