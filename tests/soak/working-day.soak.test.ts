// A working day, compressed: the real host signed in against the stand-in and kept busy for
// SOAK_MINUTES (default 30). A pending draft polls all the time; every minute the user switches
// project, asks for a preview, publishes it and goes back to a new pending draft. Each minute the
// memory of all the host's processes and the page's heap, nodes and listeners are sampled; after the
// first minutes none of them may grow by more than 5 %. The processes' own part of the memory is shown
// with its share per process: the engine fills its caches over more previews than a day this short
// holds, so previews.soak.test.ts holds it to the limit, after that warm-up. Run it on an idle machine:
// other programs using GTK and WebKit share the library pages that total PSS counts.
// SOAK_VARIANT keeps only part of the day, to tell which activity a growth comes from: "polling" (the
// pending draft, no per-minute work; "polling-still" with its spinner stopped), "actions" (the per-minute
// work, nothing pending between minutes) or "idle" (signed in, only the samples); these print their samples
// and verdicts but leave the curve files alone.
import { afterAll, beforeAll, expect, test } from "vitest";
import { sleep, type AutomatedHost } from "../support/host-kit";
import type { LocalService } from "../support/local-service";
import { growthVerdicts, writeCurve, type Sample } from "./working-day/curve";
import { INSTALL_LISTENER_TRACKER, READ_PAGE_COUNTS } from "./working-day/page-probe";
import { FullCollections } from "./working-day/settled-memory";
import { startSoakSession, stopSoakSession, type SoakSession } from "./working-day/soak-session";
import { POLLING_PROJECT, previewAndPublish, requestDraft, selectProject } from "./working-day/workspace-actions";

const MINUTES = Number(process.env.SOAK_MINUTES ?? 30);
// Caches, pools and the engine's lazily built state settle in the first minutes; growth counts after.
const WARM_MINUTES = Math.min(5, Math.max(1, MINUTES - 2));
const GROWTH_LIMIT = 1.05;
const VARIANT = process.env.SOAK_VARIANT ?? "day";
if (!["day", "polling", "polling-still", "actions", "idle"].includes(VARIANT))
  throw new Error(`unknown SOAK_VARIANT ${VARIANT}`);
const POLLING = VARIANT === "day" || VARIANT.startsWith("polling");
const ACTIONS = VARIANT === "day" || VARIANT === "actions";
const PENDING_STEP_MS = 24 * 3600 * 1000;

let session: SoakSession | undefined;
let service: LocalService;
let host: AutomatedHost;
let collections: FullCollections;

beforeAll(async () => {
  session = await startSoakSession();
  ({ service, host } = session);
  collections = new FullCollections(host);
});

afterAll(() => stopSoakSession(session));

const d = () => host.driver;

async function leaveDraftPending(minute: number): Promise<void> {
  await service.setDraftStepMs(PENDING_STEP_MS);
  await selectProject(d(), POLLING_PROJECT.name);
  await requestDraft(d(), POLLING_PROJECT.area, `Neue Telefonnummer, Minute ${minute}`);
  await d().waitFor("document.querySelector('.panel.processing')", 20_000, "the pending draft");
}

async function draftPolls(): Promise<number> {
  const requests = await service.requests();
  await service.clearRequests();
  return requests.filter((r) => r.method === "GET" && /\/drafts\/[^/?]+(\?|$)/.test(r.target)).length;
}

async function sample(minute: number, startedAt: number): Promise<Sample> {
  const counts = await d().execute<{ nodes: number; listeners: number }>(READ_PAGE_COUNTS);
  const { heap, ...memory } = await collections.settled();
  return {
    minute,
    at: Math.round((Date.now() - startedAt) / 1000),
    ...memory,
    heapKiB: heap.fullKiB,
    collections: heap.collections,
    nodes: counts.nodes,
    listeners: counts.listeners,
    polls: await draftPolls(),
  };
}

test(
  `a working day (${VARIANT}) of ${MINUTES} minutes: memory, heap, nodes and listeners grow ≤ 5 % after minute ${WARM_MINUTES}`,
  async () => {
    await d().waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 30_000, "the sign-in screen");
    // Before sign-in, so every listener of the workspace is seen.
    await d().execute(INSTALL_LISTENER_TRACKER);
    await d().click(".sign-in-button");
    await d().waitFor("document.querySelectorAll('.project-nav-item').length > 0", 30_000, "the workspace");
    if (POLLING) await leaveDraftPending(0);
    // The pending draft's spinner repaints all the time; "polling-still" stops it to tell repaints from requests.
    if (VARIANT === "polling-still")
      await d().execute(
        `const style = document.createElement("style");
         style.textContent = ".spin { animation: none !important; }";
         document.head.append(style);`,
      );
    await service.clearRequests();

    const startedAt = Date.now();
    const samples: Sample[] = [];
    for (let minute = 1; minute <= MINUTES; minute++) {
      if (ACTIONS) await previewAndPublish(d(), service, minute);
      if (ACTIONS && POLLING) await leaveDraftPending(minute);
      // Without a draft left pending the minute still switches away and back, as the day does.
      else if (ACTIONS) await selectProject(d(), POLLING_PROJECT.name);
      const due = startedAt + minute * 60_000;
      // The work of a minute must fit in it, or the figures would not be per minute.
      expect(Date.now()).toBeLessThan(due);
      await sleep(due - Date.now());
      samples.push(await sample(minute, startedAt));
      console.log(JSON.stringify(samples.at(-1)));
    }

    const all =
      VARIANT === "day"
        ? writeCurve(samples, WARM_MINUTES, GROWTH_LIMIT)
        : growthVerdicts(samples, WARM_MINUTES, GROWTH_LIMIT);
    console.log(JSON.stringify(all));
    const verdicts = all.filter((v) => v.asserted);
    // The pending draft was polled all along (one poll per 1.8 s, less the minute's own work).
    if (POLLING) for (const s of samples) expect(s.polls, `polls in minute ${s.minute}`).toBeGreaterThan(15);
    expect(verdicts).toEqual(verdicts.map((v) => ({ ...v, ok: true })));
  },
  (MINUTES + 10) * 60_000,
);
