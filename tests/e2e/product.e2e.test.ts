// The whole product in the real host: the browser sign-in round trip through the operating
// system's rirozu:// route, a weekly menu preview with a photo, publishing, MailerLite, and the
// ways a session ends.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { startLocalService, type LocalService } from "../support/local-service";
import { artifactsDir, startAutomatedHost, type AutomatedHost, type HostOptions } from "../support/host-kit";
import { translate } from "../../page/workspace/catalogue";
import { testServiceOrigin as origin } from "../support/service-origin";

const artifacts = artifactsDir("e2e");
// A 1×1 PNG: the stand-in checks the image's magic bytes.
const PNG_1x1 = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
const MAILERLITE_KEY = "mlk-e2e-0123456789-abcd";

let service: LocalService;
const hosts: AutomatedHost[] = [];

beforeAll(async () => {
  service = await startLocalService({ port: Number(new URL(origin).port), control: true, draftStepMs: 500 });
});

afterEach(async () => {
  for (const host of hosts.splice(0)) await host.stop();
  await service.reset();
});

afterAll(async () => {
  await service?.stop();
});

async function launch(options: HostOptions = {}): Promise<AutomatedHost> {
  const host = await startAutomatedHost(options);
  hosts.push(host);
  return host;
}

async function shot(host: AutomatedHost, name: string): Promise<void> {
  writeFileSync(join(artifacts, `${name}.png`), await host.driver.screenshot());
}

const text = (css: string) => `document.querySelector(${JSON.stringify(css)})?.textContent ?? ""`;

async function signIn(host: AutomatedHost): Promise<void> {
  const d = host.driver;
  await d.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 20_000, "the sign-in screen");
  await shot(host, "1-sign-in");
  await d.click(".sign-in-button");
  await d.waitFor("document.querySelectorAll('.project-nav-item').length > 0", 20_000, "the workspace with projects");
}

describe("the real host against the local service", () => {
  test("sign in through the browser, preview a weekly menu with a photo, publish, connect MailerLite", async () => {
    const host = await launch({ browserMode: "approve" });
    const d = host.driver;
    await signIn(host);

    // The login page was opened in the default browser, carrying only the challenge and the state.
    const [loginUrl] = host.desktop.browser.urls();
    expect(loginUrl).toMatch(
      new RegExp(
        `^${origin.replace(/[.]/g, "\\.")}/de/login\\?desktop=1&callback=rirozu%3A%2F%2Fauth%2Fcallback` +
          "&state=[0-9a-f]{64}&codeChallenge=[A-Za-z0-9_-]{43}&codeChallengeMethod=S256$",
      ),
    );
    const projects = await d.execute<string[]>(
      "return [...document.querySelectorAll('.project-nav-item')].map((b) => b.textContent)",
    );
    expect(projects.join(" | ")).toContain("Trattoria Sole");
    expect(await d.execute(`return ${text(".account-block")}`)).toContain("Mara Keller");
    await shot(host, "2-workspace");

    // Weekly menu area, a photo and a request.
    await d.execute(`
      const select = document.querySelector('#module');
      const option = [...select.options].find((o) => o.value.endsWith(':weekly'));
      select.value = option.value;
      select.dispatchEvent(new Event('change', { bubbles: true }));`);
    await d.waitFor("document.querySelector('#menu-photo')", 5_000, "the photo field");
    expect(await d.execute(`return ${text(".prompt-panel")}`)).toContain("3/3");
    await d.execute(
      `const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
       const input = document.querySelector('#menu-photo');
       const files = new DataTransfer();
       files.items.add(new File([bytes], 'menu.png', { type: 'image/png' }));
       input.files = files.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));`,
      PNG_1x1,
    );
    // The photo is taken once its first bytes are read; the note beside the field says so.
    await d.waitFor("document.querySelector('#menu-photo-note')", 5_000, "the photo taken");
    await d.type("#prompt", "Wochenkarte: Suppe 5,50 und Pasta 12,50");
    await d.click(".prompt-panel .primary-button");
    await d.waitFor("document.querySelector('.draft-panel, .processing')", 10_000, "the pending draft");
    await d.waitFor("document.querySelector('.diff-table')", 20_000, "the ready preview");
    await d.waitFor("document.querySelector('.diff-table [role=row] + [role=row]')", 5_000, "diff rows");
    await d.execute("document.querySelector('.preview-panel').scrollIntoView({ block: 'start' })");
    await shot(host, "3-preview");

    // The menu photo went to the preparation endpoint before the draft was created.
    const paths = (await service.requests()).map((r) => `${r.method} ${r.target.split("?")[0]}`);
    const menuCall = paths.indexOf("POST /api/client-control/menu-ai");
    const draftCall = paths.indexOf("POST /api/desktop-control/drafts");
    expect(menuCall).toBeGreaterThanOrEqual(0);
    expect(draftCall).toBeGreaterThan(menuCall);

    // Consent, publish, and the quota line drops.
    expect(await d.execute("return document.querySelector('.publish-button').disabled")).toBe(true);
    await d.click(".review-check input");
    await d.click(".publish-button");
    await d.waitFor("document.querySelector('.published-message')", 20_000, "the published message");
    await d.waitFor(`(${text(".prompt-panel")}).includes('2/3')`, 10_000, "the lowered quota");
    await shot(host, "4-published");

    // MailerLite: the key is sent once, the field is emptied and only the hint comes back.
    await d.type("#mailerlite-api-key", MAILERLITE_KEY);
    await d.click(".integration-form .primary-button");
    await d.waitFor("document.querySelector('.integration-message.success')", 10_000, "the connect result");
    expect(await d.execute("return document.querySelector('#mailerlite-api-key').value")).toBe("");
    expect(await d.execute(`return ${text(".integration-panel")}`)).toContain("abcd");
    expect(await d.execute(`return ${text(".integration-panel")}`)).not.toContain(MAILERLITE_KEY);
    await shot(host, "5-mailerlite");

    // A 401 from the service ends the session at once.
    await service.revokeTokens();
    await d.click(".header-actions .icon-button");
    await d.waitFor("document.querySelector('.sign-in-screen .error-banner')", 10_000, "the sign-in screen after 401");
    expect(await d.execute(`return ${text(".error-banner")}`)).toBe(translate("de", "sessionEnded"));
  });

  test("a cancelled sign-in in the browser is reported, and the app stays on the sign-in screen", async () => {
    const host = await launch({ browserMode: "cancel" });
    await host.driver.waitFor("document.querySelector('.sign-in-button')", 20_000);
    await host.driver.click(".sign-in-button");
    await host.driver.waitFor("document.querySelector('.error-banner')", 20_000, "the error banner");
    expect(await host.driver.execute(`return ${text(".error-banner")}`)).toBe(translate("de", "authCancelled"));
  });

  test("started by a callback URL it did not ask for, the app shows that the answer could not be verified", async () => {
    const host = await launch({ args: [`rirozu://auth/callback?code=forged&state=${"a".repeat(64)}`] });
    await host.driver.waitFor("document.querySelector('.error-banner')", 20_000, "the error banner");
    expect(await host.driver.execute(`return ${text(".error-banner")}`)).toBe(translate("de", "authInvalid"));
    expect(await host.driver.execute("return document.querySelector('.sign-in-screen') !== null")).toBe(true);
  });

  test("a callback with a foreign state delivered while the app runs is refused", async () => {
    const host = await launch();
    await host.driver.waitFor("document.querySelector('.sign-in-button')", 20_000);
    await host.driver.click(".sign-in-button");
    await host.driver.waitFor("document.querySelector('.sign-in-button .spin')", 5_000, "the waiting button");
    host.desktop.gioOpen(`rirozu://auth/callback?code=stolen&state=${"b".repeat(64)}`);
    await host.driver.waitFor("document.querySelector('.error-banner')", 20_000, "the error banner");
    expect(await host.driver.execute(`return ${text(".error-banner")}`)).toBe(translate("de", "authInvalid"));
    // The service never saw an exchange for the forged code.
    const requests = await service.requests();
    expect(requests.some((r) => r.target.includes("/auth/exchange"))).toBe(false);
  });
});
