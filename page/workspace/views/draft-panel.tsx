import { isDraftPending } from "../../service/model";
import type { DiffEntry, Draft, Project } from "../../service/model";
import type { Locale } from "../../locale";
import { translate } from "../catalogue";
import { draftStatusLabel } from "../labels";
import { DiffTable } from "./diff-table";
import { PublishBar } from "./publish-bar";
import { Icon } from "./icon";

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
  onPublish: () => void;
  locale: Locale;
}

export function DraftPanel(props: DraftPanelProps) {
  const { draft, project, locale } = props;

  if (isDraftPending(draft.status)) {
    return (
      <div class="panel processing">
        <Icon name="LoaderCircle" size={20} class="spin" hidden={false} />
        <div>
          <strong>{translate(locale, "buildingPreview")}</strong>
          <p>{translate(locale, props.slow === true ? "previewSlow" : "buildingPreviewDetail")}</p>
        </div>
      </div>
    );
  }
  if (draft.status === "awaiting_content") {
    return (
      <div class="panel processing">
        <Icon name="CircleAlert" size={20} hidden={false} />
        <div>
          <strong>{translate(locale, "detailsNeeded")}</strong>
          <p>{translate(locale, "detailsNeededDetail")}</p>
        </div>
      </div>
    );
  }
  if (draft.status === "failed") {
    return (
      <div class="panel processing failed">
        <Icon name="CircleAlert" size={20} hidden={false} />
        <div>
          <strong>{translate(locale, "previewFailed")}</strong>
          <p>{draft.error ? draft.error : translate(locale, "reviseRetry")}</p>
        </div>
      </div>
    );
  }

  const entries: readonly DiffEntry[] = draft.diff;
  return (
    <section class="panel preview-panel" aria-labelledby="preview-title">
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
        <div class="published-message">
          <Icon name="Check" size={18} hidden />
          <div>
            <strong>{translate(locale, "published")}</strong>
            <p>{translate(locale, "publishedDetail")}</p>
          </div>
        </div>
      ) : (
        <PublishBar
          canPublish={props.canPublish}
          subscriptionBlocked={project.subscription.canPublish !== true}
          reviewed={props.reviewed}
          onReviewed={props.onReviewed}
          publishing={props.publishing}
          onPublish={props.onPublish}
          locale={locale}
        />
      )}
    </section>
  );
}
