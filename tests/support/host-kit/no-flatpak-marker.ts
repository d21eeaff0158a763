// Set-up file of every real-host suite. A host started without a session bus has been seen to make
// WebKit's sandbox leave this file behind, after which WebKit believes it runs inside Flatpak and
// silently runs its web process unsandboxed for every later run.
import { existsSync } from "node:fs";
import { afterAll, expect } from "vitest";

afterAll(() => {
  expect(existsSync("/.flatpak-info"), "/.flatpak-info exists after running the host").toBe(false);
});
