// Starts a program as the leader of its own process group, so that stopping it also ends whatever
// it started (WebKit's helper processes, the host a driver launched), which would otherwise outlive
// the test and hold its pipes and its bus name.
import { spawn, type ChildProcess } from "node:child_process";
import { appendFileSync } from "node:fs";
import { liveGroupMembers } from "./process-tree";
import { sleep, waitFor } from "./wait";

export interface Exit {
  code: number | null;
  signal: NodeJS.Signals | null;
}

export interface GroupOptions {
  env: NodeJS.ProcessEnv;
  /** Also append everything the group prints to this file. */
  log?: string;
}

export class ProcessGroup {
  private out = "";
  private err = "";
  /** Resolves when the leader has exited. */
  readonly exited: Promise<Exit>;
  /** Resolves when every holder of the output pipes has closed them, i.e. all output is read. */
  private readonly outputClosed: Promise<void>;

  private constructor(
    readonly child: ChildProcess,
    readonly command: string,
    log: string | undefined,
  ) {
    const keep = (append: (text: string) => void) => (chunk: Buffer) => {
      append(chunk.toString());
      if (log) appendFileSync(log, chunk);
    };
    child.stdout!.on("data", keep((text) => (this.out += text)));
    child.stderr!.on("data", keep((text) => (this.err += text)));
    this.exited = new Promise((resolve, reject) => {
      child.once("error", reject);
      child.once("exit", (code, signal) => resolve({ code, signal }));
    });
    this.outputClosed = new Promise((resolve) => child.once("close", () => resolve()));
  }

  static start(command: string, args: string[], options: GroupOptions): ProcessGroup {
    if (options.log) appendFileSync(options.log, "");
    const child = spawn(command, args, { env: options.env, stdio: ["ignore", "pipe", "pipe"], detached: true });
    return new ProcessGroup(child, command, options.log);
  }

  get pid(): number {
    return this.child.pid!;
  }
  get stdout(): string {
    return this.out;
  }
  get stderr(): string {
    return this.err;
  }

  /** The leader's exit, or "still running" after `ms`. */
  exitWithin(ms: number): Promise<Exit | "still running"> {
    let timer: NodeJS.Timeout | undefined;
    return Promise.race([
      this.exited,
      new Promise<"still running">((resolve) => (timer = setTimeout(() => resolve("still running"), ms))),
    ]).finally(() => clearTimeout(timer));
  }

  /** Kills every process of the group and waits until none of them is left and all output is read. */
  async stop(timeoutMs = 15_000): Promise<void> {
    try {
      process.kill(-this.pid, "SIGKILL");
    } catch {
      // the whole group has ended already
    }
    await this.exited.catch(() => undefined);
    await waitFor(
      `the processes of ${this.command} to end`,
      () => liveGroupMembers(this.pid).length === 0,
      timeoutMs,
      50,
    );
    // A process outside the group may still hold a pipe; do not wait on it for long.
    await Promise.race([this.outputClosed, sleep(5_000)]);
    this.child.stdout!.destroy();
    this.child.stderr!.destroy();
  }
}
