// Hands clicks on external links to the system's browser through `hostBridge`. Registered on the window in
// the bubble phase so that it sees whether the page already prevented the click.
(() => {
  "use strict";
  const bridge = window.hostBridge;
  if (!bridge) return;
  const schemes = new Set(["http:", "https:", "mailto:", "tel:"]);

  window.addEventListener("click", (event) => {
    // A click that a script made (`a.click()`, a dispatched event) is not the user's: it opens no browser.
    if (!event.isTrusted || event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
    if (!anchor || !anchor.hasAttribute("href")) return;
    const address = anchor.href;
    if (!address) return;
    if (anchor.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(address);
    } catch {
      return;
    }
    if (!schemes.has(url.protocol)) return;
    event.preventDefault();
    bridge.call("@OPEN_EXTERNAL_COMMAND@", { url: address }).catch(() => {});
  });
})();
