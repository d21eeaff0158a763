import { describe, expect, it } from "vitest";
import { ApiError } from "./api-error";
import { SERVICE_ORIGIN } from "./config";
import {
  base64UrlEncode,
  buildLoginUrl,
  createCodeChallenge,
  createCodeVerifier,
  createState,
  DesktopAuthError,
} from "./sign-in";
import { begin, callback, client, host, ok, outcome, signIn, useSignInFixture } from "./sign-in.fixture";

const { clearSession, handleCallbackUrl } = signIn;

useSignInFixture();

describe("PKCE values", () => {
  it("matches the verifier and challenge of RFC 7636 appendix B", async () => {
    const octets = new Uint8Array([
      116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77, 105, 214, 191, 240,
      91, 88, 5, 88, 83, 132, 141, 121,
    ]);
    const verifier = base64UrlEncode(octets);
    expect(verifier).toBe("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    expect(await createCodeChallenge(verifier)).toBe("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  });

  it.each([
    [[], ""],
    [[0xfb, 0xff], "-_8"],
    [[0xff, 0xff, 0xff], "____"],
    [[0x00], "AA"],
  ])("base64UrlEncode(%j) is %j", (bytes, text) => {
    expect(base64UrlEncode(new Uint8Array(bytes))).toBe(text);
  });

  it("makes fresh 43-character verifiers and 64-digit lowercase states", () => {
    const verifiers = new Set(Array.from({ length: 20 }, createCodeVerifier));
    const states = new Set(Array.from({ length: 20 }, createState));
    expect(verifiers.size).toBe(20);
    expect(states.size).toBe(20);
    for (const v of verifiers) expect(v).toMatch(/^[A-Za-z0-9_-]{43}$/);
    for (const s of states) expect(s).toMatch(/^[0-9a-f]{64}$/);
  });

  it.each([
    ["42 characters", "a".repeat(42)],
    ["129 characters", "a".repeat(129)],
    ["empty", ""],
    ["a period", `${"a".repeat(42)}.`],
    ["a tilde", `${"a".repeat(42)}~`],
    ["standard Base64 characters", `${"a".repeat(41)}+/`],
    ["padding", `${"a".repeat(42)}=`],
    ["a non-ASCII letter", `${"a".repeat(42)}ä`],
    ["a line break at the end", `${"a".repeat(43)}\n`],
  ])("refuses a verifier with %s", async (_name, verifier) => {
    await expect(createCodeChallenge(verifier)).rejects.toThrow(new Error("Invalid PKCE verifier."));
    await expect(createCodeChallenge(verifier)).rejects.not.toBeInstanceOf(DesktopAuthError);
  });

  it.each([43, 128])("accepts a verifier of %i characters", async (length) => {
    expect(await createCodeChallenge("A-_9".repeat(32).slice(0, length))).toMatch(/^[A-Za-z0-9_-]{43}$/);
  });
});

describe("login URL", () => {
  const state = "0f".repeat(32);
  const challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

  it.each(["de", "en"] as const)("for %s carries the five parameters in order", (locale) => {
    expect(buildLoginUrl(locale, state, challenge)).toBe(
      `${SERVICE_ORIGIN}/${locale}/login?desktop=1&callback=rirozu%3A%2F%2Fauth%2Fcallback` +
        `&state=${state}&codeChallenge=${challenge}&codeChallengeMethod=S256`,
    );
  });

  it("sent by startSignIn holds a fresh state and the challenge of the kept verifier, never the verifier", async () => {
    const first = await begin("en");
    expect(host.calls.at(-1)).toEqual({ command: "open_external", args: { url: first.url.href } });
    expect(first.url.pathname).toBe("/en/login");
    expect([...first.url.searchParams.keys()]).toEqual([
      "desktop",
      "callback",
      "state",
      "codeChallenge",
      "codeChallengeMethod",
    ]);
    expect(first.state).toMatch(/^[0-9a-f]{64}$/);

    await handleCallbackUrl(callback(`code=c1&state=${first.state}`));
    const verifier = client.exchangeAuthCode.mock.calls[0]![2];
    expect(await createCodeChallenge(verifier)).toBe(first.challenge);
    expect(first.url.href).not.toContain(verifier);

    const second = await begin();
    expect(second.url.pathname).toBe("/de/login");
    expect(second.state).not.toBe(first.state);
  });
});

describe("callback state machine", () => {
  type Step = "start" | "clear" | { url: (states: string[]) => string; expect: unknown; exchange?: "fails" };
  const valid = (n: number) => (s: string[]) => callback(`code=c${n}&state=${s[n]}`);

  const table: [string, Step[]][] = [
    ["a valid callback completes", ["start", { url: valid(0), expect: ok("c0") }]],
    [
      "nothing pending: plain callback",
      [{ url: () => callback("code=c&state=" + "a".repeat(64)), expect: "invalid_response" }],
    ],
    ["nothing pending: error callback", [{ url: () => callback("error=access_denied"), expect: "cancelled" }]],
    [
      "two sign-ins in a row: the first's callback fails, the second's completes",
      ["start", "start", { url: valid(0), expect: "invalid_response" }, { url: valid(1), expect: ok("c1") }],
    ],
    [
      "the same callback twice",
      ["start", { url: valid(0), expect: ok("c0") }, { url: valid(0), expect: "invalid_response" }],
    ],
    [
      "error, then a valid callback of the same sign-in",
      [
        "start",
        { url: (s) => callback(`error=access_denied&state=${s[0]}`), expect: "cancelled" },
        { url: valid(0), expect: ok("c0") },
      ],
    ],
    [
      "an empty error is no cancellation",
      ["start", { url: (s) => callback(`error=&code=c0&state=${s[0]}`), expect: ok("c0") }],
    ],
    [
      "an empty error without code",
      ["start", { url: (s) => callback(`error=&state=${s[0]}`), expect: "invalid_response" }],
    ],
    [
      "missing code, then valid",
      [
        "start",
        { url: (s) => callback(`state=${s[0]}`), expect: "invalid_response" },
        { url: valid(0), expect: ok("c0") },
      ],
    ],
    ["empty code", ["start", { url: (s) => callback(`code=&state=${s[0]}`), expect: "invalid_response" }]],
    [
      "missing state",
      ["start", { url: () => callback("code=c0"), expect: "invalid_response" }, { url: valid(0), expect: ok("c0") }],
    ],
    [
      "upper-case state hex, then valid",
      [
        "start",
        { url: (s) => callback(`code=c0&state=${s[0]!.toUpperCase()}`), expect: "invalid_response" },
        { url: valid(0), expect: ok("c0") },
      ],
    ],
    [
      "the state with one digit more",
      ["start", { url: (s) => callback(`code=c0&state=${s[0]}0`), expect: "invalid_response" }],
    ],
    ["after clearSession", ["start", "clear", { url: valid(0), expect: "invalid_response" }]],
    [
      "an exchange failure consumes the pair",
      [
        "start",
        { url: valid(0), expect: "ApiError 400", exchange: "fails" },
        { url: valid(0), expect: "invalid_response" },
      ],
    ],
    [
      "duplicate code: the first counts",
      ["start", { url: (s) => callback(`code=first&code=second&state=${s[0]}`), expect: ok("first") }],
    ],
    [
      "duplicate state: a wrong first one fails",
      ["start", { url: (s) => callback(`code=c0&state=bad&state=${s[0]}`), expect: "invalid_response" }],
    ],
    [
      "duplicate state: a right first one counts",
      ["start", { url: (s) => callback(`code=c0&state=${s[0]}&state=bad`), expect: ok("c0") }],
    ],
    ["form-encoded code", ["start", { url: (s) => callback(`code=a%2Bb+c&state=${s[0]}`), expect: ok("a+b c") }]],
    [
      "scheme in upper case",
      ["start", { url: (s) => `RIROZU://auth/callback?code=c0&state=${s[0]}`, expect: ok("c0") }],
    ],
    ["fragment after the query", ["start", { url: (s) => callback(`code=c0&state=${s[0]}#x`), expect: ok("c0") }]],
    [
      "enormous query with the right state",
      ["start", { url: (s) => callback(`pad=${"x".repeat(2_000_000)}&code=c0&state=${s[0]}`), expect: ok("c0") }],
    ],
    [
      "enormous state",
      [
        "start",
        { url: () => callback(`code=c0&state=${"f".repeat(2_000_000)}`), expect: "invalid_response" },
        { url: valid(0), expect: ok("c0") },
      ],
    ],
  ];

  it.each(table)("%s", async (_name, steps) => {
    const states: string[] = [];
    const challenges: string[] = [];
    for (const step of steps) {
      if (step === "start") {
        const { state, challenge } = await begin();
        states.push(state);
        challenges.push(challenge);
      } else if (step === "clear") {
        clearSession();
      } else {
        const exchangesBefore = client.exchangeAuthCode.mock.calls.length;
        if (step.exchange === "fails") {
          client.exchangeAuthCode.mockRejectedValueOnce(new ApiError("invalid_grant", 400, "server"));
        }
        expect(await outcome(step.url(states))).toEqual(step.expect);
        const exchanged = client.exchangeAuthCode.mock.calls.slice(exchangesBefore);
        const reachedExchange = typeof step.expect === "object" || step.exchange === "fails";
        expect(exchanged).toHaveLength(reachedExchange ? 1 : 0);
        if (reachedExchange) {
          // The exchange gets the callback's state and the verifier behind the newest login URL.
          const [, state, verifier] = exchanged[0]!;
          expect(state).toBe(states.at(-1));
          expect(await createCodeChallenge(verifier)).toBe(challenges.at(-1));
        }
      }
    }
  });

  it("sets the token from the result; a result without a token is a failed sign-in that keeps the token", async () => {
    const { state } = await begin();
    await handleCallbackUrl(callback(`code=c0&state=${state}`));
    expect(client.setAccessToken).toHaveBeenLastCalledWith("token-for-c0");

    for (const tokenless of [{ user: { email: "a@b.test" } }, { accessToken: "" }, { accessToken: 42 }]) {
      client.exchangeAuthCode.mockResolvedValueOnce(tokenless);
      const next = await begin();
      const failure = await handleCallbackUrl(callback(`code=c1&state=${next.state}`)).catch((error) => error);
      expect(failure).toBeInstanceOf(DesktopAuthError);
      expect(failure.code).toBe("invalid_response");
      expect(client.setAccessToken).toHaveBeenCalledTimes(1);
    }
  });

  it("fails a sign-in whose exchange answers with no record instead of losing it", async () => {
    client.exchangeAuthCode.mockResolvedValueOnce(undefined);
    const { state } = await begin();
    await expect(handleCallbackUrl(callback(`code=c0&state=${state}`))).rejects.toThrow(Error);
    expect(client.setAccessToken).not.toHaveBeenCalled();
  });

  it.each([
    ["another host", "rirozu://other/callback"],
    ["host in another case", "rirozu://AUTH/callback"],
    ["another path", "rirozu://auth/login"],
    ["path in another case", "rirozu://auth/Callback"],
    ["a trailing slash", "rirozu://auth/callback/"],
    ["a port", "rirozu://auth:8080/callback"],
    ["an encoded path", "rirozu://auth/%63allback"],
    ["no host", "rirozu:/callback"],
    ["another scheme", "https://auth/callback"],
    ["a look-alike scheme", "rirozux://auth/callback"],
  ])("ignores a URL with %s and leaves the pending sign-in alone", async (_name, base) => {
    const { state } = await begin();
    expect(await outcome(`${base}?code=c0&state=${state}`)).toBe("none");
    expect(client.exchangeAuthCode).not.toHaveBeenCalled();
    expect(await outcome(callback(`code=c0&state=${state}`))).toEqual(ok("c0"));
  });

  it.each([
    ["empty", ""],
    ["plain words", "not a url"],
    ["a bare scheme word", "rirozu"],
    ["a relative path", "/auth/callback"],
  ])("rejects a text that is no URL (%s) with the parser's error", async (_name, text) => {
    const { state } = await begin();
    await expect(handleCallbackUrl(text)).rejects.toBeInstanceOf(TypeError);
    expect(await outcome(callback(`code=c0&state=${state}`))).toEqual(ok("c0"));
  });

  it("lets exactly one of two concurrent callbacks take the pending sign-in", async () => {
    const { state } = await begin();
    const url = callback(`code=c0&state=${state}`);
    const results = await Promise.allSettled([handleCallbackUrl(url), handleCallbackUrl(url)]);
    expect(results.map((r) => r.status)).toEqual(["fulfilled", "rejected"]);
    expect(client.exchangeAuthCode).toHaveBeenCalledTimes(1);
  });

  it("keeps an exchange under way when a new sign-in starts, and the new one stays pending", async () => {
    let answer!: (value: unknown) => void;
    client.exchangeAuthCode.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const first = await begin();
    const running = handleCallbackUrl(callback(`code=c0&state=${first.state}`));
    const second = await begin();
    answer({ accessToken: "t0" });
    expect(await running).toEqual({ accessToken: "t0" });
    expect(client.setAccessToken).toHaveBeenLastCalledWith("t0");
    expect(await outcome(callback(`code=c1&state=${second.state}`))).toEqual(ok("c1"));
  });

  it("has DesktopAuthError carry name, code and the code as message", () => {
    const error = new DesktopAuthError("cancelled");
    expect(error).toBeInstanceOf(Error);
    expect([error.name, error.code, error.message]).toEqual(["DesktopAuthError", "cancelled", "cancelled"]);
  });
});
