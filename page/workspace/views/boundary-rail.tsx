import type { Permission, Project } from "../../service/model";
import type { Locale } from "../../locale";
import { translate } from "../catalogue";
import { actionLabel, areaLabel } from "../labels";
import { Icon } from "./icon";

export function PermissionItem({ permission, locale }: { permission: Permission; locale: Locale }) {
  return (
    <li>
      <span>
        <Icon name="Check" size={14} hidden />
      </span>
      <div>
        <strong>{areaLabel(locale, permission)}</strong>
        <small>{permission.actions.map((action) => actionLabel(locale, action)).join(" · ")}</small>
      </div>
    </li>
  );
}

/** What the account may change, as the service reported it; the service checks again anyway. */
export function BoundaryRail({ project, locale }: { project: Project; locale: Locale }) {
  return (
    <aside class="boundary-rail" aria-label={translate(locale, "controlBoundary")}>
      <div class="boundary-title">
        <Icon name="ShieldCheck" size={19} hidden />
        <div>
          <span class="micro-label">{translate(locale, "serverEnforced")}</span>
          <h2>{translate(locale, "yourAccess")}</h2>
        </div>
      </div>
      <p>{translate(locale, "accessIntro")}</p>
      <ul class="permission-list">
        {project.permissions.map((permission, index) => (
          <PermissionItem key={index} permission={permission} locale={locale} />
        ))}
      </ul>
      <div class="boundary-note">
        <Icon name="LockKeyhole" size={16} hidden />
        <p>{translate(locale, "boundaryNote")}</p>
      </div>
    </aside>
  );
}
