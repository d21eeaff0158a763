// The page on a real network, against the stand-in's fault injection: answers that never come,
// refused connections, gateways' pages, a token that expires mid-work. Each case ends with the
// user's way out: the page recovers, or a button is free again, or the work is still there.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Route } from "playwright-core";
import { startHarness, type AppPage, type Harness } from "./harness";
import { photo } from "./panels-fixtures";
import { translate, type CatalogueKey } from "../../page/workspace/catalogue";

let harness: Harness;
let app: AppPage | undefined;

beforeAll(async () => {
  harness = await startHarness();
});

afterEach(async () => {
  await app?.close();
  app = undefined;
  await harness.service.clearFaults();
});

afterAll(async () => {
  await harness?.close();
});

const API = "/api/desktop-control";
const de = (key: CatalogueKey) => translate("de", key);
const DRAFT_READ = `${API}/drafts/*`;
/** Longer than any wait below and shorter than the stand-in's limit: a request that never answers. */
const HANG_MS = 60_000;

async function signedIn(account?: string): Promise<AppPage> {
  await harness.service.reset();
  app = await harness.openApp();
  await app.signIn({ formOnly: true, account });
  return app;
}

function page() {
  return app!.page;
}

const banner = () => page().locator(".error-banner");
const createButton = () => page().locator(".prompt-footer .primary-button");
const publishButton = () => page().locator(".publish-button");

async function chooseArea(prefix: string): Promise<void> {
  const values = () =>
    page()
      .locator("#module option")
      .evaluateAll((options) => options.map((o) => (o as HTMLOptionElement).value));
  await expect.poll(async () => (await values()).some((v) => v.startsWith(prefix))).toBe(true);
  await page()
    .locator("#module")
    .selectOption((await values()).find((v) => v.startsWith(prefix))!);
}

async function selectProject(name: string): Promise<void> {
  await page().locator(".project-nav-item", { hasText: name }).click();
  await page().locator(".workspace-header h1", { hasText: name }).waitFor();
}

async function requestPreview(text: string, area = "website_copy"): Promise<void> {
  await chooseArea(area);
  await page().locator("#prompt").fill(text);
  await createButton().click();
}

async function bannerText(): Promise<string> {
  await banner().waitFor();
  return banner().innerText();
}

/** Answers the next matching request with a refused connection, then lets requests through again. */
async function refuseOnce(path: string): Promise<void> {
  const url = `${harness.serviceOrigin}${path}`;
  let done = false;
  await app!.context.route(url, async (route: Route) => {
    if (done || route.request().method() === "OPTIONS") return route.fallback();
    done = true;
    await route.abort("connectionrefused");
  });
}

describe("a failed poll", () => {
  const cases: { name: string; fault: () => Promise<unknown>; text: string }[] = [
    {
      name: "a 500 without a text",
      fault: () => harness.service.fault({ method: "GET", path: DRAFT_READ, status: 500, times: 1 }),
      text: de("serverError"),
    },
    {
      name: "a gateway's 502 page",
      fault: () =>
        harness.service.fault({
          method: "GET",
          path: DRAFT_READ,
          status: 502,
          body: "<html><body><h1>502 Bad Gateway</h1></body></html>",
          contentType: "text/html",
          times: 1,
        }),
      text: de("serverError"),
    },
    { name: "a refused connection", fault: () => refuseOnce(DRAFT_READ), text: de("network") },
  ];

  it.each(cases)("($name): the error shows, polling goes on, the preview appears", async ({ fault, text }) => {
    await signedIn();
    await fault();
    await requestPreview("Neue Überschrift: Pasta wie in Rom");
    expect(await bannerText()).toBe(text);
    expect(await page().locator(".control-main > .processing").count()).toBe(1);
    await page().locator(".preview-panel").waitFor({ timeout: 20_000 });
    await banner().waitFor({ state: "detached" });
  });
});

describe("a preview that stays pending", () => {
  it("says after two minutes that it takes longer than usual, and still shows when it is ready", async () => {
    await signedIn();
    await harness.service.setDraftStepMs(600_000);
    await page().clock.install();
    const created = page().waitForResponse((r) => r.url().endsWith(`${API}/drafts`) && r.request().method() === "POST");
    await requestPreview("Neue Überschrift, die lange dauert");
    const { draft } = (await (await created).json()) as { draft: { id: string | number } };
    const pending = page().locator(".control-main > .processing p");
    expect(await pending.innerText()).toBe(de("buildingPreviewDetail"));
    await page().clock.runFor(125_000);
    await expect.poll(() => pending.innerText()).toBe(de("previewSlow"));
    await pending.scrollIntoViewIfNeeded();
    await app!.screenshot("network-faults-preview-slow");
    await harness.service.setDraft(draft.id, { status: "pending_approval" });
    await page().clock.runFor(10_000);
    await page().locator(".preview-panel").waitFor();
  });
});

describe("polls that never answer", () => {
  const whileHung: { name: string; act: () => Promise<void> }[] = [
    {
      name: "the project list reloads",
      act: async () => {
        await page().locator(".header-actions .icon-button").click();
        await page().locator(".loading-grid").waitFor({ state: "detached", timeout: 8_000 });
        expect(await page().locator(".project-nav-item").count()).toBe(5);
      },
    },
    {
      name: "MailerLite connects",
      act: async () => {
        await page().locator("#mailerlite-api-key").fill("mlk-hung-polls-0123456789");
        await page().locator(".integration-form .primary-button").click();
        await page().locator(".integration-message.success").waitFor({ timeout: 8_000 });
      },
    },
  ];

  it.each(whileHung)("hold one connection at most: $name meanwhile", async ({ act }) => {
    await signedIn();
    await harness.service.fault({ method: "GET", path: DRAFT_READ, delayMs: HANG_MS });
    let polls = 0;
    page().on("request", (r) => {
      if (r.method() === "GET" && /\/drafts\/[^/]+$/.test(new URL(r.url()).pathname)) polls++;
    });
    await requestPreview("Neue Überschrift während des Wartens");
    // Long enough for seven polls of a fixed interval, which would hold all six connections.
    await page().waitForTimeout(13_000);
    expect(polls).toBe(1);
    await act();
  });
});

describe("a create that never answers", () => {
  const elsewhere: { name: string; goThere: () => Promise<void> }[] = [
    {
      name: "another project",
      goThere: async () => {
        await selectProject("Weinstube am Markt");
        await chooseArea("contact_info");
      },
    },
    {
      name: "a new session",
      goThere: async () => {
        await page().locator(".sidebar-footer .quiet-button").click();
        await app!.signIn({ formOnly: true });
      },
    },
  ];

  it.each(elsewhere)("holds only its own project: $name is free", async ({ goThere }) => {
    await signedIn();
    await harness.service.fault({ method: "POST", path: `${API}/drafts`, delayMs: HANG_MS, times: 1 });
    await requestPreview("Hängt für immer");
    await createButton().locator(".spin").waitFor();
    await goThere();
    await page().locator("#prompt").fill("Eine neue Anfrage");
    expect(await createButton().isDisabled()).toBe(false);
    expect(await createButton().locator(".spin").count()).toBe(0);
    await createButton().click();
    await page().locator(".control-main > .processing, .preview-panel").first().waitFor({ timeout: 10_000 });
  });
});

describe("a 401 in the middle of work", () => {
  const text = "Mittagskarte: Kalbsbraten 18,50 und Apfelstrudel 6,00";
  const cases = [
    { name: "the same user gets the project, area, text and photo back", account: "demo", kept: true },
    { name: "another user gets a clean workspace", account: "empty", kept: false },
  ];

  it.each(cases)("$name", async ({ account, kept }) => {
    await signedIn();
    await selectProject("Weinstube am Markt");
    await chooseArea("restaurant_menus:monthly");
    await page().locator(".prompt-panel input[type=file]").setInputFiles(photo("karte.png"));
    await page().locator("#menu-photo-note").waitFor();
    await page().locator("#prompt").fill(text);
    const area = await page().locator("#module").inputValue();

    await harness.service.revokeTokens();
    await page().locator(".header-actions .icon-button").click();
    await page().locator(".sign-in-screen").waitFor();
    expect(await bannerText()).toBe(de("sessionEnded"));

    await app!.signIn({ formOnly: true, account });
    if (kept) {
      await page().locator(".workspace-header h1", { hasText: "Weinstube am Markt" }).waitFor();
      expect(await page().locator("#module").inputValue()).toBe(area);
      expect(await page().locator("#prompt").inputValue()).toBe(text);
      // The photo is still chosen: the request can go out as it was.
      expect(await createButton().isDisabled()).toBe(false);
      await harness.service.clearRequests();
      await createButton().click();
      await expect
        .poll(async () => {
          const sent = await harness.service.requests();
          const upload = sent.find((r) => r.method === "POST" && r.target === "/api/client-control/menu-ai");
          return upload?.parts?.find((part) => part.name === "image")?.filename;
        })
        .toBe("karte.png");
    } else {
      await page().locator(".empty-state").waitFor();
      expect(await page().locator("#prompt").count()).toBe(0);
      // Nor does it come back for the first user after that.
      await page().locator(".sidebar-footer .quiet-button").click();
      await app!.signIn({ formOnly: true });
      await page().locator(".workspace-header h1", { hasText: "Trattoria Sole" }).waitFor();
      expect(await page().locator("#prompt").inputValue()).toBe("");
    }
  });
});

describe("sign-in whose browser never comes back", () => {
  const cases = [
    // The screen goes on waiting for the tab, but its button is free.
    { name: "the login tab was closed", openFailure: null, label: de("waitingBrowser") },
    { name: "the browser could not be opened at first", openFailure: "no browser", label: de("signInBrowser") },
  ];

  it.each(cases)("($name): sign-in can be started again and completes", async ({ openFailure, label }) => {
    await harness.service.reset();
    app = await harness.openApp({ openFailure });
    const button = page().locator(".sign-in-button");
    await button.click();
    if (openFailure !== null) {
      expect(await bannerText()).toBe(de("authOpenFailed"));
      await app.setOpenFailure(null);
    } else {
      await app.waitForOpened(1);
    }
    // Nothing comes back from the first attempt; the button is free.
    await expect.poll(() => button.isDisabled()).toBe(false);
    expect(await button.innerText()).toBe(label);
    await app.signIn({ formOnly: true });
    expect(await page().locator(".account-block").innerText()).toContain("Mara Keller");
  });
});

describe("a publish whose answer goes missing", () => {
  const cases: { name: string; fault: (draftPath: string) => Promise<unknown> }[] = [
    {
      name: "the read after it fails with a 500",
      fault: (draftPath) => harness.service.fault({ method: "GET", path: draftPath, status: 500, times: 1 }),
    },
    {
      name: "the connection drops after the service published",
      fault: async (draftPath) => {
        let done = false;
        await app!.context.route(`${harness.serviceOrigin}${draftPath}/publish`, async (route: Route) => {
          if (done || route.request().method() === "OPTIONS") return route.fallback();
          done = true;
          await route.fetch();
          await route.abort("connectionreset");
        });
      },
    },
  ];

  it.each(cases)("($name): it shows as published, not as a failure", async ({ fault }) => {
    await signedIn();
    const created = page().waitForResponse((r) => r.url().endsWith(`${API}/drafts`) && r.request().method() === "POST");
    await requestPreview("Neue Überschrift zum Veröffentlichen");
    const { draft } = (await (await created).json()) as { draft: { id: string | number } };
    await page().locator(".preview-panel .review-check").waitFor({ timeout: 20_000 });
    await fault(`${API}/drafts/${encodeURIComponent(String(draft.id))}`);
    await page().locator(".review-check").click();
    await publishButton().click();
    await page().locator(".published-message").waitFor();
    expect(await publishButton().count()).toBe(0);
    expect(await banner().count()).toBe(0);
  });
});

describe("a MailerLite connect whose answer goes missing", () => {
  const cases = [
    { name: "after the service stored the key", acts: true, ok: true },
    { name: "before the service acted", acts: false, ok: false },
  ];

  it.each(cases)("($name): the panel says what happened", async ({ acts, ok }) => {
    await signedIn();
    let done = false;
    await app!.context.route(`${harness.serviceOrigin}${API}/integrations/mailerlite`, async (route: Route) => {
      if (done || route.request().method() === "OPTIONS") return route.fallback();
      done = true;
      if (acts) await route.fetch();
      await route.abort("connectionreset");
    });
    const panel = page().locator(".integration-panel");
    await page().locator("#mailerlite-api-key").fill("mlk-lost-answer-0123456789");
    await panel.locator(".integration-form .primary-button").click();
    const message = panel.locator(".integration-message");
    await message.waitFor();
    expect(await message.innerText()).toBe(ok ? de("mailerLiteConnected") : de("network"));
    expect(await panel.locator(".status-badge").innerText()).toBe(
      (ok ? de("connected") : de("readyToConnect")).toUpperCase(),
    );
  });
});

describe("an exchange answered without a token", () => {
  it.each([
    { name: "no accessToken", body: { user: { name: "Mara Keller" } } },
    { name: "an empty accessToken", body: { accessToken: "", user: { name: "Mara Keller" } } },
  ])("($name) is a failed sign-in, and the next sign-in works", async ({ body }) => {
    await harness.service.reset();
    app = await harness.openApp();
    await harness.service.fault({ method: "POST", path: `${API}/auth/exchange`, status: 200, body, times: 1 });
    const button = page().locator(".sign-in-button");
    await button.click();
    const login = new URL(await app.waitForOpened(1));
    const callback = await harness.service.authorize({
      state: login.searchParams.get("state") ?? "",
      codeChallenge: login.searchParams.get("codeChallenge") ?? "",
    });
    await app.deliver([callback]);
    await expect
      .poll(() =>
        banner()
          .innerText()
          .catch(() => ""),
      )
      .toBe(de("authInvalid"));
    expect(await page().locator(".app-shell").count()).toBe(0);
    await app.signIn({ formOnly: true });
    expect(await page().locator(".account-block").innerText()).toContain("Mara Keller");
  });
});

describe("the page's own texts in German", () => {
  const cases: { name: string; act: () => Promise<void>; text: string; retry: () => Promise<void> }[] = [
    {
      name: "a gateway's 413 page for a large photo",
      act: async () => {
        await harness.service.fault({
          method: "POST",
          path: "/api/client-control/menu-ai",
          status: 413,
          body: "<html><head><title>413 Request Entity Too Large</title></head><body>nginx</body></html>",
          contentType: "text/html",
          times: 1,
        });
        await chooseArea("restaurant_menus");
        await page().locator(".prompt-panel input[type=file]").setInputFiles(photo("gross.png"));
        await page().locator("#menu-photo-note").waitFor();
        await page().locator("#prompt").fill("Wochenkarte vom Foto");
        await createButton().click();
      },
      text: de("tooLarge"),
      retry: () => createButton().click(),
    },
    {
      name: "a 500 without a text",
      act: async () => {
        await harness.service.fault({ method: "POST", path: `${API}/drafts`, status: 500, times: 1 });
        await requestPreview("Neue Überschrift");
      },
      text: de("serverError"),
      retry: () => createButton().click(),
    },
    {
      name: "a 503 with an HTML body",
      act: async () => {
        await harness.service.fault({
          method: "GET",
          path: `${API}/projects`,
          status: 503,
          body: "<!doctype html><title>Service Unavailable</title><p>Back soon.</p>",
          contentType: "text/html; charset=utf-8",
          times: 1,
        });
        await page().locator(".header-actions .icon-button").click();
      },
      text: de("serverError"),
      retry: () => page().locator(".empty-state .secondary-button").click(),
    },
    {
      name: "a time-out",
      act: async () => {
        await harness.service.fault({ method: "POST", path: `${API}/drafts`, delayMs: HANG_MS, times: 1 });
        await page().clock.install();
        await requestPreview("Neue Überschrift, die nicht ankommt");
        await createButton().locator(".spin").waitFor();
        await page().clock.runFor(31_000);
      },
      text: de("timeout"),
      retry: () => createButton().click(),
    },
  ];

  it.each(cases)("$name", async ({ name, act, text, retry }) => {
    await signedIn();
    await act();
    expect(await bannerText()).toBe(text);
    expect(await banner().innerHTML()).not.toContain("&lt;");
    await banner().scrollIntoViewIfNeeded();
    await app!.screenshot(`network-faults-${name.replace(/[^a-z0-9]+/gi, "-")}`);
    await retry();
    await banner().waitFor({ state: "detached" });
  });
});
