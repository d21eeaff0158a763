// Measures the bridge in the real host (not part of `make bench`'s table):
//   RIROZU_HOST=<host built with test hooks> xvfb-run -a dbus-run-session -- npx vite-node bench/bridge-latency.ts
// Prints medians in milliseconds. BATCHES (default 60) and LAUNCHES (default 20) set the sample sizes.
import { startAutomatedHost, waitFor } from "../tests/support/host-kit";
import { median } from "./report";

// The page's clock is coarse (whole milliseconds here), so round trips are timed in sequential batches.
const BATCHES = Number(process.env.BATCHES ?? 60);
const BATCH_SIZE = 20;
const LAUNCHES = Number(process.env.LAUNCHES ?? 20);

const host = await startAutomatedHost();
try {
  const d = host.driver;
  await d.waitFor("document.readyState === 'complete' && window.hostBridge", 30_000, "the page");
  const trips = await d.run<number[]>(
    `const times = [];
     for (let b = 0; b < args[0]; b++) {
       const start = performance.now();
       for (let i = 0; i < args[1]; i++) await hostBridge.call('launch_urls');
       times.push((performance.now() - start) / args[1]);
     }
     return times;`,
    BATCHES,
    BATCH_SIZE,
  );
  await d.run(`window.__arrivals = [];
    const handler = hostBridge.addCallback(() => __arrivals.push(Date.now()));
    await hostBridge.call('listen', { event: 'url-opened', target: { kind: 'Any' }, handler });`);
  const deliveries: number[] = [];
  const exits: number[] = [];
  for (let i = 0; i < LAUNCHES; i++) {
    const start = Date.now();
    await host.launchAgain(`rirozu://auth/callback?code=bench${i}&state=s`);
    exits.push(Date.now() - start);
    const arrivals = await waitFor(
      "url-opened",
      async () => {
        const all = await d.execute<number[]>("return __arrivals");
        return all.length > i ? all : null;
      },
      30_000,
      25,
    );
    deliveries.push(arrivals[i] - start);
  }
  console.log(
    `launch_urls round trip page→host→page: median ${median(trips).toFixed(3)} ms per call over ${trips.length} batches of ${BATCH_SIZE} ` +
      `(min ${Math.min(...trips).toFixed(3)}, max ${Math.max(...trips).toFixed(3)})`,
  );
  console.log(
    `second launch → url-opened in the page: median ${median(deliveries)} ms over ${LAUNCHES} ` +
      `(min ${Math.min(...deliveries)}, max ${Math.max(...deliveries)}); second process exit: median ${median(exits)} ms`,
  );
} finally {
  await host.stop();
}
