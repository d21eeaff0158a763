// Starts fault-proxy.py: a TCP proxy on the page's service port in front of the local stand-in, for
// the fault the stand-in cannot play without losing its state: the service going away (connections
// refused) for a while and coming back with everything it had, as after a restart behind a load
// balancer. The proxy ends with the test process (its stdin closes).
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

export interface FaultProxy {
  port: number;
  /** Stops listening and drops every open connection: new ones are refused until `resume`. */
  refuse(): Promise<void>;
  resume(): Promise<void>;
  close(): Promise<void>;
}

const script = fileURLToPath(new URL("./fault-proxy.py", import.meta.url));

export async function startFaultProxy(options: { port: number; targetPort: number }): Promise<FaultProxy> {
  const child = spawn("python3", [script, String(options.port), String(options.targetPort)], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  const lines = createInterface({ input: child.stdout! })[Symbol.asyncIterator]();
  const next = async (expected: string) => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const line = await Promise.race([
      lines.next(),
      exited.then(() => ({ done: true, value: undefined }) as const),
      new Promise<never>((_, reject) => {
        timer = setTimeout(() => reject(new Error("fault proxy did not answer")), 10_000);
      }),
    ]).finally(() => clearTimeout(timer));
    if (line.done || line.value !== expected) throw new Error(`fault proxy: expected ${expected}, got ${line.value}`);
  };
  const command = async (name: string) => {
    child.stdin!.write(`${name}\n`);
    await next("ok");
  };
  await next("listening");
  return {
    port: options.port,
    refuse: () => command("refuse"),
    resume: () => command("resume"),
    async close() {
      child.stdin!.end();
      const timer = setTimeout(() => child.kill("SIGKILL"), 3_000);
      await exited;
      clearTimeout(timer);
    },
  };
}
