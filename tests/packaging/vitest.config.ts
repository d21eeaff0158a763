import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The packaging scripts (scheme registration, the apt repository) run as a user or a release would run them, each
// test in its own folders.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL("../..", import.meta.url)),
    include: ["tests/packaging/**/*.test.ts"],
    environment: "node",
    testTimeout: 60_000,
  },
});
