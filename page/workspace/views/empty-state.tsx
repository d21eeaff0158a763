import { Icon } from "./icon";
import { focusTarget } from "./focus-targets";

export interface EmptyStateProps {
  title: string;
  detail: string;
  action?: string;
  onAction?: () => void;
  /** The id of the text that says why the action is offered. */
  actionDescribedBy?: string;
  /** Builds the button anew when it changes, so that a screen reader reads its new description. */
  actionKey?: string;
}

export function EmptyState({ title, detail, action, onAction, actionDescribedBy, actionKey }: EmptyStateProps) {
  return (
    <section class="empty-state">
      <div class="icon-chip">
        <Icon name="FolderKanban" size={20} />
      </div>
      <h2>{title}</h2>
      <p>{detail}</p>
      {action !== undefined ? (
        <button
          key={actionKey}
          type="button"
          class="secondary-button"
          aria-describedby={actionDescribedBy}
          // The card's one action is the retry of a failed load.
          {...focusTarget("retry")}
          onClick={() => onAction?.()}
        >
          {action}
        </button>
      ) : null}
    </section>
  );
}
