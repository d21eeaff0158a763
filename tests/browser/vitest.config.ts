import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// Browser tests: one Chromium at a time, files in sequence (the stand-in's port is fixed).
export default defineConfig({
  root: fileURLToPath(new URL("../..", import.meta.url)),
  test: {
    include: ["tests/browser/**/*.test.ts"],
    environment: "node",
    fileParallelism: false,
    pool: "forks",
    poolOptions: { forks: { singleFork: true } },
    testTimeout: 90_000,
    hookTimeout: 90_000,
  },
});
