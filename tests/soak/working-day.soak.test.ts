// A working day, compressed: the real host signed in against the stand-in and kept busy for
// SOAK_MINUTES (default 30). A pending draft polls all the time; every minute the user switches
// project, asks for a preview, publishes it and goes back to a new pending draft. Each minute the
// memory of all the host's processes and the page's heap, nodes and listeners are sampled; after the
// first minutes none of them may grow by more than 5 % (total PSS is shown, but its library pages are
// shared with whatever else runs on the machine, so the processes' own part is what is held to it).
// SOAK_VARIANT keeps only part of the day, to tell which activity a growth comes from: "polling" (the
// pending draft, no per-minute work; "polling-still" with its spinner stopped), "actions" (the per-minute
// work, nothing pending between minutes) or "idle" (signed in, only the samples); these print their samples
// and verdicts but leave the curve files alone.
import { dirname, join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import {
  hostExecutable,
  pssKiBByName,
  sleep,
  startAutomatedHost,
  waitFor,
  type AutomatedHost,
} from "../support/host-kit";
import { startLocalService, type LocalService } from "../support/local-service";
import { growthVerdicts, writeCurve, type Sample } from "./working-day/curve";
import { heapSince } from "./working-day/gc-log";
import { INSTALL_LISTENER_TRACKER, READ_PAGE_COUNTS } from "./working-day/page-probe";

const MINUTES = Number(process.env.SOAK_MINUTES ?? 30);
// Caches, pools and the engine's lazily built state settle in the first minutes; growth counts after.
const WARM_MINUTES = Math.min(5, Math.max(1, MINUTES - 2));
const GROWTH_LIMIT = 1.05;
const origin = process.env.RIROZU_SERVICE_ORIGIN ?? "http://127.0.0.1:47821";
const VARIANT = process.env.SOAK_VARIANT ?? "day";
if (!["day", "polling", "polling-still", "actions", "idle"].includes(VARIANT))
  throw new Error(`unknown SOAK_VARIANT ${VARIANT}`);
const POLLING = VARIANT === "day" || VARIANT.startsWith("polling");
const ACTIONS = VARIANT === "day" || VARIANT === "actions";

// Weinstube keeps a contact draft pending; Trattoria gets the previews that are published.
const POLLING_PROJECT = { name: "Weinstube am Markt", area: "contact_info:update" };
const PUBLISHING_PROJECT = { name: "Trattoria Sole", area: "website_copy:update" };
const PENDING_STEP_MS = 24 * 3600 * 1000;
const PREVIEW_STEP_MS = 300;

let service: LocalService;
let host: AutomatedHost;

beforeAll(async () => {
  service = await startLocalService({
    port: Number(new URL(origin).port),
    control: true,
    draftStepMs: PREVIEW_STEP_MS,
  });
  // JSC reports its heap after each collection on standard error; the page has no other heap figure. The test
  // build's web-process extension runs a full collection when the host gets SIGUSR1.
  host = await startAutomatedHost({
    browserMode: "approve",
    env: { JSC_logGC: "1", RIROZU_TEST_WEB_EXTENSIONS: join(dirname(hostExecutable()), "test-web-extensions") },
    // SOAK_HOST_LOG keeps what the host and its processes printed (the collections among it) for a closer look.
    log: process.env.SOAK_HOST_LOG,
  });
});

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

const d = () => host.driver;

async function selectProject(name: string): Promise<void> {
  await d().execute(
    `const item = [...document.querySelectorAll(".project-nav-item")].find((b) => b.textContent.includes(arguments[0]));
     if (!item) throw new Error("no project " + arguments[0]);
     item.click();`,
    name,
  );
  await d().waitFor(
    `document.querySelector(".workspace-header h1")?.textContent === ${JSON.stringify(name)}`,
    20_000,
    `project ${name}`,
  );
}

async function requestDraft(area: string, prompt: string): Promise<void> {
  await d().execute(
    `const select = document.querySelector("#module");
     select.value = arguments[0];
     select.dispatchEvent(new Event("change", { bubbles: true }));`,
    area,
  );
  await d().waitFor(`document.querySelector("#module").value === ${JSON.stringify(area)}`, 5_000, `area ${area}`);
  await d().type("#prompt", prompt);
  await d().click(".prompt-panel .primary-button");
}

async function leaveDraftPending(minute: number): Promise<void> {
  await service.setDraftStepMs(PENDING_STEP_MS);
  await selectProject(POLLING_PROJECT.name);
  await requestDraft(POLLING_PROJECT.area, `Neue Telefonnummer, Minute ${minute}`);
  await d().waitFor("document.querySelector('.panel.processing')", 20_000, "the pending draft");
}

async function previewAndPublish(minute: number): Promise<void> {
  await service.setDraftStepMs(PREVIEW_STEP_MS);
  await selectProject(PUBLISHING_PROJECT.name);
  await requestDraft(PUBLISHING_PROJECT.area, `Begrüßungstext für den Tag ${minute} neu schreiben`);
  await d().waitFor("document.querySelector('.diff-table [role=row] + [role=row]')", 30_000, "the preview");
  await d().click(".review-check input");
  await d().waitFor("!document.querySelector('.publish-button').disabled", 5_000, "the publish button");
  await d().click(".publish-button");
  await d().waitFor("document.querySelector('.published-message')", 30_000, "the published message");
}

async function draftPolls(): Promise<number> {
  const requests = await service.requests();
  await service.clearRequests();
  return requests.filter((r) => r.method === "GET" && /\/drafts\/[^/?]+(\?|$)/.test(r.target)).length;
}

let collectionsSeen = 0;
let collectionsAsked = 0;

/** Where the `n`-th `word` in `text` ends, or -1. */
function endOfOccurrence(text: string, word: string, n: number): number {
  let at = -word.length;
  for (let i = 0; i < n; i++) {
    at = text.indexOf(word, at + word.length);
    if (at < 0) return -1;
  }
  return at + word.length;
}

/**
 * Asks the web process for a full collection and returns JSC's reading of the page's heap after it. The
 * extension reports it done on standard error, where JSC logs, so the log up to that line ends with it
 * (a full collection JSC ran by itself earlier, in the middle of the minute's work, is not taken for it).
 */
async function collectGarbage(pid: number) {
  collectionsAsked++;
  process.kill(pid, "SIGUSR1");
  const logUpToIt = () => {
    const end = endOfOccurrence(host.group.stderr, "garbage-collected", collectionsAsked);
    return end < 0 ? null : host.group.stderr.slice(0, end);
  };
  await waitFor("the full collection asked for", () => logUpToIt() !== null, 20_000, 100);
  const heap = heapSince(logUpToIt()!, collectionsSeen);
  collectionsSeen = heap.next;
  return heap;
}

async function sample(minute: number, startedAt: number): Promise<Sample> {
  const pid = host.hostPid();
  const counts = await d().execute<{ nodes: number; listeners: number }>(READ_PAGE_COUNTS);
  // Memory is read after the collections, so every minute is read in the same state: no JavaScript garbage.
  // Of two collections a second apart the smaller reading is the live heap: now and then one of them also
  // counts some 600 KiB of memory held outside the heap's objects by work in flight, gone a minute later.
  const first = await collectGarbage(pid);
  await sleep(1000);
  const second = await collectGarbage(pid);
  const heap = first.fullKiB <= second.fullKiB ? first : second;
  const byProcess = (field: string) => pssKiBByName(pid, "host", field);
  const anon = byProcess("Pss_Anon");
  const shmem = byProcess("Pss_Shmem");
  const own = (name: string) => ((anon[name] ?? 0) + (shmem[name] ?? 0)) / 1024;
  const sum = (sizes: Record<string, number>) => Object.values(sizes).reduce((a, b) => a + b, 0) / 1024;
  return {
    minute,
    at: Math.round((Date.now() - startedAt) / 1000),
    pssMiB: sum(byProcess("Pss")),
    ownMiB: sum(anon) + sum(shmem),
    uiOwnMiB: own("host"),
    webOwnMiB: own("WebKitWebProces"),
    networkOwnMiB: own("WebKitNetworkPr"),
    heapKiB: heap.fullKiB,
    collections: first.collections + second.collections,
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
      if (ACTIONS) await previewAndPublish(minute);
      if (ACTIONS && POLLING) await leaveDraftPending(minute);
      // Without a draft left pending the minute still switches away and back, as the day does.
      else if (ACTIONS) await selectProject(POLLING_PROJECT.name);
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
