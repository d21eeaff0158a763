import { describe, expect, it } from "vitest";
import { ApiError, codeForStatus, messageFromBody } from "./api-error";

describe("codeForStatus", () => {
  it.each([
    [0, "network"],
    [401, "unauthenticated"],
    [402, "payment_required"],
    [403, "forbidden"],
    [400, "server"],
    [404, "server"],
    [429, "server"],
    [503, "server"],
  ])("%i → %s", (status, code) => {
    expect(codeForStatus(status)).toBe(code);
  });
});

describe("messageFromBody", () => {
  it.each<[string, unknown, string]>([
    ["a text body is never read", '{"error":"x"}', "fallback"],
    ["no body", undefined, "fallback"],
    ["JSON null", null, "fallback"],
    ["a number", 5, "fallback"],
    ["inherited members do not count", Object.create({ error: "proto" }), "fallback"],
    ["error before message", { message: "second", error: "first" }, "first"],
    ["a 239-unit message", { message: "m".repeat(239) }, "m".repeat(239)],
    ["a 240-unit message", { message: "m".repeat(240) }, "fallback"],
  ])("%s", (_name, body, expected) => {
    expect(messageFromBody(body, "fallback")).toBe(expected);
  });
});

describe("ApiError", () => {
  it("is a platform error named ApiError with its fields in constructor order", () => {
    const cause = new TypeError("fetch failed");
    const error = new ApiError("Network request failed.", 0, "network", cause);
    expect(error).toBeInstanceOf(Error);
    expect(error.name).toBe("ApiError");
    expect(String(error)).toBe("ApiError: Network request failed.");
    expect([error.message, error.status, error.code, error.details]).toEqual([
      "Network request failed.",
      0,
      "network",
      cause,
    ]);
  });
});
