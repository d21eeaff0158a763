import fc from "fast-check";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError, codeForStatus, messageFromBody } from "./api-error";
import { encodePathSegment, ServiceClient } from "./client";

// A fixed seed keeps the suite repeatable; set RIROZU_PROPERTY_SEED to explore other inputs.
fc.configureGlobal({ seed: Number(process.env.RIROZU_PROPERTY_SEED ?? 20261215) });

/** The message rule, written out member by member: `error` unless absent or null, then `message`. */
function expectedMessage(body: unknown, fallback: string): string {
  if (typeof body !== "object" || body === null) return fallback;
  const own = (name: string) => (Object.hasOwn(body, name) ? (body as Record<string, unknown>)[name] : undefined);
  const error = own("error");
  const taken = error === undefined || error === null ? own("message") : error;
  return typeof taken === "string" && taken.length < 240 ? taken : fallback;
}

// Texts around the 240-unit limit, counted in UTF-16 units: astral characters and lone surrogates included.
const messageText = fc.oneof(
  fc.string({ maxLength: 20 }),
  fc.string({ unit: "binary", minLength: 236, maxLength: 244 }),
  fc.integer({ min: 236, max: 244 }).map((n) => "é".repeat(n)),
  fc.integer({ min: 118, max: 122 }).map((n) => "😀".repeat(n)),
);
const member = fc.oneof(messageText, fc.jsonValue({ maxDepth: 2 }), fc.constant(null));
const errorBody = fc.oneof(
  fc.jsonValue({ maxDepth: 3 }),
  fc.record({ error: member, message: member }, { requiredKeys: [] }),
  fc.array(member),
  // Bodies as the client reads them from JSON text, including members named like prototype members.
  fc
    .tuple(
      fc.constantFrom("error", "message", "__proto__", "constructor"),
      member,
      fc.constantFrom("error", "message", "toString"),
      member,
    )
    .map(
      ([a, x, b, y]) =>
        JSON.parse(`{${JSON.stringify(a)}:${JSON.stringify(x)},${JSON.stringify(b)}:${JSON.stringify(y)}}`) as unknown,
    ),
);

describe("messageFromBody on arbitrary bodies", () => {
  it("gives the service's short text or the fallback, never anything else", () => {
    fc.assert(
      fc.property(errorBody, fc.string(), (body, fallback) => {
        const message = messageFromBody(body, fallback);
        expect(message).toBe(expectedMessage(body, fallback));
        expect(message === fallback || message.length < 240).toBe(true);
      }),
      { numRuns: 1000 },
    );
  }, 60_000);
});

// Statuses whose answers may not carry a body.
const NULL_BODY = new Set([204, 205, 304]);

describe("ServiceClient.request on arbitrary answers", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("yields the body read for a 2xx answer and otherwise rejects with an ApiError built from it", async () => {
    const contentType = fc.constantFrom(
      "application/json",
      "application/json; charset=utf-8",
      "application/problem+json",
      "text/plain",
      "APPLICATION/JSON",
      "",
    );
    const bodyText = fc.oneof(
      errorBody.map((b) => JSON.stringify(b) ?? ""),
      fc.string(),
      fc.constantFrom("", "{", "null", '"x"', "[1,", "\ufeff{}"),
    );
    await fc.assert(
      fc.asyncProperty(fc.integer({ min: 200, max: 599 }), contentType, bodyText, async (status, type, text) => {
        const body = NULL_BODY.has(status) ? null : text;
        vi.stubGlobal(
          "fetch",
          async () => new Response(body, { status, headers: type ? { "Content-Type": type } : {} }),
        );
        const client = new ServiceClient("https://service.test");
        // The platform reads the body as UTF-8, which drops a leading byte-order mark.
        const decoded = (body ?? "").replace(/^\ufeff/, "");
        let read: unknown = decoded;
        if (type.includes("application/json")) {
          try {
            read = JSON.parse(decoded);
          } catch {
            read = undefined;
          }
        }
        const settled = await client.request("/api/desktop-control/projects").then(
          (answer) => ({ answer, error: undefined }),
          (error: unknown) => ({ answer: undefined, error }),
        );
        if (status >= 200 && status <= 299) {
          expect(settled.error).toBeUndefined();
          expect(settled.answer).toEqual(read);
        } else {
          expect(settled.error).toBeInstanceOf(ApiError);
          const apiError = settled.error as ApiError;
          expect(apiError.status).toBe(status);
          expect(apiError.code).toBe(codeForStatus(status));
          expect(apiError.message).toBe(expectedMessage(read, `Request failed (${status}).`));
          expect(apiError.details).toEqual(read);
        }
      }),
      { numRuns: 400 },
    );
  }, 60_000);

  it("project and draft reads on arbitrary success answers give records or a plain Error, nothing else", async () => {
    const answer = fc.oneof(
      fc.jsonValue({ maxDepth: 4 }).map((v) => ({ type: "application/json", text: JSON.stringify(v) })),
      fc
        .jsonValue({ maxDepth: 3 })
        .map((v) => ({ type: "application/json", text: JSON.stringify({ projects: [v, v] }) })),
      fc.jsonValue({ maxDepth: 3 }).map((v) => ({ type: "application/json", text: JSON.stringify({ draft: v }) })),
      fc.string().map((text) => ({ type: "text/plain", text })),
      fc.constantFrom("", "{", "nul").map((text) => ({ type: "application/json", text })),
    );
    await fc.assert(
      fc.asyncProperty(
        answer,
        fc.constantFrom("listProjects", "getProject", "getDraft", "createDraft"),
        async ({ type, text }, operation) => {
          vi.stubGlobal("fetch", async () => new Response(text, { status: 200, headers: { "Content-Type": type } }));
          const client = new ServiceClient("https://service.test");
          const run = {
            listProjects: () => client.listProjects(),
            getProject: () => client.getProject("p/1"),
            getDraft: () => client.getDraft(7),
            createDraft: () => client.createDraft({ projectId: 1, moduleId: "m", action: "update", prompt: "p" }),
          }[operation];
          try {
            const result = await run();
            for (const record of Array.isArray(result) ? result : [result]) {
              if ("name" in record) expect(record.name).not.toBe("");
              else expect(typeof record.status).toBe("string");
            }
          } catch (error) {
            // A body that cannot be used is a plain Error, which the interface shows as a network problem.
            expect((error as Error).constructor).toBe(Error);
          }
        },
      ),
      { numRuns: 400 },
    );
  }, 60_000);
});

describe("identifiers in paths", () => {
  it("stay one segment of unreserved characters and escapes, and decode back to their text", () => {
    const identifier = fc.oneof(
      fc.string({ unit: "binary" }),
      fc.string({ unit: fc.constantFrom("/", "?", "#", "%", ".", "..", "é", "😀", "\ud800") }),
      fc.double(),
      fc.integer(),
    );
    fc.assert(
      fc.property(identifier, (id) => {
        const segment = encodePathSegment(id);
        expect(segment).toMatch(/^(?:[A-Za-z0-9\-_.!~*'()]|%[0-9A-F]{2})*$/);
        // Lone surrogates travel as U+FFFD, as the platform's UTF-8 encoder writes them.
        expect(decodeURIComponent(segment)).toBe(
          String(id).replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, "\ufffd"),
        );
      }),
      { numRuns: 500 },
    );
  }, 60_000);
});
