import { mkdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type BrowserContext, type Page, type Route } from "playwright-core";
import { startLocalService } from "../../support/local-service";
import { installFakeHost, type BridgeCall, type FakeHostOptions } from "./fake-host-bridge";
import { realBridgeInitScripts } from "./real-host-bridge";
import { startStaticServer, type StaticServer } from "./static-server";
import { testServiceOrigin as serviceOrigin } from "../../support/service-origin";

export const REPO_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
export const ARTIFACTS = join(REPO_ROOT, "test-artifacts", "browser");
export const LOCALE_STORAGE_KEY = "zavere-zuzezod-uzuroz";

const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--font-render-hinting=none",
];

type LocalService = Awaited<ReturnType<typeof startLocalService>>;

export interface AppOptions extends FakeHostOptions {
  /** Stored interface language before the page loads (written on every load). */
  storedLocale?: string;
  viewport?: { width: number; height: number };
  reducedMotion?: boolean;
  /** Leave out the host bridge: the page runs as in an ordinary browser. */
  withoutHost?: boolean;
  /** The host's real bridge scripts over a double of the host's end, in place of the bridge stand-in. */
  realBridge?: boolean;
}

export interface Harness {
  serviceOrigin: string;
  pageOrigin: string;
  service: LocalService;
  server: StaticServer;
  browser: Browser;
  openApp(options?: AppOptions): Promise<AppPage>;
  close(): Promise<void>;
}

/**
 * Starts the static server for the page build, the local stand-in at the port the build
 * was compiled for, and one headless Chromium. One harness per test file.
 */
export async function startHarness(): Promise<Harness> {
  const dist = process.env.RIROZU_DIST ?? join(REPO_ROOT, "dist");
  const port = Number(new URL(serviceOrigin).port);
  if (!port) throw new Error(`RIROZU_SERVICE_ORIGIN must name a loopback port, got ${serviceOrigin}`);

  const server = await startStaticServer(dist, serviceOrigin);
  const service = await startLocalService({ port, control: true });
  let browser: Browser;
  try {
    browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: CHROMIUM_FLAGS });
  } catch (error) {
    await service.stop();
    await server.close();
    throw error;
  }
  mkdirSync(ARTIFACTS, { recursive: true });
  return {
    serviceOrigin,
    pageOrigin: server.origin,
    service,
    server,
    browser,
    openApp: (options = {}) => AppPage.open(browser, server.origin, service, options),
    async close() {
      await browser.close();
      await service.stop();
      await server.close();
    },
  };
}

export class AppPage {
  /** Page errors, console errors and policy violations seen so far. */
  readonly problems: string[] = [];

  private constructor(
    readonly context: BrowserContext,
    readonly page: Page,
    readonly service: LocalService,
  ) {}

  get serviceOrigin(): string {
    return this.service.origin;
  }

  static async open(browser: Browser, pageOrigin: string, service: LocalService, options: AppOptions) {
    const context = await browser.newContext({
      viewport: options.viewport ?? { width: 1320, height: 840 },
      reducedMotion: options.reducedMotion ? "reduce" : "no-preference",
      locale: "en-GB",
    });
    const host = {
      launchUrls: options.launchUrls ?? null,
      openFailure: options.openFailure ?? null,
      holdOpen: options.holdOpen ?? false,
    };
    if (options.realBridge) {
      for (const script of realBridgeInitScripts(pageOrigin, host)) await context.addInitScript(script);
    } else if (!options.withoutHost) {
      await context.addInitScript(installFakeHost, host);
    }
    if (options.storedLocale !== undefined) {
      await context.addInitScript(([key, value]) => localStorage.setItem(key, value), [
        LOCALE_STORAGE_KEY,
        options.storedLocale,
      ] as const);
    }
    await context.addInitScript(() => {
      document.addEventListener("securitypolicyviolation", (event) =>
        console.error(`CSP violation: ${event.violatedDirective} ${event.blockedURI}`),
      );
    });
    const page = await context.newPage();
    const app = new AppPage(context, page, service);
    page.on("pageerror", (error) => app.problems.push(`page error: ${error.message}`));
    page.on("console", (message) => {
      if (message.type() === "error") app.problems.push(`console: ${message.text()}`);
    });
    await page.goto(`${pageOrigin}/`);
    await page.locator("#root > *").first().waitFor();
    return app;
  }

  /** The `open_external` URLs the page has sent so far. */
  opened(): Promise<string[]> {
    return this.page.evaluate(() => window.__fakeHost.opened.slice());
  }

  bridgeCalls(): Promise<BridgeCall[]> {
    return this.page.evaluate(() => window.__fakeHost.calls.slice());
  }

  /** Waits until the page has asked the host to open at least `count` URLs; returns the last. */
  async waitForOpened(count = 1): Promise<string> {
    await this.page.waitForFunction((n) => window.__fakeHost.opened.length >= n, count);
    const all = await this.opened();
    return all[all.length - 1];
  }

  /** The operating system hands the running application these URLs. */
  async deliver(urls: string[]): Promise<void> {
    await this.page.waitForFunction(() => window.__fakeHost.listenerCount("url-opened") > 0);
    await this.page.evaluate((list) => window.__fakeHost.deliver(list), urls);
  }

  setOpenFailure(text: string | null): Promise<void> {
    return this.page.evaluate((t) => window.__fakeHost.setOpenFailure(t), text);
  }

  /**
   * Signs in as a user would: presses the sign-in button, completes the stand-in's login
   * page in a separate "system browser" context, and hands the callback back to the app.
   * `account` picks one of the stand-in's demo accounts ("demo" by default, "empty" has no projects).
   * `formOnly` posts the login form without rendering it: the same protocol, a few seconds faster.
   */
  async signIn(options: { account?: string; formOnly?: boolean } = {}): Promise<void> {
    const before = (await this.opened()).length;
    await this.page.locator(".sign-in-button").click();
    const loginUrl = new URL(await this.waitForOpened(before + 1));
    const callback = options.formOnly
      ? await this.service.authorize({
          state: loginUrl.searchParams.get("state") ?? "",
          codeChallenge: loginUrl.searchParams.get("codeChallenge") ?? "",
          locale: loginUrl.pathname.startsWith("/en/") ? "en" : "de",
          account: options.account,
        })
      : await completeLogin(this.page.context().browser()!, loginUrl.href, this.serviceOrigin, options.account);
    await this.deliver([callback]);
    await this.page.locator(".app-shell").waitFor();
  }

  /** Replaces a service answer for this app only, e.g. a fixture project list. */
  async fulfilJson(path: string, body: unknown, status = 200): Promise<void> {
    await this.context.route(`${this.serviceOrigin}${path}`, (route: Route) => {
      if (route.request().method() === "OPTIONS") return route.fallback();
      return route.fulfill({
        status,
        contentType: "application/json",
        headers: { "Access-Control-Allow-Origin": new URL(this.page.url()).origin },
        body: JSON.stringify(body),
      });
    });
  }

  /** Rewrites the JSON of a real service answer for this app only. */
  async rewriteJson(path: string, rewrite: (body: any) => unknown): Promise<void> {
    await this.context.route(`${this.serviceOrigin}${path}`, async (route: Route) => {
      if (route.request().method() === "OPTIONS") return route.fallback();
      const response = await route.fetch();
      const body = rewrite(await response.json());
      await route.fulfill({ response, body: JSON.stringify(body) });
    });
  }

  async screenshot(name: string): Promise<string> {
    const path = join(ARTIFACTS, `${name}.png`);
    await this.page.screenshot({ path, animations: "disabled", caret: "hide" });
    return path;
  }

  /** Runs axe-core on the current page; returns the serious and critical violations. */
  async axe(): Promise<{ id: string; impact: string; help: string; targets: string[] }[]> {
    // Evaluated through the debugging protocol, so the page's script policy does not apply.
    await this.page.evaluate(axeSource());
    return this.page.evaluate(async () => {
      const result = await (window as any).axe.run(document, { resultTypes: ["violations"] });
      return result.violations
        .filter((v: any) => v.impact === "serious" || v.impact === "critical")
        .map((v: any) => ({
          id: v.id,
          impact: v.impact,
          help: v.help,
          targets: v.nodes.map((n: any) => n.target.join(" ")),
        }));
    });
  }

  close(): Promise<void> {
    return this.context.close();
  }
}

let axeCache: string | undefined;
function axeSource(): string {
  axeCache ??= readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
  return axeCache;
}

/**
 * Plays the system browser: opens the login URL, submits the stand-in's form, and returns
 * the "rirozu://" URL the service redirects to (which a browser would hand to the OS).
 */
export async function completeLogin(
  browser: Browser,
  loginUrl: string,
  serviceOrigin: string,
  account?: string,
): Promise<string> {
  const context = await browser.newContext();
  try {
    let callback: string | undefined;
    await context.route(`${serviceOrigin}/**`, async (route) => {
      const response = await route.fetch({ maxRedirects: 0 });
      const location = response.headers()["location"];
      if (location && location.startsWith("rirozu:")) {
        callback = location;
        return route.fulfill({ status: 200, contentType: "text/html", body: "<p>Return to Rirozu Control.</p>" });
      }
      return route.fulfill({ response });
    });
    const page = await context.newPage();
    await page.goto(loginUrl);
    if (account !== undefined) await page.locator(`input[name=account][value="${account}"]`).check();
    // The first submit button approves; the second cancels.
    await page.locator("form [type=submit]").first().click();
    for (let i = 0; i < 100 && callback === undefined; i++) await page.waitForTimeout(20);
    if (callback === undefined) throw new Error(`login at ${loginUrl} did not redirect to the callback`);
    return callback;
  } finally {
    await context.close();
  }
}
