// Measures the time from starting the host to its page's load event, five runs, and prints the median.
//   xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- node host/tests/window/startup-time.mjs <host binary>
// Needs a build with test hooks (the host prints "load-finished" when RIROZU_TEST_LOAD_MARK is set).
import { isolatedEnv, startProcess, waitFor } from "./host-process.mjs";

const binary = process.argv[2];
const times = [];
for (let i = 0; i < 5; i++) {
  const env = isolatedEnv({ RIROZU_TEST_LOAD_MARK: "1" });
  const started = performance.now();
  const app = startProcess(binary, [], env);
  await waitFor("the page's load", () => app.stdout.includes("load-finished"), 120000, 5);
  times.push(Math.round(performance.now() - started));
  await app.stop();
  await new Promise((resolve) => setTimeout(resolve, 500));
}
const median = [...times].sort((a, b) => a - b)[2];
console.log(`start to load (ms): ${times.join(" ")}; median ${median}`);
process.exit(0);
