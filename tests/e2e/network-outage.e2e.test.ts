// The real host while the service goes away for a few seconds in the middle of building a preview
// (a restart behind its load balancer): the app says so in its own words, keeps the request, and
// shows the preview once the service is back, without the user doing anything.
import { afterAll, beforeAll, expect, test } from "vitest";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { startLocalService, type LocalService } from "../support/local-service";
import { startFaultProxy, type FaultProxy } from "../support/fault-proxy";
import { artifactsDir, sleep, startAutomatedHost, type AutomatedHost } from "../support/host-kit";
import { translate } from "../../page/workspace/catalogue";
import { testServiceOrigin as origin } from "../support/service-origin";

const port = Number(new URL(origin).port);
const artifacts = artifactsDir("e2e");

let service: LocalService;
let proxy: FaultProxy;
let host: AutomatedHost;

beforeAll(async () => {
  // The stand-in sits behind the proxy on the page's service port; a draft takes 8 s to get ready.
  service = await startLocalService({ port: 0, control: true, draftStepMs: 4_000 });
  proxy = await startFaultProxy({ port, targetPort: service.port });
  host = await startAutomatedHost({ browserMode: "approve" });
  await host.driver.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 20_000, "the sign-in screen");
});

afterAll(async () => {
  await host?.stop();
  await proxy?.close();
  await service?.stop();
});

const text = (css: string) => `(document.querySelector(${JSON.stringify(css)})?.textContent ?? "")`;

/** Shows `css` in the middle of the window, then saves a screenshot. */
async function shot(name: string, css: string): Promise<void> {
  await host.driver.execute(
    "document.querySelector(arguments[0])?.scrollIntoView({ block: 'center', behavior: 'instant' })",
    css,
  );
  writeFileSync(join(artifacts, `${name}.png`), await host.driver.screenshot());
}

test("the service gone for 5 s while a preview is built: the preview still appears", async () => {
  const d = host.driver;
  await d.click(".sign-in-button");
  await d.waitFor("document.querySelectorAll('.project-nav-item').length > 0", 20_000, "the workspace");

  await d.execute(
    `const select = document.querySelector('#module');
     select.value = [...select.options].find((o) => o.value.startsWith('website_copy')).value;
     select.dispatchEvent(new Event('change', { bubbles: true }));
     const prompt = document.querySelector('#prompt');
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(prompt, arguments[0]);
     prompt.dispatchEvent(new Event('input', { bubbles: true }));`,
    "Neue Überschrift: Seit 1998 in Neukölln",
  );
  await d.click(".prompt-panel .primary-button");
  await d.waitFor("document.querySelector('.control-main > .processing')", 10_000, "the pending preview");

  await proxy.refuse();
  const away = Date.now();
  await d.waitFor(
    `${text(".error-banner")} === ${JSON.stringify(translate("de", "network"))}`,
    10_000,
    "the network text",
  );
  await shot("outage-service-away", ".error-banner");
  await sleep(5_000 - (Date.now() - away));
  await proxy.resume();

  await d.waitFor("document.querySelector('.preview-panel .review-check')", 40_000, "the preview");
  await d.waitFor("!document.querySelector('.error-banner')", 5_000, "the banner gone");
  expect(await d.execute("return document.querySelector('#prompt').value")).toBe(
    "Neue Überschrift: Seit 1998 in Neukölln",
  );
  await shot("outage-preview-after", ".preview-panel");
});
