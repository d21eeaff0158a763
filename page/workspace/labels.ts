import { ApiError } from "../service/api-error";
import type { DraftStatus, Permission, Project } from "../service/model";
import { translate, type Locale } from "./catalogue";

interface Bilingual {
  de: string;
  en: string;
}

function pick(locale: Locale, text: Bilingual): string {
  return locale === "de" ? text.de : text.en;
}

/** Bilingual labels of the modules that have one; every other module shows its English label. */
export const areaLabels: Readonly<Record<string, Bilingual>> = {
  contact_info: { de: "Kontaktdaten", en: "Contact information" },
  opening_hours: { de: "Öffnungszeiten", en: "Opening hours" },
  menu_items: { de: "Menüpunkte", en: "Menu items" },
  service_items: { de: "Leistungen", en: "Services" },
  announcements: { de: "Ankündigungen", en: "Announcements" },
  team_members: { de: "Teammitglieder", en: "Team members" },
  faq: { de: "Häufige Fragen", en: "FAQ" },
};

const actionLabels: Readonly<Record<string, Bilingual>> = {
  weekly: { de: "Wochenmenü", en: "Weekly menu" },
  monthly: { de: "Monatsmenü", en: "Monthly menu" },
  update: { de: "Bearbeiten", en: "Update" },
  edit: { de: "Bearbeiten", en: "Edit" },
};

const draftStatusLabels: Readonly<Record<DraftStatus, Bilingual>> = {
  queued: { de: "In Warteschlange", en: "Queued" },
  processing: { de: "In Bearbeitung", en: "Processing" },
  awaiting_content: { de: "Inhalt benötigt", en: "Content needed" },
  ready: { de: "Bereit zur Freigabe", en: "Ready for approval" },
  approved: { de: "Freigegeben", en: "Approved" },
  published: { de: "Veröffentlicht", en: "Published" },
  rejected: { de: "Abgelehnt", en: "Rejected" },
  failed: { de: "Fehlgeschlagen", en: "Failed" },
};

// German names of humanised diff fields, matched exactly (case included).
const germanFieldLabels: Readonly<Record<string, string>> = {
  Title: "Titel",
  Description: "Beschreibung",
  Items: "Einträge",
  Price: "Preis",
  Name: "Name",
  Date: "Datum",
  "Menu Title": "Menütitel",
  "Menu Items": "Menüeinträge",
  "Opening Hours": "Öffnungszeiten",
  Address: "Adresse",
  Phone: "Telefon",
  Email: "E-Mail",
};

// Own-property lookup, so that names such as "constructor" or "__proto__" never hit the prototype.
function lookup<T>(table: Readonly<Record<string, T>>, key: string | undefined): T | undefined {
  return key !== undefined && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

export function areaLabel(locale: Locale, permission: Permission): string {
  const action = permission.actions[0];
  if (permission.moduleId === "restaurant_menus") {
    if (action === "weekly") return translate(locale, "weeklyMenu");
    if (action === "monthly") return translate(locale, "monthlyMenu");
  }
  const label = lookup(areaLabels, permission.moduleId);
  return label ? pick(locale, label) : permission.moduleLabel;
}

/** Help text of an area; only restaurant menus have one. */
export function areaDescription(locale: Locale, permission: Permission): string | null {
  if (permission.moduleId !== "restaurant_menus") return null;
  const action = permission.actions[0] ?? "";
  if (locale === "de") {
    const menuName = action === "weekly" ? "Wochenmenüs" : "Monatsmenüs";
    return `Nur den Inhalt des ${menuName} ändern.`;
  }
  return `Change only the ${action} restaurant menu content.`;
}

export function actionLabel(locale: Locale, action: string): string {
  const label = lookup(actionLabels, action);
  return label ? pick(locale, label) : action;
}

export function draftStatusLabel(locale: Locale, status: DraftStatus): string {
  const label = lookup(draftStatusLabels, status);
  return label ? pick(locale, label) : status;
}

export function fieldLabel(locale: Locale, field: string): string {
  if (locale !== "de") return field;
  return lookup(germanFieldLabels, field) ?? field;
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
