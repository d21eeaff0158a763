import { DEFAULT_LOCALE, type Locale } from "../locale";
import { AUTH_CALLBACK_URL, type ServiceClient, type SignInResult } from "./client";
import { SERVICE_ORIGIN } from "./config";
import { getLaunchUrls, isInsideHost, onUrlsOpened, openExternal, type Unsubscribe } from "./host-bridge";

export const CALLBACK_URL = AUTH_CALLBACK_URL;

const RANDOM_BYTES = 32;
const VERIFIER_PATTERN = /^[A-Za-z0-9_-]{43,128}$/;

export type DesktopAuthErrorCode = "cancelled" | "invalid_response";

/** A sign-in callback that was cancelled by the service or cannot be matched to the pending sign-in. */
export class DesktopAuthError extends Error {
  override readonly name = "DesktopAuthError";
  readonly code: DesktopAuthErrorCode;

  constructor(code: DesktopAuthErrorCode) {
    super(code);
    this.code = code;
  }
}

/** Base64 with the URL-safe alphabet and no padding. */
export function base64UrlEncode(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function randomBytes(): Uint8Array {
  return crypto.getRandomValues(new Uint8Array(RANDOM_BYTES));
}

export function createCodeVerifier(): string {
  return base64UrlEncode(randomBytes());
}

/** S256 challenge; refuses verifiers outside 43–128 characters of A–Z, a–z, 0–9, "-" and "_". */
export async function createCodeChallenge(verifier: string): Promise<string> {
  if (!VERIFIER_PATTERN.test(verifier)) throw new Error("Invalid PKCE verifier.");
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
  return base64UrlEncode(new Uint8Array(digest));
}

/** 64 lowercase hexadecimal digits. */
export function createState(): string {
  return Array.from(randomBytes(), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

export function buildLoginUrl(locale: Locale, state: string, codeChallenge: string): string {
  const query = new URLSearchParams();
  query.set("desktop", "1");
  query.set("callback", CALLBACK_URL);
  query.set("state", state);
  query.set("codeChallenge", codeChallenge);
  query.set("codeChallengeMethod", "S256");
  return `${SERVICE_ORIGIN}/${locale}/login?${query.toString()}`;
}

/** The client's part in a sign-in: the exchange (its answer is checked here), and the token it yields. */
export interface SignInClient {
  exchangeAuthCode(code: string, state: string, codeVerifier: string): Promise<unknown>;
  setAccessToken: ServiceClient["setAccessToken"];
}

/**
 * One page's browser sign-in: the one pending sign-in (state and verifier, set and cleared together,
 * in memory only, never persisted) and the client whose token it sets. The operations are bound fields.
 */
export class BrowserSignIn {
  #pendingState: string | null = null;
  #pendingVerifier: string | null = null;

  constructor(private readonly client: SignInClient) {}

  /**
   * Makes a new pending sign-in (replacing any earlier one) and sends the user to the login page:
   * through the host's browser opener inside the host, by navigating the page outside it.
   */
  readonly startSignIn = async (locale: Locale = DEFAULT_LOCALE): Promise<void> => {
    const state = createState();
    const verifier = createCodeVerifier();
    this.#pendingState = state;
    this.#pendingVerifier = verifier;
    // Locals, not the fields: a sign-in started meanwhile must not mix its pair into this URL.
    const url = buildLoginUrl(locale, state, await createCodeChallenge(verifier));
    if (isInsideHost()) {
      await openExternal(url);
    } else {
      globalThis.location.assign(url);
    }
  };

  /**
   * Handles one URL of the application's scheme. Resolves to null when it is not a sign-in
   * callback; rejects with `DesktopAuthError`, the exchange's `ApiError`, or the URL parser's error.
   */
  readonly handleCallbackUrl = async (url: string): Promise<SignInResult | null> => {
    const taken = this.takePendingSignIn(url);
    if (taken === null) return null;
    const result: unknown = await this.client.exchangeAuthCode(taken.code, taken.state, taken.verifier);
    // A body that is no record would otherwise read as "not a callback" and the outcome would be lost.
    if (typeof result !== "object" || result === null) throw new Error("The sign-in exchange returned no result.");
    const token = (result as { accessToken?: unknown }).accessToken;
    // Without a token nobody is signed in: reporting success would only end in "session ended" at the next call.
    if (typeof token !== "string" || token === "") throw new DesktopAuthError("invalid_response");
    this.client.setAccessToken(token);
    return result as SignInResult;
  };

  /**
   * Handles every delivery from now on, and the launch URLs once. Each URL is handled on its own and
   * outcomes are reported in the order they finish. Outside the host nothing is ever handled.
   */
  readonly listenForSignIn = async (
    onSuccess: (result: SignInResult) => void,
    onFailure: (error: unknown) => void,
  ): Promise<Unsubscribe> => {
    if (!isInsideHost()) return async () => {};
    const handle = (url: string) =>
      this.handleCallbackUrl(url).then((result) => {
        if (result !== null) onSuccess(result);
      }, onFailure);
    // Subscribed before the store is read, so that no delivery falls between the two. A delivery that
    // arrives while the store is read comes both ways (the host emits, then stores): its texts are
    // handled once, from the event.
    let heardWhileReading: string[] | null = [];
    const unsubscribe = await onUrlsOpened((urls) => {
      heardWhileReading?.push(...urls);
      urls.forEach(handle);
    });
    let launchUrls: string[] | null;
    try {
      launchUrls = await getLaunchUrls();
    } catch (error) {
      await unsubscribe().catch(() => {});
      throw error;
    }
    const heard = heardWhileReading;
    heardWhileReading = null;
    for (const url of launchUrls ?? []) {
      const seen = heard.indexOf(url);
      if (seen >= 0) heard.splice(seen, 1);
      else handle(url);
    }
    return unsubscribe;
  };

  /** Whether a started sign-in still waits for its callback. */
  readonly isSignInPending = (): boolean => this.#pendingState !== null;

  /** Forgets the pending sign-in and the access token; nothing is sent to the service. */
  readonly clearSession = (): void => {
    this.#pendingState = null;
    this.#pendingVerifier = null;
    this.client.setAccessToken(null);
  };

  /**
   * Checks a callback URL and takes the pending sign-in. Runs without any await, so that of
   * several callbacks carrying the pending state exactly one can take it.
   */
  private takePendingSignIn(text: string): { code: string; state: string; verifier: string } | null {
    const url = new URL(text);
    if (url.protocol !== "rirozu:" || url.host !== "auth" || url.pathname !== "/callback") return null;
    const query = url.searchParams;
    if (query.get("error")) throw new DesktopAuthError("cancelled");
    const code = query.get("code");
    const state = query.get("state");
    const pendingState = this.#pendingState;
    const verifier = this.#pendingVerifier;
    if (!code || !state || pendingState === null || verifier === null || state !== pendingState) {
      throw new DesktopAuthError("invalid_response");
    }
    this.#pendingState = null;
    this.#pendingVerifier = null;
    return { code, state, verifier };
  }
}
