import type { Locale } from "../../locale";
import { translate } from "../catalogue";
import { ERROR_TEXT_ID } from "./error-banner";
import { Icon } from "./icon";
import { focusTarget } from "./focus-targets";

export interface PublishBarProps {
  /** The controller's `canPublish`. */
  canPublish: boolean;
  /** The subscription does not allow publishing at all. */
  subscriptionBlocked: boolean;
  reviewed: boolean;
  onReviewed: (checked: boolean) => void;
  publishing: boolean;
  /** The workspace's error text, which then describes the publish button. */
  errorText?: string | null;
  onPublish: () => void;
  locale: Locale;
}

export function PublishBar(props: PublishBarProps) {
  const { locale } = props;
  const errorText = props.errorText ?? null;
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
        // Built anew with each error text, so that a screen reader reads the new description.
        key={errorText ?? ""}
        type="button"
        class="publish-button"
        {...focusTarget("publish")}
        // While publishing the button only says so: a disabled button would lose the focus.
        disabled={!props.publishing && (!props.canPublish || !props.reviewed)}
        aria-disabled={props.publishing ? "true" : undefined}
        aria-describedby={errorText !== null ? ERROR_TEXT_ID : undefined}
        onClick={() => {
          if (!props.publishing) props.onPublish();
        }}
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
