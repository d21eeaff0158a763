// The page's requests to the service name the page's language in Accept-Language (not the process locale), from
// the first list after signing in and again after the language is switched. The stand-in records the headers it
// received.
import { afterAll, beforeAll, expect, test } from "vitest";
import { startLocalService, type LocalService } from "../../support/local-service";
import { testServiceOrigin as origin } from "../../support/service-origin";
import { translate } from "../../../page/workspace/catalogue";
import { signInFromStart, startAutomatedHost, waitFor, type AutomatedHost } from "../../support/host-kit";

let service: LocalService;
let host: AutomatedHost | undefined;

beforeAll(async () => {
  service = await startLocalService({ port: Number(new URL(origin).port), control: true });
});

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

/** The Accept-Language of the project-list requests the stand-in received since it was last cleared. */
async function projectListLanguages(): Promise<string[]> {
  const requests = await service.requests();
  return requests
    .filter((r) => r.method === "GET" && r.target.endsWith("/projects"))
    .map((r) => r.headers["accept-language"] ?? "(none)");
}

test("the service is asked in the page's language, which follows a switch", async () => {
  await service.clearRequests();
  // A process locale that names neither language, as under a plain session.
  host = await startAutomatedHost({ browserMode: "approve", env: { LANG: "C", LC_ALL: "C" } });
  await signInFromStart(host.driver, 60_000);
  expect(await projectListLanguages(), "the German page's first list").toEqual(["de"]);

  await host.driver.click(".language-switcher button:last-child");
  await host.driver.waitFor("document.documentElement.lang === 'en'", 15_000, "the English page");
  await host.driver.waitFor("document.querySelectorAll('.project-nav-item').length > 0", 30_000, "the list again");
  // The list the switch itself reloads may leave before the host has heard of the switch; the next is English.
  await service.clearRequests();
  await host.driver.click(`[aria-label="${translate("en", "refreshProjects")}"]`);
  await waitFor("the list asked again", async () => (await projectListLanguages()).length > 0, 15_000);
  expect(await projectListLanguages(), "the list asked after the switch").toEqual(["en"]);
});
