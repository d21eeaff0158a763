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
  private readonly outputWaiters = new Set<() => void>();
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
    child.stdout!.on(
      "data",
      keep((text) => {
        this.out += text;
        for (const check of this.outputWaiters) check();
      }),
    );
    child.stderr!.on(
      "data",
      keep((text) => (this.err += text)),
    );
    this.exited = new Promise((resolve, reject) => {
      child.once("error", reject);
      child.once("exit", (code, signal) => resolve({ code, signal }));
    });
    this.outputClosed = new Promise((resolve) => child.once("close", () => resolve()));
    // A failed start is reported to whoever waits for the exit, not as an unhandled rejection.
    this.exited.catch(() => undefined);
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

  /**
   * Resolves as soon as the standard output contains `text` (checked as each chunk arrives, so a
   * measurement taken then is not delayed by polling); rejects if the output ends without it.
   */
  waitForOutput(text: string, timeoutMs: number): Promise<void> {
    return new Promise((resolve, reject) => {
      const finish = (error?: Error) => {
        this.outputWaiters.delete(check);
        clearTimeout(timer);
        if (error) reject(error);
        else resolve();
      };
      const check = () => {
        if (this.out.includes(text)) finish();
      };
      const timer = setTimeout(
        () => finish(new Error(`${this.command}: no "${text}" within ${timeoutMs} ms`)),
        timeoutMs,
      );
      this.exited.catch((error: Error) => finish(error));
      this.outputClosed.then(() => {
        check();
        finish(new Error(`${this.command} ended its output without printing "${text}"`));
      });
      this.outputWaiters.add(check);
      check();
    });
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
