import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { base64UrlEncode, DesktopAuthError } from "./sign-in";
import { begin, client, signIn, useSignInFixture } from "./sign-in.fixture";

// A fixed seed keeps the suite repeatable; set RIROZU_PROPERTY_SEED to explore other inputs.
fc.configureGlobal({ seed: Number(process.env.RIROZU_PROPERTY_SEED ?? 20261215) });

// The exchange answers with a token alone.
useSignInFixture((code) => ({ accessToken: `token-for-${code}` }));
const { clearSession, handleCallbackUrl } = signIn;

async function challengeOf(verifier: string): Promise<string> {
  return base64UrlEncode(new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier))));
}

/** How a callback ended: "none", "result", a DesktopAuthError code, or the name of any other error. */
async function outcome(url: string): Promise<string> {
  try {
    return (await handleCallbackUrl(url)) === null ? "none" : "result";
  } catch (error) {
    if (error instanceof DesktopAuthError) return error.code;
    return error instanceof Error ? error.name : `non-error ${String(error)}`;
  }
}

/** The sign-in rule, read off the parsed URL: what a callback must end in when it does not reach the exchange. */
function expectedWithoutExchange(text: string): string {
  if (!URL.canParse(text)) return "TypeError";
  const url = new URL(text);
  if (url.protocol !== "rirozu:" || url.host !== "auth" || url.pathname !== "/callback") return "none";
  return url.searchParams.get("error") ? "cancelled" : "invalid_response";
}

// Text that is hostile to query parsing: separators, escapes (valid and broken), "+", non-ASCII, lone surrogates.
const queryText = fc.oneof(
  fc.string({
    unit: fc.constantFrom("a", "0", "&", "=", "+", "%", "%2", "%26", "%3D", "%zz", "#", "?", " ", "ü", "\ud800", "/"),
  }),
  fc.string({ unit: "binary", maxLength: 12 }),
);
const paramName = fc.constantFrom("code", "state", "error", "Code", "code ", "other", "");
const param = fc.tuple(paramName, queryText);
const callbackPrefix = fc.constantFrom(
  "rirozu://auth/callback",
  "RIROZU://auth/callback",
  "rirozu://auth/callback/",
  "rirozu://AUTH/callback",
  "rirozu://auth/Callback",
  "rirozu:/auth/callback",
  "rirozu:auth/callback",
  "rirozu://auth:1/callback",
  "rirozu://user@auth/callback",
  "rirozu://auth/./callback",
  "rirozu://auth/x/../callback",
  "https://auth/callback",
  " rirozu://auth/callback",
  "",
);
/** A callback-like URL text: a prefix, then query parameters written raw or form-encoded, then maybe a fragment. */
const callbackLike = fc
  .tuple(callbackPrefix, fc.array(param, { maxLength: 5 }), fc.boolean(), fc.option(queryText, { nil: undefined }))
  .map(([prefix, params, encode, fragment]) => {
    const query = encode
      ? new URLSearchParams(params.map(([k, v]) => [k, v.replace(/[\ud800-\udfff]/g, "x")])).toString()
      : params.map(([k, v]) => `${k}=${v}`).join("&");
    return `${prefix}?${query}${fragment === undefined ? "" : `#${fragment}`}`;
  });
const anyUrlText = fc.oneof(callbackLike, fc.webUrl({ withQueryParameters: true, withFragments: true }), fc.string());

describe("handleCallbackUrl on arbitrary URL texts", () => {
  it("with no sign-in pending, ends only in none, a DesktopAuthError or the parser's TypeError, and sends nothing", async () => {
    await fc.assert(
      fc.asyncProperty(anyUrlText, async (text) => {
        expect(await outcome(text)).toBe(expectedWithoutExchange(text));
        expect(client.exchangeAuthCode).not.toHaveBeenCalled();
        expect(client.setAccessToken).not.toHaveBeenCalled();
      }),
      { numRuns: 500 },
    );
  }, 60_000);

  it("with a sign-in pending, at most one of any run of callbacks reaches the exchange, with the pending pair", async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.array(fc.oneof(anyUrlText, fc.constant("@valid")), { minLength: 1, maxLength: 6 }),
        async (texts) => {
          clearSession();
          client.exchangeAuthCode.mockClear();
          const { state, challenge } = await begin();
          // "@valid" stands for the genuine callback of this sign-in, placed among the others.
          const urls = texts.map((t) => (t === "@valid" ? `rirozu://auth/callback?code=c%26d&state=${state}` : t));
          const outcomes: string[] = [];
          for (const url of urls) outcomes.push(await outcome(url));

          expect(outcomes.filter((o) => o === "result").length).toBeLessThanOrEqual(1);
          expect(client.exchangeAuthCode.mock.calls.length).toBe(outcomes.filter((o) => o === "result").length);
          // Whatever is not taken ends as it would with nothing pending.
          for (const [i, o] of outcomes.entries()) {
            if (o !== "result") expect(o).toBe(expectedWithoutExchange(urls[i]!));
          }
          const exchange = client.exchangeAuthCode.mock.calls[0];
          if (exchange) {
            const [code, sentState, verifier] = exchange;
            expect(code).not.toBe("");
            expect(sentState).toBe(state);
            expect(await challengeOf(verifier)).toBe(challenge);
            expect(client.setAccessToken).toHaveBeenLastCalledWith(`token-for-${code}`);
          } else {
            // Every refusal left the sign-in pending: the genuine callback still completes it.
            expect(await outcome(`rirozu://auth/callback?code=late&state=${state}`)).toBe("result");
          }
        },
      ),
      { numRuns: 200 },
    );
  }, 60_000);

  it("a callback carrying the pending state is taken exactly when its first code is non-empty and no error is set", async () => {
    await fc.assert(
      fc.asyncProperty(fc.array(param, { maxLength: 5 }), fc.boolean(), async (params, stateFirst) => {
        clearSession();
        client.exchangeAuthCode.mockClear();
        const { state } = await begin();
        const query = new URLSearchParams(params.map(([k, v]) => [k, v.replace(/[\ud800-\udfff]/g, "x")]));
        const all = [...query];
        const withState = stateFirst ? [["state", state], ...all] : [...all, ["state", state]];
        const text = `rirozu://auth/callback?${new URLSearchParams(withState).toString()}`;
        const read = new URLSearchParams(withState);
        const expected = read.get("error")
          ? "cancelled"
          : read.get("code") && read.get("state") === state
            ? "result"
            : "invalid_response";
        expect(await outcome(text)).toBe(expected);
        if (expected === "result")
          expect(client.exchangeAuthCode).toHaveBeenCalledWith(read.get("code"), state, expect.any(String));
      }),
      { numRuns: 300 },
    );
  }, 60_000);
});
