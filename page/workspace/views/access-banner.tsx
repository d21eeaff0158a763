import type { Project } from "../../service/model";
import type { Locale } from "../../locale";
import { translate } from "../catalogue";
import { subscriptionBadge } from "../labels";
import { Icon } from "./icon";

export interface AccessBannerProps {
  project: Project;
  locale: Locale;
  onActivate: () => void;
}

export function AccessBanner({ project, locale, onActivate }: AccessBannerProps) {
  const active = project.subscription.canPublish === true && project.subscription.readOnly !== true;
  return (
    <div class={`access-banner ${active ? "is-active" : "is-read-only"}`}>
      <Icon name={active ? "ShieldCheck" : "CircleAlert"} size={19} hidden />
      <div>
        <strong>{translate(locale, active ? "publishAvailable" : "readOnly")}</strong>
        <p>{translate(locale, active ? "activeDetail" : "readOnlyDetail")}</p>
      </div>
      {active ? (
        <span class="status-badge">{subscriptionBadge(locale, project)}</span>
      ) : (
        <button type="button" class="subscription-action" onClick={() => onActivate()}>
          {translate(locale, "activatePlan")}
        </button>
      )}
    </div>
  );
}
