// Steps a user takes in the page, driven through WebKitWebDriver: shared by the real-host suites, the end-to-end
// tests, the soak runs and the bench.
import type { WebDriverSession } from "./webdriver";

const PROJECTS_LISTED = "document.querySelectorAll('.project-nav-item').length > 0";

/**
 * From the sign-in screen: clicks the sign-in button and waits for the workspace's projects. The host's scripted
 * browser must approve the login (`browserMode: "approve"`).
 */
export async function signInFromStart(driver: WebDriverSession, timeoutMs = 30_000): Promise<void> {
  await driver.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 30_000, "the sign-in screen");
  await driver.click(".sign-in-button");
  await driver.waitFor(PROJECTS_LISTED, timeoutMs, "the workspace");
}

/** Chooses the change form's area as a user's choice does: the first option for which `match` (over `o`) holds. */
export async function chooseArea(driver: WebDriverSession, match: string): Promise<void> {
  await driver.execute(
    `const select = document.querySelector('#module');
     select.value = [...select.options].find((o) => ${match}).value;
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
  );
}
