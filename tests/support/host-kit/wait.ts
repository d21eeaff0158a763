// Waiting for conditions instead of fixed times, and a free loopback port.
import { createServer } from "node:net";

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Polls `probe` until it returns a truthy value, which it then returns. */
export async function waitFor<T>(
  what: string,
  probe: () => T | Promise<T>,
  timeoutMs = 30_000,
  stepMs = 100,
): Promise<NonNullable<T>> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value as NonNullable<T>;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    await sleep(stepMs);
  }
}

export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() =>
        typeof address === "object" && address ? resolve(address.port) : reject(new Error("no port")),
      );
    });
  });
}

/**
 * Waits until a stand-in service started as `child` says it is `ready`; fails at once if it ends first (a stand-in
 * that cannot own its bus name says so on its standard error and exits).
 */
export async function waitForStandIn(
  what: string,
  child: { exitCode: number | null },
  ready: () => boolean,
  timeoutMs = 10_000,
): Promise<void> {
  await waitFor(
    what,
    () => {
      if (child.exitCode !== null) throw new Error(`${what} ended with status ${child.exitCode} before it was ready`);
      return ready();
    },
    timeoutMs,
    20,
  );
}
