import { describe, expect, it } from "vitest";
import {
  canPublishDraft,
  isDraftPending,
  mapDraftStatus,
  normalizeDraft,
  normalizeProject,
  DRAFT_STATUSES,
  type DraftStatus,
} from "./model";

describe("mapDraftStatus", () => {
  it.each<[unknown, DraftStatus]>([
    ["queued", "queued"],
    ["processing", "processing"],
    ["awaiting_content", "awaiting_content"],
    ["pending_approval", "ready"],
    ["published", "published"],
    ["failed", "failed"],
    ["approved", "approved"],
    ["rejected", "rejected"],
    ["ready", "failed"],
    ["Queued", "failed"],
    [" queued", "failed"],
    ["constructor", "failed"],
    [undefined, "failed"],
    [null, "failed"],
    [1, "failed"],
  ])("%j → %s", (value, expected) => {
    expect(mapDraftStatus(value)).toBe(expected);
  });
});

describe("isDraftPending", () => {
  it("is true only while queued or processing", () => {
    expect(DRAFT_STATUSES.filter(isDraftPending)).toEqual(["queued", "processing"]);
  });
});

describe("normalizeDraft", () => {
  it("carries identifiers and plain members, maps the status, reads the diff", () => {
    const draft = normalizeDraft({
      id: 91,
      projectId: "p-1",
      moduleId: "restaurant_menus",
      prompt: "Add soup",
      status: "pending_approval",
      diff: [
        { field: "menu_items", before: "", after: "Soup" },
        { field: "price-eur", before: 0, after: 4.5 },
        { field: "visible", before: false, after: true },
      ],
      createdAt: "2026-12-15T10:00:00Z",
      publishedAt: null,
      previewUrl: "https://example.test/preview/91",
    });
    expect(draft).toEqual({
      id: 91,
      projectId: "p-1",
      moduleId: "restaurant_menus",
      prompt: "Add soup",
      status: "ready",
      diff: [
        { field: "Menu Items", before: null, after: "Soup" },
        { field: "Price Eur", before: "0", after: "4.5" },
        { field: "Visible", before: "false", after: "true" },
      ],
      error: null,
      createdAt: "2026-12-15T10:00:00Z",
      publishedAt: null,
      previewUrl: "https://example.test/preview/91",
    });
  });

  it.each<[string, Record<string, unknown>, DraftStatus, string | null]>([
    ["unknown status", { status: "ready" }, "failed", "Unsupported draft status: ready"],
    ["known word in another case", { status: "Queued" }, "failed", "Unsupported draft status: Queued"],
    ["missing status", {}, "failed", "Unsupported draft status: undefined"],
    ["numeric status", { status: 3 }, "failed", "Unsupported draft status: 3"],
    ["failed without error", { status: "failed" }, "failed", null],
    ["failed with the service's reason", { status: "failed", error: "Photo unreadable" }, "failed", "Photo unreadable"],
    ["service error wins over the unsupported text", { status: "ready", error: "Busy" }, "failed", "Busy"],
    [
      "service error stays on a draft that did not fail",
      { status: "published", error: "Partly applied" },
      "published",
      "Partly applied",
    ],
    ["null error counts as absent", { status: "queued", error: null }, "queued", null],
  ])("error: %s", (_name, record, status, error) => {
    const draft = normalizeDraft(record);
    expect(draft.status).toBe(status);
    expect(draft.error).toBe(error);
  });

  it.each<[string, Record<string, unknown>, Array<[string, string | null, string | null]>]>([
    [
      "server diff skips elements without a text field",
      {
        diff: [
          { field: "title", before: null, after: "New" },
          { field: 3, after: "x" },
          "title",
          null,
          [1],
          { before: "y" },
        ],
        proposedContent: { other: 1 },
      },
      [["Title", null, "New"]],
    ],
    [
      "a diff without usable elements falls back to proposedContent",
      {
        diff: [{ after: "x" }, null],
        proposedContent: { title: "New", price: 5 },
        currentContent: { title: "Old", price: 5 },
      },
      [
        ["Title", "Old", "New"],
        ["Price", "5", "5"],
      ],
    ],
    [
      "an empty diff falls back; index-like names first",
      {
        diff: [],
        proposedContent: JSON.parse('{"note":"n","10":"ten","2":"two","02":"oh-two"}'),
        currentContent: { "2": "zwei" },
      },
      [
        ["2", "zwei", "two"],
        ["10", null, "ten"],
        ["Note", null, "n"],
        ["02", null, "oh-two"],
      ],
    ],
    [
      "a missing diff falls back; currentContent as an array gives no before",
      { proposedContent: { "0": "a" }, currentContent: ["x"] },
      [["0", null, "a"]],
    ],
    [
      "nested values are shown as JSON",
      { proposedContent: { items: [{ name: "Soup" }] }, currentContent: { items: [] } },
      [["Items", "[]", '[\n  {\n    "name": "Soup"\n  }\n]']],
    ],
    ["proposedContent as an array gives nothing", { proposedContent: ["a", "b"] }, []],
    ["proposedContent as text gives nothing", { proposedContent: "menu" }, []],
    ["proposedContent null gives nothing", { proposedContent: null, currentContent: { a: 1 } }, []],
    [
      "inherited names are not current values",
      { proposedContent: { constructor: "c" }, currentContent: {} },
      [["Constructor", null, "c"]],
    ],
  ])("diff: %s", (_name, record, rows) => {
    expect(normalizeDraft({ status: "pending_approval", ...record }).diff).toEqual(
      rows.map(([field, before, after]) => ({ field, before, after })),
    );
  });

  it.each<[unknown, string | null]>([
    ["https://example.test/p", "https://example.test/p"],
    ["", null],
    [null, null],
    [undefined, null],
    [7, null],
  ])("previewUrl %j → %j", (previewUrl, expected) => {
    expect(normalizeDraft({ status: "queued", previewUrl }).previewUrl).toBe(expected);
  });
});

describe("canPublishDraft", () => {
  const active = normalizeProject({ subscription: { status: "active", canPublish: true } });
  const readOnly = normalizeProject({ subscription: { status: "active", canPublish: true, readOnly: true } });
  const paused = normalizeProject({ subscription: { status: "past_due", canPublish: false, readOnly: true } });
  const ready = normalizeDraft({ status: "pending_approval" });

  it.each([
    ["ready draft, active subscription", active, ready, true],
    ["ready draft, read-only project", readOnly, ready, false],
    ["ready draft, paused subscription", paused, ready, false],
    ["ready draft, no subscription", normalizeProject({}), ready, false],
    ["no project", null, ready, false],
    ["no draft", active, null, false],
  ] as const)("%s", (_name, project, draft, expected) => {
    expect(canPublishDraft(project, draft)).toBe(expected);
  });

  it("refuses every status but ready", () => {
    const allowed = DRAFT_STATUSES.filter((status) => canPublishDraft(active, { ...ready, status }));
    expect(allowed).toEqual(["ready"]);
  });
});
