// Where a suite leaves its screenshots and other artifacts: RIROZU_TEST_ARTIFACTS (set by CTest)
// or test-artifacts/<suite> in the source tree.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { REPO_ROOT } from "./desktop";

export function artifactsDir(suite: string): string {
  const dir = process.env.RIROZU_TEST_ARTIFACTS ?? join(REPO_ROOT, "test-artifacts", suite);
  mkdirSync(dir, { recursive: true });
  return dir;
}
