// Runs in the bridge's isolated script world of the top frame and tells the host the language of the page's own
// document (the `lang` attribute of its root element) at start and after every change, so that the window's own
// texts follow it, as an ordinary bridge message.
(() => {
  "use strict";
  if (window !== window.top || location.origin !== "@ASSET_ORIGIN@") return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers["@HANDLER_NAME@"];
  if (!handler) return;
  let told = null;
  const tell = () => {
    const language = document.documentElement.getAttribute("lang");
    if (language === null || language === told) return;
    told = language;
    handler.postMessage(JSON.stringify({ cmd: "@PAGE_LANGUAGE_COMMAND@", args: { language } })).catch(() => {});
  };
  // The document's own lang attribute is only a default: the page sets its language as its script runs, before
  // DOMContentLoaded. So the value is told from then on, and every change the page makes.
  let watching = false;
  const watch = () => {
    if (watching) return;
    watching = true;
    new MutationObserver(tell).observe(document.documentElement, { attributes: true, attributeFilter: ["lang"] });
  };
  if (document.documentElement) watch();
  document.addEventListener(
    "DOMContentLoaded",
    () => {
      watch();
      tell();
    },
    { once: true },
  );
})();
