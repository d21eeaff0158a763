// No white flash at start: from the window's first frame until the page has loaded, the view shows the page's
// own background colour (the style sheet's --page), never white.
import { afterAll, expect, test } from "vitest";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  artifactsDir,
  capture,
  MAIN_WINDOW_TITLE,
  pixel,
  REPO_ROOT,
  sleep,
  startHost,
  windowsTitled,
  type HostProcess,
} from "../../support/host-kit";

const artifacts = artifactsDir("host-trust");
const pageBackground = readFileSync(join(REPO_ROOT, "page/style/base.css"), "utf8")
  .match(/--page:\s*(#[0-9a-f]{6});/i)![1]
  .toLowerCase();
let host: HostProcess;

afterAll(async () => {
  await host?.stop();
});

test("every frame before and after the load shows the page's background where the page begins", async () => {
  host = startHost({ env: { RIROZU_TEST_LOAD_MARK: "1" } });
  const frames: string[] = [];
  let window: string | undefined;
  // From the moment the window exists, as fast as frames can be taken, until shortly after the load.
  const deadline = Date.now() + 60_000;
  while (Date.now() < deadline && !host.group.stdout.includes("load-finished")) {
    window ??= windowsTitled(MAIN_WINDOW_TITLE, host.pid)[0];
    if (window) {
      const file = join(artifacts, `first-frame-${frames.length}.png`);
      capture(file, { window });
      frames.push(file);
    }
    // Lets the host's output arrive.
    await sleep(window ? 0 : 20);
  }
  expect(host.group.stdout).toContain("load-finished");
  expect(frames.length, "frames taken before the load finished").toBeGreaterThan(0);
  // Just below the header bar at the left the sign-in screen shows --page, too.
  const seen = frames.map((file) => pixel(file, 12, 70));
  expect(new Set(seen)).toEqual(new Set([pageBackground]));
});
