import { Icon } from "./icon";

export interface EmptyStateProps {
  title: string;
  detail: string;
  action?: string;
  onAction?: () => void;
}

export function EmptyState({ title, detail, action, onAction }: EmptyStateProps) {
  return (
    <section class="empty-state">
      <div class="icon-chip">
        <Icon name="FolderKanban" size={20} />
      </div>
      <h2>{title}</h2>
      <p>{detail}</p>
      {action !== undefined ? (
        <button type="button" class="secondary-button" onClick={() => onAction?.()}>
          {action}
        </button>
      ) : null}
    </section>
  );
}
