import type { Locale } from "../../locale";
import { translate } from "../catalogue";
import { Icon } from "./icon";

export interface PublishBarProps {
  /** The controller's `canPublish`. */
  canPublish: boolean;
  /** The subscription does not allow publishing at all. */
  subscriptionBlocked: boolean;
  reviewed: boolean;
  onReviewed: (checked: boolean) => void;
  publishing: boolean;
  onPublish: () => void;
  locale: Locale;
}

export function PublishBar(props: PublishBarProps) {
  const { locale } = props;
  return (
    <div class="publish-bar">
      <label class="review-check">
        <input
          type="checkbox"
          checked={props.reviewed}
          disabled={!props.canPublish}
          onChange={(event) => props.onReviewed(event.currentTarget.checked)}
        />
        <span>{translate(locale, "reviewConsent")}</span>
      </label>
      {props.subscriptionBlocked ? (
        <p class="publish-blocked">
          <Icon name="LockKeyhole" size={14} hidden={false} />
          {translate(locale, "subscriptionRequired")}
        </p>
      ) : null}
      <button
        type="button"
        class="publish-button"
        disabled={!props.canPublish || !props.reviewed || props.publishing}
        onClick={props.onPublish}
      >
        {props.publishing ? (
          <Icon name="LoaderCircle" size={17} class="spin" hidden={false} />
        ) : (
          <Icon name="FilePenLine" size={17} hidden={false} />
        )}
        {translate(locale, "publishChanges")}
      </button>
    </div>
  );
}
