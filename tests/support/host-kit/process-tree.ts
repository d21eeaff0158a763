// The process table under /proc: who descends from whom, which processes still live in a process
// group, and how much memory a tree of processes holds.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";

export interface ProcessInfo {
  pid: number;
  ppid: number;
  pgrp: number;
  /** One letter, as in ps: R, S, D, Z, … */
  state: string;
  name: string;
}

export function processTable(): Map<number, ProcessInfo> {
  const table = new Map<number, ProcessInfo>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const [state, ppid, pgrp] = stat.slice(close + 2).split(" ");
      table.set(Number(entry), {
        pid: Number(entry),
        ppid: Number(ppid),
        pgrp: Number(pgrp),
        state,
        name: stat.slice(stat.indexOf("(") + 1, close),
      });
    } catch {
      // ended meanwhile
    }
  }
  return table;
}

/** `root` and every process below it, parents before children. */
export function descendants(root: number, table = processTable()): ProcessInfo[] {
  const self = table.get(root);
  if (!self) return [];
  const found = [self];
  for (let i = 0; i < found.length; i++) {
    for (const info of table.values()) if (info.ppid === found[i].pid) found.push(info);
  }
  return found;
}

/** Processes of a group that have not ended; zombies count as ended, since nobody may reap them here. */
export function liveGroupMembers(pgid: number): ProcessInfo[] {
  return [...processTable().values()].filter((p) => p.pgrp === pgid && p.state !== "Z");
}

export function executableOf(pid: number): string | undefined {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return undefined;
  }
}

function statusField(path: string, pattern: RegExp): number | undefined {
  try {
    const match = pattern.exec(readFileSync(path, "utf8"));
    return match ? Number(match[1]) : undefined;
  } catch {
    return undefined;
  }
}

/** Total proportional set size (MiB) of a process and all its descendants. */
export function pssMiB(root: number): { mib: number; processes: number } {
  let kb = 0;
  let processes = 0;
  for (const { pid } of descendants(root)) {
    const pss = statusField(`/proc/${pid}/smaps_rollup`, /^Pss:\s+(\d+) kB/m);
    if (pss !== undefined) {
      kb += pss;
      processes++;
    }
  }
  return { mib: kb / 1024, processes };
}

function kiBByName(root: number, rootName: string, file: string, pattern: RegExp): Record<string, number> {
  const sizes: Record<string, number> = {};
  for (const { pid, name } of descendants(root)) {
    const kb = statusField(`/proc/${pid}/${file}`, pattern);
    if (kb === undefined) continue;
    const key = pid === root ? rootName : name;
    sizes[key] = (sizes[key] ?? 0) + kb;
  }
  return sizes;
}

/** Resident size (kB) of `root` and of its descendants summed by process name; `root` is listed as `rootName`. */
export function residentKiBByName(root: number, rootName: string): Record<string, number> {
  return kiBByName(root, rootName, "status", /VmRSS:\s+(\d+)/);
}

/**
 * Proportional set size (kB) of `root` and of its descendants summed by process name, as above;
 * `field` picks a part of it from smaps_rollup (Pss_Anon, Pss_File, Pss_Shmem).
 */
export function pssKiBByName(root: number, rootName: string, field = "Pss"): Record<string, number> {
  return kiBByName(root, rootName, "smaps_rollup", new RegExp(`^${field}:\\s+(\\d+) kB`, "m"));
}

/** PSS (kB) of the mappings of `pid` whose file path matches `path`, e.g. a library's pages. */
export function mappedPssKiB(pid: number, path: RegExp): number {
  let text: string;
  try {
    text = readFileSync(`/proc/${pid}/smaps`, "utf8");
  } catch {
    return 0;
  }
  let kb = 0;
  let matching = false;
  for (const line of text.split("\n")) {
    if (/^[0-9a-f]+-[0-9a-f]+ /.test(line)) matching = path.test(line);
    else if (matching && line.startsWith("Pss:")) kb += Number(/(\d+)/.exec(line)?.[1] ?? 0);
  }
  return kb;
}
