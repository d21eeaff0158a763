// The set-up the sign-in suites share: a stand-in client, one page's sign-in made on it, a fresh fake
// host before each test, and helpers that start a sign-in and read how a callback ended.
import { afterEach, beforeEach, vi } from "vitest";
import { FakeHostBridge } from "../../tests/doubles/fake-host-bridge";
import { ApiError } from "./api-error";
import { BrowserSignIn, DesktopAuthError } from "./sign-in";

/** The result the stand-in exchange gives for `code`. */
export const ok = (code: string) => ({ accessToken: `token-for-${code}`, user: { name: "Ada" } });

// The exchange is the only service call of sign-in; a stand-in client records it.
export const client = {
  exchangeAuthCode: vi.fn<(code: string, state: string, verifier: string) => Promise<unknown>>(),
  setAccessToken: vi.fn<(token: string | null) => void>(),
};

/** The sign-in of the page under test, made on the stand-in client. */
export const signIn = new BrowserSignIn(client);

/** The fake host of the running test: a live binding, replaced before each test. */
export let host: FakeHostBridge;

/**
 * Registers, for the calling test file: before each test, no pending sign-in, a fresh stand-in client
 * whose exchange gives `answer(code)`, and a fresh fake host on the page's global; after it, the global
 * and any stubbed globals restored.
 */
export function useSignInFixture(answer: (code: string) => unknown = ok): void {
  beforeEach(() => {
    signIn.clearSession();
    client.exchangeAuthCode.mockReset();
    client.setAccessToken.mockReset();
    client.exchangeAuthCode.mockImplementation(async (code) => answer(code));
    host = new FakeHostBridge();
    globalThis.hostBridge = host;
  });
  afterEach(() => {
    delete globalThis.hostBridge;
    vi.unstubAllGlobals();
  });
}

/** Starts a sign-in through the fake host and returns what the browser was sent. */
export async function begin(locale: "de" | "en" = "de") {
  await signIn.startSignIn(locale);
  const url = new URL(host.openedUrls().at(-1)!);
  return { url, state: url.searchParams.get("state")!, challenge: url.searchParams.get("codeChallenge")! };
}

export function callback(query: string): string {
  return `rirozu://auth/callback?${query}`;
}

/** What a callback ended in: the result, "none", or the rejection's code / name. */
export async function outcome(url: string): Promise<unknown> {
  try {
    const result = await signIn.handleCallbackUrl(url);
    return result === null ? "none" : result;
  } catch (error) {
    if (error instanceof DesktopAuthError) return error.code;
    if (error instanceof ApiError) return `ApiError ${error.status}`;
    return (error as Error).name;
  }
}
