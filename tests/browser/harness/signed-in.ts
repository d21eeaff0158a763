// The set-up of the suites that work in the signed-in workspace: one harness and one signed-in page
// for the whole test file, since signing in is the slow part.
import { afterAll, beforeAll, expect } from "vitest";
import { startHarness, type AppPage, type Harness } from "./index";

export interface SignedInOptions {
  /** Stored interface language before the page loads. */
  storedLocale?: string;
  /** Post the login form without rendering it (see AppPage.signIn). */
  formOnly?: boolean;
  /** Reset the stand-in's data before the page opens. */
  resetService?: boolean;
  /** After the file, expect no page errors, console errors or policy violations (the default). */
  expectNoProblems?: boolean;
}

/**
 * Registers, for the calling test file, a harness and one page signed in as the demo user before its
 * first test; `ready` receives both (to keep them and prepare the page). After the file, the page's
 * problems are checked and the harness is closed.
 */
export function useSignedInApp(
  options: SignedInOptions,
  ready: (harness: Harness, app: AppPage) => Promise<void> | void,
): void {
  let harness: Harness | undefined;
  let app: AppPage | undefined;
  beforeAll(async () => {
    harness = await startHarness();
    if (options.resetService) await harness.service.reset();
    app = await harness.openApp({ storedLocale: options.storedLocale });
    await app.signIn({ formOnly: options.formOnly });
    await ready(harness, app);
  });
  afterAll(async () => {
    if (app && options.expectNoProblems !== false) expect(app.problems).toEqual([]);
    await harness?.close();
  });
}
