// Measures the bridge in the real host (not part of the test suite):
//   xvfb-run -a dbus-run-session -- node host/tests/bridge/bridge-latency.bench.mjs
// with RIROZU_HOST naming a host built with RIROZU_TEST_HOOKS. Prints medians in milliseconds.
import { WebDriverSession, makeDesktopEnvironment, launchAgain, waitFor } from './real-host.mjs';

// The page's clock is coarse (whole milliseconds here), so round trips are timed in sequential batches.
const BATCHES = Number(process.env.BATCHES ?? 60);
const BATCH_SIZE = 20;
const LAUNCHES = Number(process.env.LAUNCHES ?? 20);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const desktop = makeDesktopEnvironment();
const session = await WebDriverSession.start({ env: desktop.env });
try {
  await waitFor('the page', async () => (await session.execute('return document.readyState')) === 'complete');
  const { value: trips } = await session.run(
    `const times = [];
     for (let b = 0; b < args[0]; b++) {
       const start = performance.now();
       for (let i = 0; i < args[1]; i++) await hostBridge.call('launch_urls');
       times.push((performance.now() - start) / args[1]);
     }
     return times;`,
    [BATCHES, BATCH_SIZE],
  );
  await session.run(`window.__arrivals = [];
    const handler = hostBridge.addCallback(() => __arrivals.push(Date.now()));
    await hostBridge.call('listen', { event: 'url-opened', target: { kind: 'Any' }, handler });`);
  const deliveries = [];
  const exits = [];
  for (let i = 0; i < LAUNCHES; i++) {
    const start = Date.now();
    await launchAgain(desktop.env, `rirozu://auth/callback?code=bench${i}&state=s`);
    exits.push(Date.now() - start);
    const arrivals = await waitFor('url-opened', async () => {
      const all = await session.execute('return __arrivals');
      return all.length > i ? all : null;
    });
    deliveries.push(arrivals[i] - start);
  }
  console.log(`launch_urls round trip page→host→page: median ${median(trips).toFixed(3)} ms per call over ${trips.length} batches of ${BATCH_SIZE} ` +
    `(min ${Math.min(...trips).toFixed(3)}, max ${Math.max(...trips).toFixed(3)})`);
  console.log(`second launch → url-opened in the page: median ${median(deliveries)} ms over ${LAUNCHES} ` +
    `(min ${Math.min(...deliveries)}, max ${Math.max(...deliveries)}); second process exit: median ${median(exits)} ms`);
} finally {
  await session.stop();
  desktop.remove();
}
