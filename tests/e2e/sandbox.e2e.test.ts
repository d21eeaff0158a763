// WebKit2GTK 4.1 sandboxes its web process only when the host asks: the page must run inside bubblewrap,
// in a mount namespace of its own, and the run must leave no Flatpak marker on the machine's root (with one,
// WebKit would believe it runs inside Flatpak and drop the sandbox silently).
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, readFileSync, readdirSync, readlinkSync } from "node:fs";
import { afterAll, beforeAll, expect, test } from "vitest";
import { prepareDesktop, removeDesktop, waitForHostGone, xdgEnvironment } from "../support/real-host";

const hostExe = process.env.RIROZU_HOST ?? "";

interface Proc {
  pid: number;
  parent: number;
  name: string;
}

function processes(): Proc[] {
  const all: Proc[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // "pid (comm) state ppid …": the name may hold spaces and parentheses, so split after the last ")".
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      all.push({ pid: Number(entry), name: stat.slice(stat.indexOf("(") + 1, close), parent: Number(stat.slice(close + 2).split(" ")[1]) });
    } catch {
      // The process ended while it was being read.
    }
  }
  return all;
}

function descendants(root: number): Proc[] {
  const all = processes();
  const found: Proc[] = [];
  const queue = [root];
  while (queue.length > 0) {
    const pid = queue.shift()!;
    for (const child of all.filter((p) => p.parent === pid)) {
      found.push(child);
      queue.push(child.pid);
    }
  }
  return found;
}

let home: string;
let host: ChildProcess;
let ended: Promise<unknown>;
let output = "";

// Ends the host and its sandboxed children (their own process group) and waits until it is gone.
async function stopHost(): Promise<void> {
  if (host.exitCode === null && host.signalCode === null) process.kill(-host.pid!, "SIGTERM");
  await ended;
}

beforeAll(async () => {
  home = prepareDesktop(hostExe);
  host = spawn(hostExe, [], { env: { ...xdgEnvironment(home), RIROZU_TEST_LOAD_MARK: "1" }, detached: true });
  ended = new Promise((ok) => host.once("exit", ok));
  host.stdout!.on("data", (chunk: Buffer) => (output += chunk.toString()));
  host.stderr!.resume();
  const deadline = Date.now() + 60_000;
  while (!output.includes("load-finished")) {
    if (Date.now() > deadline || host.exitCode !== null) throw new Error(`the host did not load its page: ${output}`);
    await new Promise((ok) => setTimeout(ok, 100));
  }
});

afterAll(async () => {
  await stopHost();
  await waitForHostGone();
  removeDesktop(home);
});

test("the page's web process runs inside bubblewrap, in its own mount namespace", () => {
  const tree = descendants(host.pid!);
  const byPid = new Map(tree.map((p) => [p.pid, p]));
  const web = tree.filter((p) => p.name.startsWith("WebKitWebProces"));
  expect(web.length, JSON.stringify(tree)).toBeGreaterThan(0);
  for (const page of web) {
    expect(byPid.get(page.parent)?.name, JSON.stringify(tree)).toBe("bwrap");
    expect(readlinkSync(`/proc/${page.pid}/ns/mnt`)).not.toBe(readlinkSync(`/proc/${host.pid}/ns/mnt`));
  }
});

test("no Flatpak marker exists after the run", async () => {
  await stopHost();
  expect(existsSync("/.flatpak-info")).toBe(false);
});
