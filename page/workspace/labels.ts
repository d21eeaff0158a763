import type { Locale } from "../locale";
import { ApiError, fallbackMessage, serviceMessage } from "../service/api-error";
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

/**
 * The one mapping of a failure to a text of the interface; anything but an `ApiError` reads as a network
 * problem. A service's own text is shown as it came; where the service gave none, the text is the
 * interface's own, by status class, so no English fallback or HTML page reaches the banner.
 */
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
    case "timeout":
      return translate(locale, "timeout");
    default:
      if (isClientFallback(error)) return fallbackText(locale, error.status);
      return error.message || translate(locale, "authFailed");
  }
}

/** The message is the client's own "Request failed (status)." because the body held no text of the service's. */
function isClientFallback(error: ApiError): boolean {
  return error.message === fallbackMessage(error.status) && serviceMessage(error.details) === undefined;
}

function fallbackText(locale: Locale, status: number): string {
  if (status === 413) return translate(locale, "tooLarge");
  if (status >= 500) return translate(locale, "serverError");
  return translate(locale, "requestFailed");
}
