import { isDraftPending } from "../../service/model";
import type { DiffEntry, Draft, Project } from "../../service/model";
import type { Locale } from "../../locale";
import { translate } from "../catalogue";
import { draftStatusLabel } from "../labels";
import { DiffTable } from "./diff-table";
import { PublishBar } from "./publish-bar";
import { Icon } from "./icon";
import { focusTarget } from "./focus-targets";

export interface DraftPanelProps {
  draft: Draft;
  /** The pending draft has taken longer than usual. */
  slow?: boolean;
  project: Project;
  /** The controller's `canPublish`. */
  canPublish: boolean;
  reviewed: boolean;
  onReviewed: (checked: boolean) => void;
  publishing: boolean;
  /** The workspace's error text: it describes the publish button after a failed publish. */
  errorText?: string | null;
  onPublish: () => void;
  locale: Locale;
}

/**
 * The building, details-needed and failed forms as a region named by what happened and described by
 * the detail; focus moves there when the form appears.
 */
const draftRegion = {
  role: "region",
  tabIndex: -1,
  "aria-labelledby": "draft-state",
  "aria-describedby": "draft-detail",
  ...focusTarget("draft"),
} as const;

export function DraftPanel(props: DraftPanelProps) {
  const { draft, project, locale } = props;

  if (isDraftPending(draft.status)) {
    return (
      <div class="panel processing" {...draftRegion}>
        <Icon name="LoaderCircle" size={20} class="spin" hidden={false} />
        <div>
          <strong id="draft-state">{translate(locale, "buildingPreview")}</strong>
          <p id="draft-detail">{translate(locale, props.slow === true ? "previewSlow" : "buildingPreviewDetail")}</p>
        </div>
      </div>
    );
  }
  if (draft.status === "awaiting_content") {
    return (
      <div class="panel processing" {...draftRegion}>
        <Icon name="CircleAlert" size={20} hidden={false} />
        <div>
          <strong id="draft-state">{translate(locale, "detailsNeeded")}</strong>
          <p id="draft-detail">{translate(locale, "detailsNeededDetail")}</p>
        </div>
      </div>
    );
  }
  if (draft.status === "failed") {
    return (
      <div class="panel processing failed" {...draftRegion}>
        <Icon name="CircleAlert" size={20} hidden={false} />
        <div>
          <strong id="draft-state">{translate(locale, "previewFailed")}</strong>
          <p id="draft-detail">{draft.error ? draft.error : translate(locale, "reviseRetry")}</p>
        </div>
      </div>
    );
  }

  const entries: readonly DiffEntry[] = draft.diff;
  return (
    <section class="panel preview-panel" aria-labelledby="preview-title" tabIndex={-1} {...focusTarget("draft")}>
      <div class="preview-heading">
        <div>
          <span class="micro-label">{translate(locale, "structuredPreview")}</span>
          <h2 id="preview-title">{translate(locale, "reviewEvery")}</h2>
        </div>
        <span class={`status-badge draft-${draft.status}`}>{draftStatusLabel(locale, draft.status)}</span>
      </div>
      <DiffTable entries={entries} locale={locale} />
      {draft.previewUrl ? (
        // Plain text on purpose: the address is neither shown nor opened from here.
        <p class="visual-preview-note">
          <Icon name="ExternalLink" size={14} hidden={false} />
          {translate(locale, "fullPreview")}
        </p>
      ) : null}
      {draft.status === "published" ? (
        <div
          class="published-message"
          {...focusTarget("published")}
          role="region"
          tabIndex={-1}
          aria-labelledby="published-title"
          aria-describedby="published-detail"
        >
          <Icon name="Check" size={18} hidden />
          <div>
            <strong id="published-title">{translate(locale, "published")}</strong>
            <p id="published-detail">{translate(locale, "publishedDetail")}</p>
          </div>
        </div>
      ) : (
        <PublishBar
          canPublish={props.canPublish}
          subscriptionBlocked={project.subscription.canPublish !== true}
          reviewed={props.reviewed}
          onReviewed={props.onReviewed}
          publishing={props.publishing}
          errorText={props.errorText ?? null}
          onPublish={props.onPublish}
          locale={locale}
        />
      )}
    </section>
  );
}
