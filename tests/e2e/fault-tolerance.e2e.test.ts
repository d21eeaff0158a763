// The real host when the service misbehaves: it goes away and comes back, it answers slowly, or it
// answers 200 with a body that is not what it claims. The app must say so in its own words, keep
// working, and recover without being restarted.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { startLocalService, type FaultRule, type LocalService } from "../support/local-service";
import { artifactsDir, chooseArea, startAutomatedHost, type AutomatedHost } from "../support/host-kit";
import { translate } from "../../page/workspace/catalogue";
import { testServiceOrigin as origin } from "../support/service-origin";

const port = Number(new URL(origin).port);
const artifacts = artifactsDir("e2e");
const PNG_1x1 = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
const NETWORK_DE = translate("de", "network");

let service: LocalService;
let host: AutomatedHost;

beforeAll(async () => {
  service = await startLocalService({ port, control: true, draftStepMs: 200 });
  host = await startAutomatedHost({ browserMode: "approve" });
  await host.driver.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 20_000, "the sign-in screen");
});

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

const text = (css: string) => `(document.querySelector(${JSON.stringify(css)})?.textContent ?? "")`;
const banner = () => host.driver.execute<string>(`return ${text(".error-banner")}`);

async function shot(name: string): Promise<void> {
  writeFileSync(join(artifacts, `${name}.png`), await host.driver.screenshot());
}

async function signIn(): Promise<void> {
  const d = host.driver;
  await d.waitFor("document.querySelector('.sign-in-button:not([disabled])')", 10_000, "the sign-in button");
  await d.click(".sign-in-button");
  await d.waitFor("document.querySelectorAll('.project-nav-item').length > 0", 20_000, "the workspace");
}

/** Reloads the list with the header button and waits until it is back, with no error on show. */
async function refreshed(): Promise<void> {
  await host.driver.click(".header-actions .icon-button");
  await host.driver.waitFor(
    "document.querySelectorAll('.project-nav-item').length > 0 && !document.querySelector('.loading-grid, .error-banner')",
    15_000,
    "the reloaded workspace",
  );
}

async function setPrompt(value: string): Promise<void> {
  await host.driver.execute(
    `const el = document.querySelector('#prompt');
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(el, arguments[0]);
     el.dispatchEvent(new Event('input', { bubbles: true }));`,
    value,
  );
}

async function createPreview(prompt: string, photo = false): Promise<void> {
  await chooseArea(host.driver, `o.value.startsWith(${JSON.stringify(photo ? "restaurant_menus" : "website_copy")})`);
  if (photo) {
    await host.driver.waitFor("document.querySelector('#menu-photo')", 5_000, "the photo field");
    await host.driver.execute(
      `const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
       const input = document.querySelector('#menu-photo');
       const files = new DataTransfer();
       files.items.add(new File([bytes], 'menu.png', { type: 'image/png' }));
       input.files = files.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));`,
      PNG_1x1,
    );
    // The photo is taken once its first bytes are read; the note beside the field says so.
    await host.driver.waitFor("document.querySelector('#menu-photo-note')", 5_000, "the photo taken");
  }
  await setPrompt(prompt);
  await host.driver.click(".prompt-panel .primary-button");
}

async function waitForRequests(done: (paths: string[]) => boolean): Promise<void> {
  const deadline = Date.now() + 20_000;
  for (;;) {
    const paths = (await service.requests()).map((r) => `${r.method} ${r.target.split("?")[0]}`);
    if (done(paths)) return;
    if (Date.now() > deadline) throw new Error(`timed out; requests: ${paths.join(", ")}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function locale(wanted: "de" | "en"): Promise<void> {
  const label = wanted.toUpperCase();
  await host.driver.execute(
    `const button = [...document.querySelectorAll('.language-switcher button')].find((b) => b.textContent === arguments[0]);
     if (button.dataset.active !== 'true') button.click();`,
    label,
  );
  await host.driver.waitFor(
    `${text(".workspace-header")}.includes(${JSON.stringify(translate(wanted, "websiteControl"))})`,
    3_000,
    `the page in ${label}`,
  );
}

/** Milliseconds for a round trip into the page: a page blocked on the service would answer only after it. */
async function pageLatency(): Promise<number> {
  const start = Date.now();
  await host.driver.execute("return 1");
  return Date.now() - start;
}

describe("the real host when the service fails", () => {
  test("a malformed exchange answer fails the sign-in with a text; the next sign-in succeeds", async () => {
    await service.fault({
      method: "POST",
      path: "/api/desktop-control/auth/exchange",
      status: 200,
      body: '{"accessToken":',
      times: 1,
    });
    await host.driver.click(".sign-in-button");
    await host.driver.waitFor(`${text(".sign-in-screen .error-banner")} !== ""`, 20_000, "the sign-in error");
    expect(await banner()).toBe(translate("de", "authFailed"));
    await signIn();
    expect(await host.driver.execute(`return ${text(".account-block")}`)).toContain("Mara Keller");
  });

  test("the service unreachable, then killed and restarted: the network text, and recovery without restarting the app", async () => {
    const d = host.driver;
    // Unreachable for the page (no CORS answer reads as a network failure); the retry recovers.
    await service.fault({ method: "GET", path: "/api/desktop-control/projects", status: 200, cors: false });
    await d.click(".header-actions .icon-button");
    await d.waitFor(
      `${text(".empty-state")}.includes(${JSON.stringify(translate("de", "projectsLoadFailed"))})`,
      15_000,
      "the failed list",
    );
    expect(await banner()).toBe(NETWORK_DE);
    await service.clearFaults();
    await d.click(".empty-state .secondary-button");
    await d.waitFor(
      "document.querySelectorAll('.project-nav-item').length > 0 && !document.querySelector('.error-banner')",
      15_000,
      "the list after retry",
    );

    // Killed: every call fails without an answer.
    await service.stop();
    await d.click(".header-actions .icon-button");
    await d.waitFor(`${text(".error-banner")} === ${JSON.stringify(NETWORK_DE)}`, 15_000, "the network text");
    expect(await d.execute("return document.querySelector('.empty-state .secondary-button') !== null")).toBe(true);
    await shot("fault-service-killed");

    // Restarted on the same port. It has forgotten every session, so the retry ends this one with
    // the session text, and a new sign-in in the same app brings the workspace back.
    service = await startLocalService({ port, control: true, draftStepMs: 200 });
    await d.click(".empty-state .secondary-button");
    await d.waitFor("document.querySelector('.sign-in-screen .error-banner')", 15_000, "the sign-in screen");
    expect(await banner()).toBe(translate("de", "sessionEnded"));
    await signIn();
    expect(await d.execute("return document.querySelectorAll('.project-nav-item').length")).toBe(5);
  });

  test("5 s answers: the right busy state shows and the page stays responsive meanwhile", async () => {
    const d = host.driver;
    await refreshed();

    await service.fault({ method: "GET", path: "/api/desktop-control/projects", delayMs: 5_000, times: 1 });
    const started = Date.now();
    await d.click(".header-actions .icon-button");
    await d.waitFor("document.querySelector('.loading-grid')", 3_000, "the loading grid");
    // While the list is on its way the page answers at once and its fields take input.
    expect(await pageLatency()).toBeLessThan(2_000);
    await setPrompt("Text while the list loads");
    expect(await d.execute("return document.querySelector('#prompt').value")).toBe("Text while the list loads");
    await shot("fault-slow-projects");
    await d.waitFor(
      "!document.querySelector('.loading-grid') && document.querySelectorAll('.project-nav-item').length === 5",
      10_000,
      "the slow list",
    );
    expect(Date.now() - started).toBeGreaterThanOrEqual(4_500);

    await service.fault({
      method: "POST",
      path: "/api/desktop-control/integrations/mailerlite",
      delayMs: 5_000,
      times: 1,
    });
    await d.type("#mailerlite-api-key", "mlk-slow-0123456789-wxyz");
    await d.click(".integration-form .primary-button");
    await d.waitFor(
      "document.querySelector('.integration-form .primary-button .spin')",
      3_000,
      "the connecting spinner",
    );
    // Busy, it says so and keeps the focus: aria-disabled, and a press is ignored.
    expect(
      await d.execute(
        "return document.querySelector('.integration-form .primary-button').getAttribute('aria-disabled')",
      ),
    ).toBe("true");
    // The user can switch the language meanwhile; the connect goes on and stays busy.
    await locale("en");
    expect(await d.execute("return document.querySelector('.integration-form .primary-button .spin') !== null")).toBe(
      true,
    );
    expect(await pageLatency()).toBeLessThan(2_000);
    await shot("fault-slow-mailerlite");
    await d.waitFor("document.querySelector('.integration-message.success')", 10_000, "the connect result");
    expect(await d.execute("return document.querySelector('.integration-form .primary-button .spin')")).toBeNull();
  });

  // 200 with a JSON type and a body that does not parse. Where the page must read the answer, it
  // ends in the network text, shown where that action shows its errors; the publish answer is
  // dropped unread and the draft read afresh. Either way the app goes on working.
  const networkTextIn = (where: string) => () =>
    host.driver.waitFor(`${text(where)} === ${JSON.stringify(NETWORK_DE)}`, 20_000, `the network text in ${where}`);
  const malformed: { endpoint: string; rule: FaultRule; act: () => Promise<void>; outcome: () => Promise<unknown> }[] =
    [
      {
        endpoint: "project list",
        rule: { method: "GET", path: "/api/desktop-control/projects" },
        act: () => host.driver.click(".header-actions .icon-button"),
        outcome: networkTextIn(".error-banner"),
      },
      {
        endpoint: "menu preparation",
        rule: { method: "POST", path: "/api/client-control/menu-ai" },
        act: () => createPreview("Suppe 5,50", true),
        outcome: networkTextIn(".error-banner"),
      },
      {
        endpoint: "draft creation",
        rule: { method: "POST", path: "/api/desktop-control/drafts" },
        act: () => createPreview("Neuer Text für die Startseite"),
        outcome: networkTextIn(".error-banner"),
      },
      {
        endpoint: "draft reading",
        rule: { method: "GET", path: "/api/desktop-control/drafts/*" },
        act: () => createPreview("Noch ein neuer Text"),
        outcome: networkTextIn(".error-banner"),
      },
      {
        endpoint: "publishing",
        rule: { method: "POST", path: "/api/desktop-control/drafts/*/publish" },
        act: async () => {
          await createPreview("Text zum Veröffentlichen");
          await host.driver.waitFor("document.querySelector('.review-check input')", 20_000, "the ready preview");
          await service.clearRequests();
          await host.driver.click(".review-check input");
          await host.driver.click(".publish-button");
        },
        outcome: async () => {
          // The draft is read again after the dropped answer; it was not published, so it stays for review.
          await waitForRequests((paths) => {
            const publish = paths.findIndex((p) => /^POST \/api\/desktop-control\/drafts\/[^/]+\/publish$/.test(p));
            return (
              publish >= 0 && paths.slice(publish).some((p) => /^GET \/api\/desktop-control\/drafts\/[^/]+$/.test(p))
            );
          });
          await host.driver.waitFor(
            "document.querySelector('.publish-button') && !document.querySelector('.publish-button .spin')",
            10_000,
            "the settled draft",
          );
          expect(
            await host.driver.execute("return document.querySelector('.error-banner, .published-message')"),
          ).toBeNull();
        },
      },
      {
        endpoint: "MailerLite connect",
        rule: { method: "POST", path: "/api/desktop-control/integrations/mailerlite" },
        act: async () => {
          await host.driver.type("#mailerlite-api-key", "mlk-malformed-0123456789");
          await host.driver.click(".integration-form .primary-button");
        },
        outcome: networkTextIn(".integration-message"),
      },
    ];

  test.each(malformed)(
    "a malformed answer from $endpoint ends as the page's rules say",
    async ({ rule, act, outcome }) => {
      await service.clearFaults();
      await locale("de");
      await refreshed();
      await service.fault({ ...rule, status: 200, body: '{"oops": ', contentType: "application/json", times: 1 });
      await act();
      await outcome();
      await service.clearFaults();
      // The app goes on: the list reloads, and the project stays usable.
      await refreshed();
      expect(await host.driver.execute("return document.querySelectorAll('.project-nav-item').length")).toBe(5);
    },
  );
});
