// The page over the host's real bridge scripts (filled as the host fills them) rather than the bridge stand-in.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { translate } from "../../page/workspace/catalogue";
import { startHarness, type Harness } from "./harness";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

describe("page over the real bridge scripts", () => {
  it("signs in: opens the login page, takes the callback the system delivers and shows the workspace", async () => {
    const app = await harness.openApp({ storedLocale: "en", realBridge: true });
    try {
      await app.signIn({ formOnly: true });
      await app.page.locator(".app-shell").waitFor();
      const commands = (await app.bridgeCalls()).map((c) => c.command);
      expect(commands).toEqual(expect.arrayContaining(["listen", "launch_urls", "open_external"]));
      expect(app.problems).toEqual([]);
      await app.screenshot("real-bridge-signed-in");
    } finally {
      await app.close();
    }
  });

  it("a browser that cannot be opened shows on the sign-in screen", async () => {
    const app = await harness.openApp({ storedLocale: "en", realBridge: true, openFailure: "no browser" });
    try {
      await app.page.locator(".sign-in-button").click();
      await expect
        .poll(() => app.page.locator(".error-banner span").textContent())
        .toBe(translate("en", "authOpenFailed"));
      expect(await app.page.locator(".sign-in-button").isDisabled()).toBe(false);
    } finally {
      await app.close();
    }
  });
});
