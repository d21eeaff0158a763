import fc from "fast-check";
import { describe, expect, it } from "vitest";
import {
  canPublishDraft,
  canRequestChange,
  DRAFT_STATUSES,
  formatDiffValue,
  normalizeDraft,
  normalizeProject,
  permissionKey,
} from "./model";

const json = fc.jsonValue({ maxDepth: 3 });
// Records whose known members hold arbitrary JSON, so every branch sees ill-typed input.
const maybe = <T>(arb: fc.Arbitrary<T>) => fc.oneof(json, arb);
const projectRecord = fc.oneof(
  json,
  fc.record(
    {
      id: json,
      projectName: maybe(fc.string()),
      permissions: maybe(
        fc.record(
          {
            allowedModules: maybe(fc.array(maybe(fc.constantFrom("restaurant_menus", "gallery", "constructor", "")))),
            allowedActions: maybe(
              fc.dictionary(
                fc.constantFrom("restaurant_menus", "gallery", "__proto__"),
                maybe(fc.array(maybe(fc.string()))),
              ),
            ),
          },
          { requiredKeys: [] },
        ),
      ),
      subscription: maybe(fc.record({ status: json, canPublish: json, readOnly: json }, { requiredKeys: [] })),
      menuQuota: maybe(fc.dictionary(fc.string(), maybe(fc.record({ remaining: json })))),
      integrations: json,
    },
    { requiredKeys: [] },
  ),
);
const draftRecord = fc.oneof(
  json,
  fc.record(
    {
      id: json,
      status: maybe(fc.constantFrom(...DRAFT_STATUSES, "pending_approval", "Queued")),
      diff: maybe(
        fc.array(maybe(fc.record({ field: maybe(fc.string()), before: json, after: json }, { requiredKeys: [] }))),
      ),
      proposedContent: json,
      currentContent: json,
      error: json,
      previewUrl: json,
    },
    { requiredKeys: [] },
  ),
);
const isCell = (cell: unknown) => cell === null || (typeof cell === "string" && cell !== "");

describe("normalisers on arbitrary JSON", () => {
  it("normalizeProject never throws and gives well-typed records", () => {
    fc.assert(
      fc.property(projectRecord, (record) => {
        const project = normalizeProject(record);
        expect(typeof project.name).toBe("string");
        expect(project.name).not.toBe("");
        expect(typeof project.subscription.status).toBe("string");
        expect(typeof project.subscription.canPublish).toBe("boolean");
        expect(typeof project.subscription.readOnly).toBe("boolean");
        for (const permission of project.permissions) {
          expect(typeof permission.moduleId).toBe("string");
          expect(typeof permission.moduleLabel).toBe("string");
          expect(permission.actions).toHaveLength(1);
          expect(typeof permissionKey(permission)).toBe("string");
          expect(typeof canRequestChange(project, permission)).toBe("boolean");
        }
        for (const quota of Object.values(project.menuQuota ?? {})) {
          expect(Number.isFinite(quota.remaining)).toBe(true);
        }
      }),
      { numRuns: 400 },
    );
  });

  it("normalizeDraft never throws; statuses stay in the set and diff cells are text or none", () => {
    const project = normalizeProject({ subscription: { canPublish: true } });
    fc.assert(
      fc.property(draftRecord, (record) => {
        const draft = normalizeDraft(record);
        expect(DRAFT_STATUSES).toContain(draft.status);
        for (const entry of draft.diff) {
          expect(typeof entry.field).toBe("string");
          expect(isCell(entry.before)).toBe(true);
          expect(isCell(entry.after)).toBe(true);
        }
        expect(draft.error === null || typeof draft.error === "string").toBe(true);
        expect(draft.previewUrl === null || (typeof draft.previewUrl === "string" && draft.previewUrl !== "")).toBe(
          true,
        );
        expect(canPublishDraft(project, draft)).toBe(draft.status === "ready");
      }),
      { numRuns: 400 },
    );
  });

  it("formatDiffValue reads back as the same JSON value", () => {
    fc.assert(
      fc.property(json, (value) => {
        const text = formatDiffValue(value);
        if (value === null || value === "") expect(text).toBeNull();
        else if (typeof value === "string") expect(text).toBe(value);
        // Compared through JSON itself, which writes -0 as 0.
        else expect(JSON.parse(text as string)).toEqual(JSON.parse(JSON.stringify(value)));
      }),
      { numRuns: 300 },
    );
  });
});
