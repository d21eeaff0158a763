// Memory read in a settled state: after full collections of the page's heap, so every reading is
// taken without JavaScript garbage, whatever the collector happened to do before it.
import { pssKiBByName, sleep, waitFor, type AutomatedHost } from "../../support/host-kit";
import { heapSince, type HeapReading } from "./gc-log";

export interface SettledMemory {
  heap: HeapReading;
  /** Total PSS of the host's process tree. */
  pssMiB: number;
  /** Its anonymous and shared-memory part, and that part of the UI, web and network processes. */
  ownMiB: number;
  uiOwnMiB: number;
  webOwnMiB: number;
  networkOwnMiB: number;
}

/** Where the `n`-th `word` in `text` ends, or -1. */
function endOfOccurrence(text: string, word: string, n: number): number {
  let at = -word.length;
  for (let i = 0; i < n; i++) {
    at = text.indexOf(word, at + word.length);
    if (at < 0) return -1;
  }
  return at + word.length;
}

/** Full collections asked of a host started with JSC_logGC=1 and the test build's web-process extension. */
export class FullCollections {
  private seen = 0;
  private asked = 0;

  constructor(private readonly host: AutomatedHost) {}

  /**
   * Asks the web process for a full collection and returns JSC's reading of the page's heap after it. The
   * extension reports it done on standard error, where JSC logs, so the log up to that line ends with it
   * (a full collection JSC ran by itself earlier, in the middle of other work, is not taken for it).
   */
  async collect(): Promise<HeapReading> {
    this.asked++;
    process.kill(this.host.hostPid(), "SIGUSR1");
    const logUpToIt = () => {
      const end = endOfOccurrence(this.host.group.stderr, "garbage-collected", this.asked);
      return end < 0 ? null : this.host.group.stderr.slice(0, end);
    };
    await waitFor("the full collection asked for", () => logUpToIt() !== null, 20_000, 100);
    const heap = heapSince(logUpToIt()!, this.seen);
    this.seen = heap.next;
    return heap;
  }

  /**
   * Of two collections a second apart the smaller reading is the live heap: now and then one of them also
   * counts some 600 KiB of memory held outside the heap's objects by work in flight, gone a minute later.
   * The processes' memory is read after both.
   */
  async settled(): Promise<SettledMemory> {
    const first = await this.collect();
    await sleep(1000);
    const second = await this.collect();
    const heap = first.fullKiB <= second.fullKiB ? first : second;
    const pid = this.host.hostPid();
    const anon = pssKiBByName(pid, "host", "Pss_Anon");
    const shmem = pssKiBByName(pid, "host", "Pss_Shmem");
    const own = (name: string) => ((anon[name] ?? 0) + (shmem[name] ?? 0)) / 1024;
    const sum = (sizes: Record<string, number>) => Object.values(sizes).reduce((a, b) => a + b, 0) / 1024;
    return {
      heap: { ...heap, collections: first.collections + second.collections },
      pssMiB: sum(pssKiBByName(pid, "host", "Pss")),
      ownMiB: sum(anon) + sum(shmem),
      uiOwnMiB: own("host"),
      webOwnMiB: own("WebKitWebProces"),
      networkOwnMiB: own("WebKitNetworkPr"),
    };
  }
}
