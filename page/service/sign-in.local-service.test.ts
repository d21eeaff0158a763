// A whole browser sign-in against the local stand-in of the service, which checks the PKCE pair.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { startLocalService } from "../../tests/support/local-service";
import { FakeHostBridge } from "../../tests/doubles/fake-host-bridge";

type Service = Awaited<ReturnType<typeof startLocalService>>;
type SignIn = typeof import("./sign-in");
type Client = typeof import("./client");

let service: Service;
let signIn: SignIn;
let client: Client;
/** The client and the sign-in of one page, made on the stand-in's origin. */
let serviceClient: InstanceType<Client["ServiceClient"]>;
let browser: InstanceType<SignIn["BrowserSignIn"]>;
let host: FakeHostBridge;

beforeAll(async () => {
  service = await startLocalService({ port: 0, control: true });
  // The page's modules read the service origin at load; point them at this stand-in.
  vi.resetModules();
  vi.doMock("./config", async (importOriginal) => ({
    ...(await importOriginal<typeof import("./config")>()),
    SERVICE_ORIGIN: service.origin,
  }));
  client = await import("./client");
  signIn = await import("./sign-in");
  serviceClient = new client.ServiceClient();
  browser = new signIn.BrowserSignIn(serviceClient);
}, 30_000);

afterAll(async () => {
  vi.doUnmock("./config");
  await service?.stop();
});

beforeEach(async () => {
  await service.reset();
  browser.clearSession();
  host = new FakeHostBridge();
  globalThis.hostBridge = host;
});

afterEach(() => {
  delete globalThis.hostBridge;
});

function decodeEntities(text: string): string {
  return text.replace(
    /&(amp|quot|#39|lt|gt);/g,
    (_m, name: string) => ({ amp: "&", quot: '"', "#39": "'", lt: "<", gt: ">" })[name]!,
  );
}

function attributes(tag: string): Record<string, string> {
  const found: Record<string, string> = {};
  for (const [, name, value] of tag.matchAll(/([a-zA-Z-]+)(?:="([^"]*)")?/g))
    found[name!] = decodeEntities(value ?? "");
  return found;
}

/**
 * Loads the login page the bridge was asked to open and submits its form as a browser would
 * (hidden fields, the checked account, the pressed button). Returns the redirect's target.
 */
async function signInInBrowser(loginUrl: string, decision: "approve" | "cancel" = "approve"): Promise<string> {
  const page = await fetch(loginUrl);
  expect(page.status).toBe(200);
  const html = await page.text();
  const form = /<form\b[^>]*>/.exec(html);
  expect(form, "login page has a form").not.toBeNull();
  const { action, method } = attributes(form![0]);
  expect(method?.toLowerCase()).toBe("post");

  const fields = new URLSearchParams();
  for (const [tag] of html.matchAll(/<input\b[^>]*>/g)) {
    const input = attributes(tag);
    if (input.type === "hidden" || (input.type === "radio" && "checked" in input))
      fields.append(input.name!, input.value!);
  }
  fields.append("decision", decision);

  const answer = await fetch(new URL(action!, page.url), {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: fields.toString(),
    redirect: "manual",
  });
  expect([302, 303]).toContain(answer.status);
  return answer.headers.get("Location")!;
}

function listen() {
  const successes: unknown[] = [];
  const failures: unknown[] = [];
  const done = browser.listenForSignIn(
    (result) => successes.push(result),
    (error) => failures.push(error),
  );
  return { successes, failures, done };
}

async function until(check: () => boolean): Promise<void> {
  for (let i = 0; i < 200 && !check(); i++) await new Promise((resolve) => setTimeout(resolve, 10));
}

describe("sign-in against the local service", () => {
  it.each(["de", "en"] as const)(
    "completes in %s: login page, redirect, url-opened, exchange with PKCE",
    async (locale) => {
      const { successes, failures, done } = listen();
      await done;
      await browser.startSignIn(locale);
      const [loginUrl] = host.openedUrls();
      expect(loginUrl!.startsWith(`${service.origin}/${locale}/login?desktop=1&`)).toBe(true);

      const callbackUrl = await signInInBrowser(loginUrl!);
      expect(callbackUrl).toMatch(/^rirozu:\/\/auth\/callback\?/);
      expect(new URL(callbackUrl).searchParams.get("state")).toBe(new URL(loginUrl!).searchParams.get("state"));

      host.emit("url-opened", [callbackUrl]);
      await until(() => successes.length + failures.length > 0);
      expect(failures).toEqual([]);
      expect(successes).toHaveLength(1);
      const result = successes[0] as { accessToken: string; user: { name: string; email: string } };
      expect(result.accessToken).toEqual(expect.any(String));
      expect(result.user.email).toContain("@");
      expect(serviceClient.token).toBe(result.accessToken);
      // The token now opens the API.
      expect(Array.isArray(await serviceClient.listProjects())).toBe(true);

      // The same callback again, as after a reload: nothing is pending any more.
      host.emit("url-opened", [callbackUrl]);
      await until(() => failures.length > 0);
      expect(failures).toEqual([expect.objectContaining({ name: "DesktopAuthError", code: "invalid_response" })]);
    },
  );

  it("fails when the verifier sent to the exchange is tampered with, and the sign-in is spent", async () => {
    const { successes, failures, done } = listen();
    await done;
    await browser.startSignIn("en");
    const callbackUrl = await signInInBrowser(host.openedUrls()[0]!);

    const exchange = serviceClient.exchangeAuthCode.bind(serviceClient);
    const spy = vi.spyOn(serviceClient, "exchangeAuthCode").mockImplementationOnce((code, state, verifier) => {
      const flipped = (verifier[0] === "A" ? "B" : "A") + verifier.slice(1);
      return exchange(code, state, flipped);
    });
    host.emit("url-opened", [callbackUrl]);
    await until(() => failures.length > 0);
    spy.mockRestore();
    expect(successes).toEqual([]);
    expect(failures).toEqual([expect.objectContaining({ name: "ApiError", status: 400, code: "server" })]);
    expect(serviceClient.token).toBeNull();

    host.emit("url-opened", [callbackUrl]);
    await until(() => failures.length > 1);
    expect(failures[1]).toEqual(expect.objectContaining({ name: "DesktopAuthError", code: "invalid_response" }));
  });

  it("fails when the challenge the browser carried was not the one of the kept verifier", async () => {
    const { successes, failures, done } = listen();
    await done;
    await browser.startSignIn("de");
    const loginUrl = new URL(host.openedUrls()[0]!);
    loginUrl.searchParams.set("codeChallenge", await signIn.createCodeChallenge(signIn.createCodeVerifier()));
    host.emit("url-opened", [await signInInBrowser(loginUrl.href)]);
    await until(() => failures.length > 0);
    expect(successes).toEqual([]);
    expect(failures).toEqual([expect.objectContaining({ name: "ApiError", status: 400 })]);
  });

  it("reports a cancelled login as cancelled and keeps the sign-in pending", async () => {
    const { successes, failures, done } = listen();
    await done;
    await browser.startSignIn("en");
    const loginUrl = host.openedUrls()[0]!;
    host.emit("url-opened", [await signInInBrowser(loginUrl, "cancel")]);
    await until(() => failures.length > 0);
    expect(failures).toEqual([expect.objectContaining({ name: "DesktopAuthError", code: "cancelled" })]);

    host.emit("url-opened", [await signInInBrowser(loginUrl)]);
    await until(() => successes.length > 0);
    expect(successes).toHaveLength(1);
  });
});
