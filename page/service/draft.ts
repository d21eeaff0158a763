import { formatDiffValue, humanizeKey } from "./diff-format";
import { isRecord, ownMember, type Identifier } from "./json";
import { subscriptionAllowsPublishing, type Project } from "./project";

export const DRAFT_STATUSES = [
  "queued",
  "processing",
  "awaiting_content",
  "ready",
  "approved",
  "published",
  "rejected",
  "failed",
] as const;

export type DraftStatus = (typeof DRAFT_STATUSES)[number];

export interface DiffEntry {
  /** The field's name, humanised. */
  field: string;
  /** null stands for an empty value. */
  before: string | null;
  after: string | null;
}

export interface Draft {
  id: Identifier;
  projectId: Identifier;
  moduleId: string;
  prompt: string;
  status: DraftStatus;
  diff: DiffEntry[];
  error: string | null;
  createdAt: unknown;
  publishedAt: unknown;
  /** Present when the web dashboard has a full visual preview; never shown or opened by the page. */
  previewUrl: string | null;
}

const SERVER_STATUSES: ReadonlyMap<string, DraftStatus> = new Map<string, DraftStatus>([
  ["queued", "queued"],
  ["processing", "processing"],
  ["awaiting_content", "awaiting_content"],
  ["pending_approval", "ready"],
  ["published", "published"],
  ["failed", "failed"],
  ["approved", "approved"],
  ["rejected", "rejected"],
]);

/** Exact comparison: "ready", "Queued" and anything unknown are `failed`. */
export function mapDraftStatus(value: unknown): DraftStatus {
  return (typeof value === "string" && SERVER_STATUSES.get(value)) || "failed";
}

export function isDraftPending(status: DraftStatus): boolean {
  return status === "queued" || status === "processing";
}

export function canPublishDraft(project: Project | null | undefined, draft: Draft | null | undefined): boolean {
  if (!project || !draft) return false;
  return subscriptionAllowsPublishing(project) && draft.status === "ready";
}

export function normalizeDraft(record: unknown): Draft {
  const source = isRecord(record) ? record : {};
  const serverStatus = ownMember(source, "status");
  const status = mapDraftStatus(serverStatus);
  const previewUrl = ownMember(source, "previewUrl");
  return {
    id: ownMember(source, "id") as Identifier,
    projectId: ownMember(source, "projectId") as Identifier,
    moduleId: ownMember(source, "moduleId") as string,
    prompt: ownMember(source, "prompt") as string,
    status,
    diff: draftDiff(source),
    error: draftError(source, status, serverStatus),
    createdAt: ownMember(source, "createdAt"),
    publishedAt: ownMember(source, "publishedAt"),
    previewUrl: typeof previewUrl === "string" && previewUrl !== "" ? previewUrl : null,
  };
}

function draftDiff(source: Record<string, unknown>): DiffEntry[] {
  const serverDiff = ownMember(source, "diff");
  const entries: DiffEntry[] = [];
  if (Array.isArray(serverDiff)) {
    for (const element of serverDiff) {
      if (!isRecord(element)) continue;
      const field = ownMember(element, "field");
      if (typeof field !== "string") continue;
      entries.push({
        field: humanizeKey(field),
        before: formatDiffValue(ownMember(element, "before")),
        after: formatDiffValue(ownMember(element, "after")),
      });
    }
  }
  if (entries.length > 0) return entries;

  // Without a usable diff, every proposed field is a row, even one equal to its current value.
  const proposed = ownMember(source, "proposedContent");
  if (!isRecord(proposed)) return [];
  const current = ownMember(source, "currentContent");
  return Object.keys(proposed).map((name) => ({
    field: humanizeKey(name),
    before: isRecord(current) ? formatDiffValue(ownMember(current, name)) : null,
    after: formatDiffValue(proposed[name]),
  }));
}

function draftError(source: Record<string, unknown>, status: DraftStatus, serverStatus: unknown): string | null {
  const error = ownMember(source, "error");
  if (typeof error === "string") return error;
  if (status === "failed" && serverStatus !== "failed") {
    return `Unsupported draft status: ${textOf(serverStatus)}`;
  }
  return null;
}

/** The value as a template literal would write it, without throwing on exotic objects. */
function textOf(value: unknown): string {
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}
