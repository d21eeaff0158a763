import type { Locale } from "../locale";
import { permissionKey, type Permission } from "../service/model";
import { localeTexts } from "./catalogue";
import { actionLabel, areaLabel } from "./labels";

export interface AreaOption {
  key: string;
  label: string;
}

function distinctAction(locale: Locale, action: string | undefined): string {
  if (action === undefined) return "";
  const apart = localeTexts(locale).distinctActions;
  return Object.prototype.hasOwnProperty.call(apart, action) ? apart[action] : actionLabel(locale, action);
}

/**
 * The area choice's options, in the project's order. Two areas with one label (one module offered
 * with two actions) would read alike, to the eye and to a screen reader moving between them: those
 * carry their action after the label.
 */
export function areaOptions(locale: Locale, permissions: readonly Permission[]): AreaOption[] {
  const labels = permissions.map((permission) => areaLabel(locale, permission));
  return permissions.map((permission, index) => {
    const label = labels[index];
    const shared = labels.some((other, at) => at !== index && other === label);
    return {
      key: permissionKey(permission),
      label: shared ? `${label} · ${distinctAction(locale, permission.actions[0])}` : label,
    };
  });
}
