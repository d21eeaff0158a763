import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { DRAFT_STATUSES, formatDiffValue, humanizeKey, normalizeDraft, normalizeProject } from "./model";

// A fixed seed keeps the suite repeatable; set RIROZU_PROPERTY_SEED to explore other inputs.
fc.configureGlobal({ seed: Number(process.env.RIROZU_PROPERTY_SEED ?? 20261215) });

// Records as the client gets them: parsed from JSON text, so member names such as "__proto__" are own members,
// and array-index names ("0", "10") reorder ahead of the others.
const memberName = fc.oneof(
  fc.constantFrom(
    "__proto__",
    "constructor",
    "toString",
    "valueOf",
    "toJSON",
    "hasOwnProperty",
    "0",
    "10",
    "01",
    "-1",
    "4294967294",
    "4294967295",
    "menu_items",
    "é-x",
    "",
  ),
  fc.string({ maxLength: 6 }),
);
const value = fc.jsonValue({ maxDepth: 2 });
const objectText = (entries: fc.Arbitrary<[string, string][]>) =>
  entries.map((list) => `{${list.map(([k, v]) => `${JSON.stringify(k)}:${v}`).join(",")}}`);
const looseObject = objectText(
  fc.array(
    fc.tuple(
      memberName,
      value.map((v) => JSON.stringify(v)),
    ),
    { maxLength: 6 },
  ),
);
const anyJsonText = fc.oneof(
  value.map((v) => JSON.stringify(v)),
  looseObject,
);

const statusText = fc.oneof(
  fc.constantFrom(
    "queued",
    "processing",
    "awaiting_content",
    "pending_approval",
    "published",
    "failed",
    "approved",
    "rejected",
    "ready",
    "Queued",
    "failed ",
  ),
  value
    .map((v) => JSON.stringify(v))
    .filter((t) => !t.startsWith('"'))
    .map((t) => ({ raw: t })),
);
const diffElement = fc.oneof(
  anyJsonText,
  fc
    .tuple(
      fc.oneof(
        memberName.map((n) => JSON.stringify(n)),
        anyJsonText,
      ),
      anyJsonText,
      anyJsonText,
    )
    .map(([field, before, after]) => `{"field":${field},"before":${before},"after":${after}}`),
);
const draftText = fc
  .record({
    status: fc.option(statusText, { nil: undefined }),
    diff: fc.option(
      fc.oneof(
        fc.array(diffElement, { maxLength: 4 }).map((l) => `[${l.join(",")}]`),
        anyJsonText,
      ),
      { nil: undefined },
    ),
    proposedContent: fc.option(fc.oneof(looseObject, anyJsonText), { nil: undefined }),
    currentContent: fc.option(fc.oneof(looseObject, anyJsonText), { nil: undefined }),
    error: fc.option(anyJsonText, { nil: undefined }),
  })
  .map((parts) => {
    const members = Object.entries(parts)
      .filter(([, v]) => v !== undefined)
      .map(
        ([k, v]) => `${JSON.stringify(k)}:${typeof v === "object" ? v.raw : k === "status" ? JSON.stringify(v) : v}`,
      );
    return `{${members.join(",")}}`;
  });

const own = (record: unknown, name: string): unknown =>
  typeof record === "object" && record !== null && !Array.isArray(record) && Object.hasOwn(record, name)
    ? (record as Record<string, unknown>)[name]
    : undefined;
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
// A parsed object whose "toString" member is no function cannot become text by String(); it reads as its tag.
const textOf = (v: unknown): string => {
  try {
    return String(v);
  } catch {
    return Object.prototype.toString.call(v);
  }
};
const isCell = (cell: unknown) => cell === null || (typeof cell === "string" && cell !== "");

describe("normalizeDraft on records parsed from JSON text", () => {
  it("keeps the status, error and diff rules", () => {
    fc.assert(
      fc.property(draftText, (text) => {
        const record = JSON.parse(text) as unknown;
        const draft = normalizeDraft(record);
        expect(DRAFT_STATUSES).toContain(draft.status);

        const serverStatus = own(record, "status");
        const serverError = own(record, "error");
        if (typeof serverError === "string") expect(draft.error).toBe(serverError);
        else if (draft.status === "failed" && serverStatus !== "failed")
          expect(draft.error).toBe(`Unsupported draft status: ${textOf(serverStatus)}`);
        else expect(draft.error).toBeNull();
        if (serverStatus === "pending_approval") expect(draft.status).toBe("ready");

        // Usable server rows win; else one row per proposed member, in the engine's member order.
        const serverDiff = own(record, "diff");
        const usable = Array.isArray(serverDiff) ? serverDiff.filter((e) => typeof own(e, "field") === "string") : [];
        const proposed = own(record, "proposedContent");
        const fields =
          usable.length > 0
            ? usable.map((e) => humanizeKey(own(e, "field") as string))
            : isObject(proposed)
              ? Object.keys(proposed).map(humanizeKey)
              : [];
        expect(draft.diff.map((row) => row.field)).toEqual(fields);
        for (const row of draft.diff) expect(isCell(row.before) && isCell(row.after)).toBe(true);
      }),
      { numRuns: 500 },
    );
  }, 60_000);
});

describe("normalizeProject on records parsed from JSON text", () => {
  const moduleList = fc
    .array(
      fc.oneof(
        memberName.map((n) => JSON.stringify(n)),
        anyJsonText,
      ),
      { maxLength: 4 },
    )
    .map((l) => `[${l.join(",")}]`);
  const actionsMap = objectText(
    fc.array(
      fc.tuple(
        memberName,
        fc.oneof(
          fc
            .array(
              fc.oneof(
                fc.string({ maxLength: 4 }).map((s) => JSON.stringify(s)),
                anyJsonText,
              ),
              { maxLength: 3 },
            )
            .map((l) => `[${l.join(",")}]`),
          anyJsonText,
        ),
      ),
      { maxLength: 4 },
    ),
  );
  const projectText = fc
    .tuple(
      fc.option(anyJsonText, { nil: undefined }),
      moduleList,
      fc.oneof(actionsMap, anyJsonText),
      fc.oneof(looseObject, anyJsonText),
      fc.oneof(looseObject, anyJsonText),
    )
    .map(
      ([name, modules, actions, subscription, quota]) =>
        `{${name === undefined ? "" : `"projectName":${name},`}"permissions":{"allowedModules":${modules},"allowedActions":${actions}},"subscription":${subscription},"menuQuota":${quota}}`,
    );

  it("expands every text module into one permission per text action, with a non-empty name and strict flags", () => {
    fc.assert(
      fc.property(projectText, (text) => {
        const record = JSON.parse(text) as unknown;
        const project = normalizeProject(record);
        const name = own(record, "projectName");
        expect(project.name).toBe(typeof name === "string" && name !== "" ? name : "Untitled project");

        const permissions = own(record, "permissions");
        const allowed = own(permissions, "allowedActions");
        const expected: string[] = [];
        for (const moduleId of (own(permissions, "allowedModules") as unknown[]).filter((m) => typeof m === "string")) {
          // No map or no entry allows `update`; a malformed map or entry grants nothing.
          const entry =
            allowed === undefined || allowed === null
              ? undefined
              : isObject(allowed)
                ? own(allowed, moduleId as string)
                : [];
          const actions =
            entry === undefined ? ["update"] : Array.isArray(entry) ? entry.filter((a) => typeof a === "string") : [];
          for (const action of actions) expected.push(`${String(moduleId)}|${String(action)}`);
        }
        expect(project.permissions.map((p) => `${p.moduleId}|${p.actions.join()}`)).toEqual(expected);

        const subscription = own(record, "subscription");
        expect(project.subscription.canPublish).toBe(own(subscription, "canPublish") === true);
        expect(project.subscription.readOnly).toBe(
          isObject(subscription) ? own(subscription, "readOnly") === true : true,
        );
        for (const quota of Object.values(project.menuQuota ?? {})) expect(Number.isFinite(quota.remaining)).toBe(true);
      }),
      { numRuns: 400 },
    );
  }, 60_000);
});

describe("formatDiffValue and humanizeKey", () => {
  it("writes every finite number in the shortest form that reads back, with exponent form outside [1e-6, 1e21)", () => {
    fc.assert(
      fc.property(fc.double({ noNaN: true, noDefaultInfinity: true }), (n) => {
        const text = formatDiffValue(n)!;
        expect(Number(text)).toBe(n === 0 ? 0 : n);
        const magnitude = Math.abs(n);
        const exponent = magnitude !== 0 && (magnitude >= 1e21 || magnitude < 1e-6);
        expect(/e[+-]\d+$/.test(text)).toBe(exponent);
        // No trailing zeros after a decimal point, and no shorter text names the same number.
        expect(/\.\d*0(e|$)/.test(text)).toBe(false);
        const digits = text
          .replace(/^-/, "")
          .replace(/e.*$/, "")
          .replace(".", "")
          .replace(/^0+/, "")
          .replace(/0+$/, "");
        if (digits.length > 1) expect(Number(n.toPrecision(digits.length - 1))).not.toBe(n);
      }),
      { numRuns: 1000 },
    );
  }, 60_000);

  it("humanizeKey leaves no separators, never lower-cases, and is stable when applied again", () => {
    fc.assert(
      fc.property(
        fc.oneof(fc.string(), memberName, fc.string({ unit: fc.constantFrom("_", "-", "a", "Z", "1", " ", "ü", "ß") })),
        (key) => {
          const label = humanizeKey(key);
          expect(label).not.toMatch(/[_-]/);
          expect(humanizeKey(label)).toBe(label);
          expect(label.toLowerCase()).toBe(key.replace(/[_-]+/g, " ").toLowerCase());
        },
      ),
      { numRuns: 500 },
    );
  }, 60_000);
});
