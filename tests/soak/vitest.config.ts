import { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// Long, bounded runs against one live process each; not part of CTest (`make soak`).
export default defineConfig({
  test: {
    root: dirname(fileURLToPath(import.meta.url)),
    include: ["*.soak.test.ts"],
    setupFiles: ["../support/host-kit/no-flatpak-marker.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 900_000,
    hookTimeout: 60_000,
  },
});
