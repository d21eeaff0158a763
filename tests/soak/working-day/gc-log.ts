// The page's JavaScript heap as JavaScriptCore itself reports it. WebKit gives a page no heap figure
// (`performance.memory` is Chromium's), but with JSC_logGC=1 each process's JSC prints every
// collection on standard error: "[GC<vm>: START <phase> <kb>kb => EdenCollection|FullCollection, …"
// and, when it ends, "… => <kb>kb, p=… END]", the heap's size after the collection.

export interface Collection {
  vm: string;
  full: boolean;
  afterKiB: number;
}

export function collections(log: string): Collection[] {
  const found: Collection[] = [];
  const fullByVm = new Map<string, boolean>();
  for (const line of log.split("\n")) {
    const start = /^\[GC<(0x[0-9a-f]+)>: START .*=> (Eden|Full)Collection/.exec(line);
    if (start) fullByVm.set(start[1], start[2] === "Full");
    const end = /^\[GC<(0x[0-9a-f]+)>: .*=> (\d+)kb, p=.* END\]/.exec(line);
    if (end && fullByVm.has(end[1])) found.push({ vm: end[1], full: fullByVm.get(end[1])!, afterKiB: Number(end[2]) });
  }
  return found;
}

export interface HeapReading {
  /** Heap after the latest full collection since `from`; NaN if none ran. */
  fullKiB: number;
  /** Collections (and full ones) of the page's VM since `from`. */
  collections: number;
  fullCollections: number;
  /** Where the next reading starts. */
  next: number;
}

/**
 * Reads the page's VM — the one that collects most, since the UI process and helper VMs seldom run
 * JavaScript — from its `from`-th collection on. Only a full collection's figure is the live heap:
 * after an eden collection the old generation's garbage is still counted.
 */
export function heapSince(log: string, from: number): HeapReading {
  const all = collections(log);
  const counts = new Map<string, number>();
  for (const c of all) counts.set(c.vm, (counts.get(c.vm) ?? 0) + 1);
  const page = [...counts.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
  const mine = all.filter((c) => c.vm === page);
  const recent = mine.slice(from);
  const fulls = recent.filter((c) => c.full);
  return {
    fullKiB: fulls.at(-1)?.afterKiB ?? NaN,
    collections: recent.length,
    fullCollections: fulls.length,
    next: mine.length,
  };
}
