import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../service/api-error";
import { ServiceClient } from "../service/client";
import { normalizeProject, type DraftStatus, type Permission } from "../service/model";
import {
  actionLabel,
  areaDescription,
  areaLabel,
  draftStatusLabel,
  errorMessage,
  fieldLabel,
  subscriptionBadge,
} from "./labels";

// Permissions made the way the workspace gets them, so the English fallback label is the real one.
function permission(moduleId: string, action: string): Permission {
  const project = normalizeProject({
    id: 1,
    permissions: { allowedModules: [moduleId], allowedActions: { [moduleId]: [action] } },
  });
  return project.permissions[0]!;
}

describe("areaLabel", () => {
  it.each([
    ["restaurant_menus", "weekly", "Wochenmenü", "Weekly menu"],
    ["restaurant_menus", "monthly", "Monatsmenü", "Monthly menu"],
    ["restaurant_menus", "update", "Restaurant menus", "Restaurant menus"],
    ["contact_info", "update", "Kontaktdaten", "Contact information"],
    ["opening_hours", "edit", "Öffnungszeiten", "Opening hours"],
    ["faq", "update", "Häufige Fragen", "FAQ"],
    ["contact_details", "update", "Contact details", "Contact details"],
    ["website_copy", "update", "Website copy", "Website copy"],
    ["gallery_images", "update", "Gallery Images", "Gallery Images"],
    ["constructor", "update", "Constructor", "Constructor"],
  ])("%s/%s reads %j and %j", (moduleId, action, de, en) => {
    const area = permission(moduleId, action);
    expect(areaLabel("de", area)).toBe(de);
    expect(areaLabel("en", area)).toBe(en);
  });

  it("uses the first action of a permission with several", () => {
    const area: Permission = {
      moduleId: "restaurant_menus",
      moduleLabel: "Restaurant menus",
      actions: ["monthly", "weekly"],
    };
    expect(areaLabel("de", area)).toBe("Monatsmenü");
  });
});

describe("areaDescription", () => {
  it.each([
    [
      "restaurant_menus",
      "weekly",
      "Nur den Inhalt des Wochenmenüs ändern.",
      "Change only the weekly restaurant menu content.",
    ],
    [
      "restaurant_menus",
      "monthly",
      "Nur den Inhalt des Monatsmenüs ändern.",
      "Change only the monthly restaurant menu content.",
    ],
    [
      "restaurant_menus",
      "update",
      "Nur den Inhalt des Monatsmenüs ändern.",
      "Change only the update restaurant menu content.",
    ],
    ["contact_info", "update", null, null],
    ["menu_items", "weekly", null, null],
  ])("%s/%s", (moduleId, action, de, en) => {
    const area = permission(moduleId, action);
    expect(areaDescription("de", area)).toBe(de);
    expect(areaDescription("en", area)).toBe(en);
  });
});

describe("actionLabel", () => {
  it.each([
    ["weekly", "Wochenmenü", "Weekly menu"],
    ["monthly", "Monatsmenü", "Monthly menu"],
    ["update", "Bearbeiten", "Update"],
    ["edit", "Bearbeiten", "Edit"],
    ["archive", "archive", "archive"],
    ["Update", "Update", "Update"],
    ["toString", "toString", "toString"],
  ])("%s reads %j and %j", (action, de, en) => {
    expect(actionLabel("de", action)).toBe(de);
    expect(actionLabel("en", action)).toBe(en);
  });
});

describe("draftStatusLabel", () => {
  it.each<[DraftStatus, string, string]>([
    ["queued", "In Warteschlange", "Queued"],
    ["processing", "In Bearbeitung", "Processing"],
    ["awaiting_content", "Inhalt benötigt", "Content needed"],
    ["ready", "Bereit zur Freigabe", "Ready for approval"],
    ["approved", "Freigegeben", "Approved"],
    ["published", "Veröffentlicht", "Published"],
    ["rejected", "Abgelehnt", "Rejected"],
    ["failed", "Fehlgeschlagen", "Failed"],
  ])("%s reads %j and %j", (status, de, en) => {
    expect(draftStatusLabel("de", status)).toBe(de);
    expect(draftStatusLabel("en", status)).toBe(en);
  });
});

describe("fieldLabel", () => {
  it.each([
    ["Title", "Titel"],
    ["Description", "Beschreibung"],
    ["Items", "Einträge"],
    ["Price", "Preis"],
    ["Name", "Name"],
    ["Date", "Datum"],
    ["Menu Title", "Menütitel"],
    ["Menu Items", "Menüeinträge"],
    ["Opening Hours", "Öffnungszeiten"],
    ["Address", "Adresse"],
    ["Phone", "Telefon"],
    ["Email", "E-Mail"],
    // Exact match only: another case or an unknown field stays as it is.
    ["Menu items", "Menu items"],
    ["title", "title"],
    ["Price Eur", "Price Eur"],
    ["__proto__", "__proto__"],
  ])("%s reads %j in German and unchanged in English", (field, de) => {
    expect(fieldLabel("de", field)).toBe(de);
    expect(fieldLabel("en", field)).toBe(field);
  });
});

describe("subscriptionBadge", () => {
  it.each([
    ["active and publishing", { status: "active", canPublish: true }, "Veröffentlichung aktiv", "Publishing active"],
    [
      "publishing whatever its status",
      { status: "past_due", canPublish: true, readOnly: false },
      "Veröffentlichung aktiv",
      "Publishing active",
    ],
    ["publishing but read-only", { status: "active", canPublish: true, readOnly: true }, "Nur lesen", "Read only"],
    [
      "read-only, past due",
      { status: "past_due", canPublish: false, readOnly: true },
      "Zahlung überfällig · nur lesen",
      "Past due · read only",
    ],
    ["canceled", { status: "canceled", canPublish: false }, "Gekündigt · nur lesen", "Canceled · read only"],
    ["no subscription sent", undefined, "Nur lesen", "Read only"],
  ])("%s", (_name, subscription, de, en) => {
    const project = normalizeProject({ id: 1, projectName: "Bistro", subscription });
    expect(subscriptionBadge("de", project)).toBe(de);
    expect(subscriptionBadge("en", project)).toBe(en);
  });
});

describe("errorMessage", () => {
  const cases: [string, unknown, string, string][] = [
    [
      "401, whatever the body said",
      new ApiError("Token expired", 401, "unauthenticated"),
      "Ihre Sitzung ist abgelaufen. Melden Sie sich erneut an.",
      "Your session has ended. Sign in again to continue.",
    ],
    [
      "402",
      new ApiError("Payment required", 402, "payment_required"),
      "Die Veröffentlichung ist pausiert, weil das Abonnement nicht aktiv ist. Sie können Ihr Projekt weiterhin ansehen.",
      "Publishing is paused because this subscription is not active. You can still review your project.",
    ],
    [
      "403",
      new ApiError("Nope", 403, "forbidden"),
      "Diese Änderung liegt außerhalb Ihres freigegebenen Zugriffs. Es wurde nichts geändert.",
      "This change is outside your approved access. Nothing was changed.",
    ],
    [
      "no answer",
      new ApiError("Network request failed.", 0, "network"),
      "Rirozu ist nicht erreichbar. Prüfen Sie Ihre Verbindung und versuchen Sie es erneut.",
      "Rirozu could not be reached. Check your connection and try again.",
    ],
    [
      "500 with the service's text",
      new ApiError("Draft limit reached", 500, "server"),
      "Draft limit reached",
      "Draft limit reached",
    ],
    [
      "500 with the fallback text",
      new ApiError("Request failed (500).", 500, "server"),
      "Rirozu konnte die Anfrage gerade nicht bearbeiten. Versuchen Sie es in Kürze erneut.",
      "Rirozu could not handle the request just now. Try again shortly.",
    ],
    [
      "413 with the fallback text (a gateway's HTML page)",
      new ApiError("Request failed (413).", 413, "server", "<html><body>413 Request Entity Too Large</body></html>"),
      "Die Datei ist zu groß. Wählen Sie ein kleineres Foto und versuchen Sie es erneut.",
      "The file is too large. Choose a smaller photo and try again.",
    ],
    [
      "a 4xx with the fallback text",
      new ApiError("Request failed (409).", 409, "server", ""),
      "Rirozu hat die Anfrage nicht angenommen. Prüfen Sie Ihre Eingaben und versuchen Sie es erneut.",
      "Rirozu did not accept the request. Check your entries and try again.",
    ],
    [
      "the service's own text that reads like the fallback",
      new ApiError("Request failed (500).", 500, "server", { error: "Request failed (500)." }),
      "Request failed (500).",
      "Request failed (500).",
    ],
    [
      "a time-out",
      new ApiError("Request timed out.", 0, "timeout"),
      "Rirozu hat nicht rechtzeitig geantwortet. Prüfen Sie Ihre Verbindung und versuchen Sie es erneut.",
      "Rirozu did not answer in time. Check your connection and try again.",
    ],
    [
      "server error with an empty message",
      new ApiError("", 422, "server"),
      "Die Anmeldung konnte nicht abgeschlossen werden.",
      "Sign-in could not be completed.",
    ],
    [
      "a plain error",
      new Error("Unexpected end of JSON input"),
      "Rirozu ist nicht erreichbar. Prüfen Sie Ihre Verbindung und versuchen Sie es erneut.",
      "Rirozu could not be reached. Check your connection and try again.",
    ],
    [
      "an ApiError look-alike that is not one",
      { name: "ApiError", code: "forbidden", message: "x" },
      "Rirozu ist nicht erreichbar. Prüfen Sie Ihre Verbindung und versuchen Sie es erneut.",
      "Rirozu could not be reached. Check your connection and try again.",
    ],
    [
      "undefined",
      undefined,
      "Rirozu ist nicht erreichbar. Prüfen Sie Ihre Verbindung und versuchen Sie es erneut.",
      "Rirozu could not be reached. Check your connection and try again.",
    ],
  ];

  it.each(cases)("%s", (_name, error, de, en) => {
    expect(errorMessage("de", error)).toBe(de);
    expect(errorMessage("en", error)).toBe(en);
  });

  // The same mapping for real answers, as the client turns them into errors.
  async function answered(status: number, body: unknown): Promise<unknown> {
    const fetchStub = vi.fn(
      async () => new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } }),
    );
    vi.stubGlobal("fetch", fetchStub);
    try {
      await new ServiceClient("https://service.test").listProjects();
    } catch (error) {
      return error;
    } finally {
      vi.unstubAllGlobals();
    }
    throw new Error("the call did not fail");
  }

  it.each([
    [
      401,
      { error: "Token expired" },
      "Ihre Sitzung ist abgelaufen. Melden Sie sich erneut an.",
      "Your session has ended. Sign in again to continue.",
    ],
    [500, { error: "Draft store offline" }, "Draft store offline", "Draft store offline"],
    [
      500,
      { detail: "x" },
      "Rirozu konnte die Anfrage gerade nicht bearbeiten. Versuchen Sie es in Kürze erneut.",
      "Rirozu could not handle the request just now. Try again shortly.",
    ],
    [
      404,
      {},
      "Rirozu hat die Anfrage nicht angenommen. Prüfen Sie Ihre Eingaben und versuchen Sie es erneut.",
      "Rirozu did not accept the request. Check your entries and try again.",
    ],
  ])("an answer of status %i with %j", async (status, body, de, en) => {
    const error = await answered(status, body);
    expect(errorMessage("de", error)).toBe(de);
    expect(errorMessage("en", error)).toBe(en);
  });
});
