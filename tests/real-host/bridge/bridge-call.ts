// Calls of the page's hostBridge in the real host, as the page makes them.
import type { WebDriverSession } from "../../support/host-kit";

/** The product page on the host's asset origin. */
export const ASSET_PAGE = "rirozu-app://localhost/index.html";
/** How long "nothing else happens" is watched for. */
export const QUIET_MS = 800;

export type BridgeAnswer = { ok: true; value: unknown } | { ok: false; error: string };

export function call(driver: WebDriverSession, command: string, args?: unknown): Promise<BridgeAnswer> {
  return driver.run<BridgeAnswer>(
    `try { return { ok: true, value: await hostBridge.call(args[0], args[1]) }; }
     catch (error) { return { ok: false, error: String(error) }; }`,
    command,
    args,
  );
}

export async function pageReady(driver: WebDriverSession): Promise<void> {
  await driver.waitFor("document.readyState === 'complete' && window.hostBridge", 30_000, "the page");
}
