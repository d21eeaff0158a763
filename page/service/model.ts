// The page's records and the pure functions over them.
export type { Identifier } from "./json";
export {
  defaultModuleLabels,
  normalizeProject,
  primaryAction,
  permissionKey,
  canRequestChange,
  UNTITLED_PROJECT,
  type Permission,
  type Subscription,
  type MenuQuota,
  type MailerLiteIntegration,
  type ProjectIntegrations,
  type Project,
} from "./project";
export {
  DRAFT_STATUSES,
  normalizeDraft,
  mapDraftStatus,
  isDraftPending,
  canPublishDraft,
  type DraftStatus,
  type DiffEntry,
  type Draft,
} from "./draft";
export { formatDiffValue, humanizeKey } from "./diff-format";
