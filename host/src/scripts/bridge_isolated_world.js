// Runs in the bridge's isolated script world of the top frame. Only this world can reach the host's
// message handler; it relays requests of the page's own document and nothing else.
(() => {
  "use strict";
  const ASSET_ORIGIN = "@ASSET_ORIGIN@";
  if (window !== window.top || location.origin !== ASSET_ORIGIN) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers["@HANDLER_NAME@"];
  if (!handler) return;
  const doc = document;

  const respond = (id, envelope) => {
    doc.dispatchEvent(new CustomEvent("@RESPONSE_EVENT@", { detail: JSON.stringify([id, envelope]) }));
  };

  doc.addEventListener("@REQUEST_EVENT@", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    let id;
    try {
      id = JSON.parse(detail).id;
    } catch {
      return;
    }
    if (typeof id !== "number") return;
    handler.postMessage(detail).then(
      (envelope) =>
        respond(
          id,
          typeof envelope === "string" ? envelope : JSON.stringify({ ok: false, error: "malformed host answer" }),
        ),
      (error) =>
        respond(id, JSON.stringify({ ok: false, error: String(error && error.message ? error.message : error) })),
    );
  });

  // The host calls this to deliver an emission to the page's listeners.
  window["@EMIT_FUNCTION@"] = (message) => {
    if (location.origin !== ASSET_ORIGIN) return false;
    doc.dispatchEvent(new CustomEvent("@EMIT_EVENT@", { detail: String(message) }));
    return true;
  };
})();
