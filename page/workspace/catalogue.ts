// Every text the interface shows: the keyed catalogue that `translate` reads, the tables of the label
// functions, and the few texts that views carry, with the limits those texts are written from.
import type { Locale } from "../locale";
import type { DraftStatus } from "../service/model";
import type { PhotoProblem } from "./photo-check";

const de = {
  language: "Sprache",
  signedIn: "Angemeldet",
  client: "Rirozu-Kunde",
  projects: "Projekte",
  signOut: "Abmelden",
  websiteControl: "Website-Steuerung",
  websiteEditor: "Website-Editor",
  activatePlan: "Rida Vuru aktivieren",
  yourProjects: "Ihre Projekte",
  currentProject: "Aktuelles Projekt",
  refreshProjects: "Projekte aktualisieren",
  projectNavigation: "Projektnavigation",
  projectsLoadFailed: "Projekte konnten nicht geladen werden",
  connectionRetry: "Prüfen Sie Ihre Verbindung und laden Sie die Projekte erneut.",
  retry: "Erneut versuchen",
  noProjects: "Noch keine Projekte zugewiesen",
  noProjectsDetail: "Ihr Rirozu-Ansprechpartner kann diesem Konto ein Projekt zuweisen.",
  createReview: "Änderung erstellen und prüfen",
  newRequest: "Neue Anfrage",
  describeChange: "Beschreiben Sie die Änderung",
  approvedArea: "Freigegebener Bereich",
  whatChange: "Was soll geändert werden?",
  promptPlaceholder: "Beispiel: Ersetzen Sie das Mittagsmenü der nächsten Woche durch diese Gerichte und Preise.",
  createPreview: "Vorschau erstellen",
  controlBoundary: "Ihr Zugriffsbereich",
  serverEnforced: "Serverseitig geschützt",
  yourAccess: "Ihr Zugriff",
  accessIntro: "Nur diese Bereiche können über Ihr Konto geändert werden.",
  boundaryNote: "Der Server prüft jede Anfrage erneut. Diese Ansicht allein vergibt keine Berechtigung.",
  secureAccess: "Sicherer Kundenzugang",
  hero: "Steuern Sie genau die Bereiche Ihrer Website, die für Sie freigegeben sind.",
  heroDetail:
    "Prüfen Sie Projekte, beauftragen Sie freigegebene Änderungen, sehen Sie jede Änderung in der Vorschau und veröffentlichen Sie erst nach Ihrer Freigabe.",
  waitingBrowser: "Warte auf den Browser …",
  signInBrowser: "Im Browser anmelden",
  passwordPrivacy: "Rirozu Control fragt niemals nach Ihrem Passwort und speichert es nicht.",
  builtInBoundary: "Festgelegter Zugriffsbereich",
  weeklyMenu: "Wochenmenü",
  monthlyMenu: "Monatsmenü",
  everythingElse: "Alle anderen Bereiche",
  publishAvailable: "Vorschau und Veröffentlichung verfügbar",
  readOnly: "Nur-Lese-Zugriff",
  activeDetail: "Ihr Abonnement ist aktiv. Vor der Veröffentlichung müssen Sie die Vorschau bestätigen.",
  readOnlyDetail: "Ihr Projekt bleibt sichtbar. Die Veröffentlichung ist pausiert, bis das Abonnement aktiv ist.",
  buildingPreview: "Ihre Vorschau wird erstellt",
  buildingPreviewDetail: "Die Anfrage wird strukturiert und serverseitig gegen Ihre Berechtigungen geprüft.",
  detailsNeeded: "Es werden noch strukturierte Inhalte benötigt",
  detailsNeededDetail:
    "Ihre Anfrage wurde gespeichert, kann aber erst nach Ergänzung der strukturierten Inhalte angezeigt oder veröffentlicht werden. Ergänzen Sie die Angaben im Rirozu-Dashboard oder kontaktieren Sie Rirozu.",
  previewFailed: "Vorschau konnte nicht erstellt werden",
  reviseRetry: "Überarbeiten Sie die Anfrage und versuchen Sie es erneut.",
  structuredPreview: "Strukturierte Vorschau",
  reviewEvery: "Prüfen Sie jede Änderung",
  proposedChanges: "Vorgeschlagene Änderungen",
  field: "Feld",
  current: "Aktuell",
  proposed: "Vorgeschlagen",
  empty: "Leer",
  noDifferences: "Es wurden keine Änderungen auf Feldebene zurückgegeben.",
  fullPreview: "Eine vollständige visuelle Vorschau ist im Rirozu-Dashboard verfügbar.",
  published: "Veröffentlicht",
  publishedDetail: "Die freigegebene Änderung ist jetzt live.",
  reviewConsent: "Ich habe diese Vorschau geprüft und möchte genau diese Änderungen veröffentlichen.",
  subscriptionRequired: "Für die Veröffentlichung ist ein aktives Abonnement erforderlich.",
  publishChanges: "Änderungen veröffentlichen",
  loadingProjects: "Projekte werden geladen",
  authOpenFailed:
    "Der Browser konnte nicht geöffnet werden. Prüfen Sie Ihre Systemeinstellungen und versuchen Sie es erneut.",
  authCancelled:
    "Die Anmeldung wurde nicht abgeschlossen. Kehren Sie zu Rirozu Control zurück und versuchen Sie es erneut.",
  authInvalid: "Die Anmeldeantwort konnte nicht verifiziert werden. Starten Sie die Anmeldung erneut.",
  authFailed: "Die Anmeldung konnte nicht abgeschlossen werden.",
  network: "Rirozu ist nicht erreichbar. Prüfen Sie Ihre Verbindung und versuchen Sie es erneut.",
  sessionEnded: "Ihre Sitzung ist abgelaufen. Melden Sie sich erneut an.",
  paymentPaused:
    "Die Veröffentlichung ist pausiert, weil das Abonnement nicht aktiv ist. Sie können Ihr Projekt weiterhin ansehen.",
  forbidden: "Diese Änderung liegt außerhalb Ihres freigegebenen Zugriffs. Es wurde nichts geändert.",
  publishingActive: "Veröffentlichung aktiv",
  pastDue: "Zahlung überfällig · nur lesen",
  canceled: "Gekündigt · nur lesen",
  readOnlyShort: "Nur lesen",
  emailIntegration: "E-Mail-Integration",
  connected: "Verbunden",
  locked: "Gesperrt",
  readyToConnect: "Bereit zum Verbinden",
  mailerLiteLockedDetail: "Die MailerLite-Verbindung wird nach Aktivierung Ihres Riduziv Uzir Ezevs freigeschaltet.",
  mailerLiteDetail:
    "Verbinden Sie Ihr MailerLite-Konto, damit Rirozu freigegebene E-Mail-Funktionen für diese Website einrichten kann.",
  savedKey: "Gespeicherter Schlüssel",
  apiKey: "MailerLite API-Schlüssel",
  apiKeyPlaceholder: "API-Schlüssel sicher eingeben",
  connectMailerLite: "MailerLite verbinden",
  replaceConnection: "Verbindung aktualisieren",
  apiKeySecurity: "Der Schlüssel wird verschlüsselt gespeichert und danach nicht mehr angezeigt.",
  mailerLiteConnected: "MailerLite wurde sicher verbunden.",
  timeout: "Rirozu hat nicht rechtzeitig geantwortet. Prüfen Sie Ihre Verbindung und versuchen Sie es erneut.",
  serverError: "Rirozu konnte die Anfrage gerade nicht bearbeiten. Versuchen Sie es in Kürze erneut.",
  tooLarge: "Die Datei ist zu groß. Wählen Sie ein kleineres Foto und versuchen Sie es erneut.",
  requestFailed: "Rirozu hat die Anfrage nicht angenommen. Prüfen Sie Ihre Eingaben und versuchen Sie es erneut.",
  previewSlow:
    "Die Vorschau dauert länger als üblich. Sie erscheint hier, sobald sie fertig ist; Sie können währenddessen weiterarbeiten.",
  notifyDraftReady: "Vorschau bereit",
  notifyDraftReadyBody: "Prüfen Sie die Änderungen und veröffentlichen Sie sie.",
  notifyDraftFailed: "Vorschau fehlgeschlagen",
  notifyDraftFailedBody: "Die Vorschau konnte nicht erstellt werden.",
  notifyPublished: "Veröffentlicht",
  notifyPublishedBody: "Die Änderung ist jetzt auf Ihrer Website.",
} as const;

export type CatalogueKey = keyof typeof de;

// Typed against the German table so that a key missing in English fails to compile.
const en: Record<CatalogueKey, string> = {
  language: "Language",
  signedIn: "Signed in",
  client: "Rirozu client",
  projects: "Projects",
  signOut: "Sign out",
  websiteControl: "Website control",
  websiteEditor: "Website editor",
  activatePlan: "Activate Rida Vuru",
  yourProjects: "Your projects",
  currentProject: "Current project",
  refreshProjects: "Refresh projects",
  projectNavigation: "Project navigation",
  projectsLoadFailed: "Projects could not be loaded",
  connectionRetry: "Check your connection, then refresh your projects.",
  retry: "Try again",
  noProjects: "No projects are assigned yet",
  noProjectsDetail: "Your Rirozu contact can assign a project to this account.",
  createReview: "Create and review a change",
  newRequest: "New request",
  describeChange: "Describe the change",
  approvedArea: "Approved area",
  whatChange: "What should change?",
  promptPlaceholder: "Example: Replace next week’s lunch menu with these dishes and prices.",
  createPreview: "Create preview",
  controlBoundary: "Your control boundary",
  serverEnforced: "Server enforced",
  yourAccess: "Your access",
  accessIntro: "Only these areas can be changed from your account.",
  boundaryNote: "The server checks every request again. This screen does not grant access by itself.",
  secureAccess: "Secure client access",
  hero: "Control the parts of your website that are approved for you.",
  heroDetail: "Review projects, request approved changes, preview every edit, then publish only after your approval.",
  waitingBrowser: "Waiting for browser…",
  signInBrowser: "Sign in in your browser",
  passwordPrivacy: "Rirozu Control never asks for or stores your password.",
  builtInBoundary: "Built-in boundary",
  weeklyMenu: "Weekly menu",
  monthlyMenu: "Monthly menu",
  everythingElse: "Everything else",
  publishAvailable: "Preview and publishing are available",
  readOnly: "Read-only access",
  activeDetail: "Your subscription is active. Publishing still requires a reviewed preview.",
  readOnlyDetail: "Your project stays visible, but publishing is paused until the subscription is active.",
  buildingPreview: "Building your preview",
  buildingPreviewDetail: "The request is being structured and checked against your server-side permissions.",
  detailsNeeded: "Structured content is still needed",
  detailsNeededDetail:
    "Your request was saved, but it cannot be previewed or published until structured content is attached. Add the details in the Rirozu dashboard or contact Rirozu.",
  previewFailed: "Preview could not be created",
  reviseRetry: "Revise the request and try again.",
  structuredPreview: "Structured preview",
  reviewEvery: "Review every change",
  proposedChanges: "Proposed changes",
  field: "Field",
  current: "Current",
  proposed: "Proposed",
  empty: "Empty",
  noDifferences: "No field-level differences were returned.",
  fullPreview: "A full visual preview is available from the Rirozu dashboard.",
  published: "Published",
  publishedDetail: "The approved change is now live.",
  reviewConsent: "I reviewed this preview and want to publish these exact changes.",
  subscriptionRequired: "Publishing requires an active subscription.",
  publishChanges: "Publish changes",
  loadingProjects: "Loading projects",
  authOpenFailed: "The browser could not be opened. Check your system settings and try again.",
  authCancelled: "Sign-in was not completed. Return to Rirozu Control and try again.",
  authInvalid: "The sign-in response could not be verified. Start sign-in again.",
  authFailed: "Sign-in could not be completed.",
  network: "Rirozu could not be reached. Check your connection and try again.",
  sessionEnded: "Your session has ended. Sign in again to continue.",
  paymentPaused: "Publishing is paused because this subscription is not active. You can still review your project.",
  forbidden: "This change is outside your approved access. Nothing was changed.",
  publishingActive: "Publishing active",
  pastDue: "Past due · read only",
  canceled: "Canceled · read only",
  readOnlyShort: "Read only",
  emailIntegration: "Email integration",
  connected: "Connected",
  locked: "Locked",
  readyToConnect: "Ready to connect",
  mailerLiteLockedDetail: "The MailerLite connection unlocks after your Riduziv Uzir Ezev is active.",
  mailerLiteDetail: "Connect your MailerLite account so Rirozu can configure approved email features for this website.",
  savedKey: "Saved key",
  apiKey: "MailerLite API key",
  apiKeyPlaceholder: "Enter API key securely",
  connectMailerLite: "Connect MailerLite",
  replaceConnection: "Update connection",
  apiKeySecurity: "The key is encrypted at rest and is never shown again.",
  mailerLiteConnected: "MailerLite was connected securely.",
  timeout: "Rirozu did not answer in time. Check your connection and try again.",
  serverError: "Rirozu could not handle the request just now. Try again shortly.",
  tooLarge: "The file is too large. Choose a smaller photo and try again.",
  requestFailed: "Rirozu did not accept the request. Check your entries and try again.",
  previewSlow:
    "The preview is taking longer than usual. It will appear here once it is ready; you can keep working meanwhile.",
  notifyDraftReady: "Preview ready",
  notifyDraftReadyBody: "Review the changes and publish them.",
  notifyDraftFailed: "Preview failed",
  notifyDraftFailedBody: "The preview could not be created.",
  notifyPublished: "Published",
  notifyPublishedBody: "The change is now live on your website.",
};

export const catalogue: Readonly<Record<Locale, Readonly<Record<CatalogueKey, string>>>> = { de, en };

export const catalogueKeys = Object.keys(de) as readonly CatalogueKey[];

/** The text of `key` in `locale`; any locale other than "de" reads English. */
export function translate(locale: Locale, key: CatalogueKey): string {
  return locale === "de" ? de[key] : en[key];
}

/** The prompt field takes at most this many characters (UTF-16 code units). */
export const PROMPT_MAX_LENGTH = 3000;
/** Menu publishes a project may make per day, as the quota line states it; the page computes nothing from it. */
export const DAILY_MENU_PUBLISHES = 3;

/** The texts beside the keyed catalogue, per locale. */
export interface LocaleTexts {
  /** Area labels by module identifier; a module without one shows its English module label. */
  areas: Readonly<Record<string, string>>;
  /** Action labels; any other action word is shown unchanged. */
  actions: Readonly<Record<string, string>>;
  draftStatuses: Readonly<Record<DraftStatus, string>>;
  /** Translated diff field names, matched exactly; any other name is shown as the diff gives it. */
  fields: Readonly<Record<string, string>>;
  /** The help text of a restaurant-menu area, from its first action word. */
  menuHelp(action: string): string;
  /**
   * Action words told apart where their labels coincide, for areas that the same project offers
   * twice; any other action reads its label.
   */
  distinctActions: Readonly<Record<string, string>>;
  /** Follows the quota count, e.g. "2/3". */
  quotaLeft: string;
  menuPhoto: string;
  /** Beside the photo field: the file it holds. */
  photoChosen(name: string): string;
  /** Beside the photo field: why a file was not taken (nothing was sent). */
  photoProblems: Readonly<Record<PhotoProblem, string>>;
  /** The name and placeholder of the filter field above a long project list. */
  projectFilter: string;
  /** How many projects the filter leaves of all, e.g. "12 von 50.000 Projekten"; `shown` equals `total` when unfiltered. */
  projectMatches(shown: number, total: number): string;
  /** A project's place in the list, e.g. "12 von 50.000", spoken with it. */
  projectPosition(position: number, total: number): string;
}

// Made once: a number format costs far more to make than to use.
const countDe = new Intl.NumberFormat("de-DE");
const countEn = new Intl.NumberFormat("en-US");

const deTexts: LocaleTexts = {
  areas: {
    contact_info: "Kontaktdaten",
    opening_hours: "Öffnungszeiten",
    menu_items: "Menüpunkte",
    service_items: "Leistungen",
    announcements: "Ankündigungen",
    team_members: "Teammitglieder",
    faq: "Häufige Fragen",
  },
  actions: { weekly: "Wochenmenü", monthly: "Monatsmenü", update: "Bearbeiten", edit: "Bearbeiten" },
  draftStatuses: {
    queued: "In Warteschlange",
    processing: "In Bearbeitung",
    awaiting_content: "Inhalt benötigt",
    ready: "Bereit zur Freigabe",
    approved: "Freigegeben",
    published: "Veröffentlicht",
    rejected: "Abgelehnt",
    failed: "Fehlgeschlagen",
  },
  fields: {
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
  },
  menuHelp: (action) => `Nur den Inhalt des ${action === "weekly" ? "Wochenmenüs" : "Monatsmenüs"} ändern.`,
  distinctActions: { update: "Aktualisieren" },
  quotaLeft: "Veröffentlichungen heute übrig",
  menuPhoto: "Menüfoto (optional)",
  photoChosen: (name) => `Gewähltes Foto: ${name}`,
  photoProblems: {
    empty: "Die Datei ist leer. Wählen Sie ein Foto der Speisekarte.",
    unreadable: "Die Datei konnte nicht gelesen werden. Wählen Sie sie erneut oder eine andere.",
    tooLarge: "Das Foto ist größer als 8 MB. Wählen Sie ein kleineres.",
    notImage: "Das Foto muss ein JPEG-, PNG- oder WebP-Bild sein.",
  },
  projectFilter: "Projekte filtern",
  projectMatches: (shown, total) =>
    shown === total
      ? `${countDe.format(total)} ${total === 1 ? "Projekt" : "Projekte"}`
      : `${countDe.format(shown)} von ${countDe.format(total)} Projekten`,
  projectPosition: (position, total) => `${countDe.format(position)} von ${countDe.format(total)}`,
};

const enTexts: LocaleTexts = {
  areas: {
    contact_info: "Contact information",
    opening_hours: "Opening hours",
    menu_items: "Menu items",
    service_items: "Services",
    announcements: "Announcements",
    team_members: "Team members",
    faq: "FAQ",
  },
  actions: { weekly: "Weekly menu", monthly: "Monthly menu", update: "Update", edit: "Edit" },
  draftStatuses: {
    queued: "Queued",
    processing: "Processing",
    awaiting_content: "Content needed",
    ready: "Ready for approval",
    approved: "Approved",
    published: "Published",
    rejected: "Rejected",
    failed: "Failed",
  },
  // English shows the diff's own names.
  fields: {},
  menuHelp: (action) => `Change only the ${action} restaurant menu content.`,
  distinctActions: {},
  quotaLeft: "publishes left today",
  menuPhoto: "Menu photo (optional)",
  photoChosen: (name) => `Chosen photo: ${name}`,
  photoProblems: {
    empty: "The file is empty. Choose a photo of the menu.",
    unreadable: "The file could not be read. Choose it again or another one.",
    tooLarge: "The photo is larger than 8 MB. Choose a smaller one.",
    notImage: "The photo must be a JPEG, PNG or WebP image.",
  },
  projectFilter: "Filter projects",
  projectMatches: (shown, total) =>
    shown === total
      ? `${countEn.format(total)} ${total === 1 ? "project" : "projects"}`
      : `${countEn.format(shown)} of ${countEn.format(total)} ${total === 1 ? "project" : "projects"}`,
  projectPosition: (position, total) => `${countEn.format(position)} of ${countEn.format(total)}`,
};

/** The texts of `locale` beside the keyed catalogue; any locale other than "de" reads English. */
export function localeTexts(locale: Locale): LocaleTexts {
  return locale === "de" ? deTexts : enTexts;
}

// Formatted once: a locale-aware format per keystroke costs milliseconds.
const promptMaximum = PROMPT_MAX_LENGTH.toLocaleString("en-US");

/** Texts that are the same in every language. */
export const fixedTexts = {
  productName: "Rirozu Control",
  brandWord: "rirozu",
  brandSuffix: "Control",
  mailerLite: "MailerLite",
  languageButtons: { de: "DE", en: "EN" } satisfies Record<Locale, string>,
  /** The quota line's count, e.g. "2/3". */
  quotaCount: (remaining: number) => `${remaining}/${DAILY_MENU_PUBLISHES}`,
  /** The prompt counter, e.g. "12 / 3,000", written the same in both languages. */
  promptCount: (length: number) => `${length} / ${promptMaximum}`,
} as const;
