import type { Locale } from "../locale";
import { ApiError } from "../service/api-error";
import type { DraftStatus, Permission, Project } from "../service/model";
import { localeTexts, translate } from "./catalogue";

// Own-property lookup, so that names such as "constructor" or "__proto__" never hit the prototype.
function lookup(table: Readonly<Record<string, string>>, key: string | undefined): string | undefined {
  return key !== undefined && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

export function areaLabel(locale: Locale, permission: Permission): string {
  const action = permission.actions[0];
  if (permission.moduleId === "restaurant_menus") {
    if (action === "weekly") return translate(locale, "weeklyMenu");
    if (action === "monthly") return translate(locale, "monthlyMenu");
  }
  return lookup(localeTexts(locale).areas, permission.moduleId) ?? permission.moduleLabel;
}

/** Help text of an area; only restaurant menus have one. */
export function areaDescription(locale: Locale, permission: Permission): string | null {
  if (permission.moduleId !== "restaurant_menus") return null;
  return localeTexts(locale).menuHelp(permission.actions[0] ?? "");
}

export function actionLabel(locale: Locale, action: string): string {
  return lookup(localeTexts(locale).actions, action) ?? action;
}

export function draftStatusLabel(locale: Locale, status: DraftStatus): string {
  return lookup(localeTexts(locale).draftStatuses, status) ?? status;
}

export function fieldLabel(locale: Locale, field: string): string {
  return lookup(localeTexts(locale).fields, field) ?? field;
}

export function subscriptionBadge(locale: Locale, project: Project): string {
  const { status, canPublish, readOnly } = project.subscription;
  if (canPublish === true && readOnly !== true) return translate(locale, "publishingActive");
  if (status === "past_due") return translate(locale, "pastDue");
  if (status === "canceled") return translate(locale, "canceled");
  return translate(locale, "readOnlyShort");
}

/** The one mapping of a failure to a text of the interface; anything but an `ApiError` reads as a network problem. */
export function errorMessage(locale: Locale, error: unknown): string {
  if (!(error instanceof ApiError)) return translate(locale, "network");
  switch (error.code) {
    case "unauthenticated":
      return translate(locale, "sessionEnded");
    case "payment_required":
      return translate(locale, "paymentPaused");
    case "forbidden":
      return translate(locale, "forbidden");
    case "network":
      return translate(locale, "network");
    default:
      return error.message || translate(locale, "authFailed");
  }
}
