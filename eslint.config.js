// ESLint for the TypeScript and JavaScript of the page, the tests, the benchmarks and the host's page scripts.
import js from "@eslint/js";
import { defineConfig, globalIgnores } from "eslint/config";
import globals from "globals";
import tseslint from "typescript-eslint";

export default defineConfig(
  globalIgnores(["build*/", "dist/", "test-artifacts/", "bench/out/"]),
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ["page/**", "host/src/scripts/**", "host/tests/fixtures/**"],
    languageOptions: { globals: globals.browser },
  },
  {
    // Test and tool code runs in Node.js and hands functions to the browser it drives.
    files: ["tests/**", "host/tests/**", "bench/**", "*.config.*", "**/vitest.config.ts"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
    rules: {
      // Such code reads untyped things on purpose: fakes on `window`, axe and benchmark reports.
      "@typescript-eslint/no-explicit-any": "off",
    },
  },
);
