/**
 * Every name the page and the host share over the bridge, once for the page. The host's copy is
 * host/src/core/bridge/bridge_names.h; the bridge contract test fails when the two differ.
 */
export const BridgeCommand = {
  openExternal: "open_external",
  launchUrls: "launch_urls",
  listen: "listen",
  unlisten: "unlisten",
  notify: "notify",
  /** Sent by the host's own script whenever the page's document changes its language. */
  pageLanguage: "page_language",
} as const;

/** The events the host emits to the page's listeners. */
export const HostEventName = {
  urlOpened: "url-opened",
  notificationActivated: "notification-activated",
} as const;
