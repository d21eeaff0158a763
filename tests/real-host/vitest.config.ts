import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// Every suite of the real host (tests/real-host/<subject>/, tests/e2e/): one window at a time, since
// they share the X display, the session bus and the application's bus name.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL("..", import.meta.url)),
    include: ["real-host/**/*.test.ts", "e2e/*.e2e.test.ts"],
    setupFiles: ["support/host-kit/no-flatpak-marker.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 90_000,
  },
});
