import { BridgeCommand, HostEventName } from "./bridge-names";

/** One emission of a host event as the page's callback receives it. */
export interface HostEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

/** The object the desktop host places on the page's global scope before the page's script runs. */
export interface HostBridge {
  call(command: string, args?: Record<string, unknown>): Promise<unknown>;
  addCallback(fn: (event: HostEvent) => void): number;
  dropListener(event: string, listenerId: number): void;
}

export type Unsubscribe = () => Promise<void>;

declare global {
  var hostBridge: HostBridge | undefined;
}

/** Looked up anew at every use: the page must never cache whether it runs inside the host. */
export function isInsideHost(): boolean {
  const bridge = globalThis.hostBridge;
  return typeof bridge === "object" && bridge !== null;
}

function bridge(): HostBridge {
  if (!isInsideHost()) throw new Error("The desktop host bridge is not available.");
  return globalThis.hostBridge as HostBridge;
}

/** Asks the host to open `url` with the system's default handler; no application is ever named. */
export async function openExternal(url: string): Promise<void> {
  await bridge().call(BridgeCommand.openExternal, { url });
}

/** The URLs of the host's most recent delivery, or null when none has arrived since start. */
export async function getLaunchUrls(): Promise<string[] | null> {
  const urls = await bridge().call(BridgeCommand.launchUrls, {});
  return Array.isArray(urls) ? urls.filter((url): url is string => typeof url === "string") : null;
}

export async function subscribeHostEvent<T = unknown>(
  eventName: string,
  handler: (event: HostEvent<T>) => void,
): Promise<Unsubscribe> {
  const host = bridge();
  const handle = host.addCallback(handler as (event: HostEvent) => void);
  const listenerId = await host.call(BridgeCommand.listen, {
    event: eventName,
    target: { kind: "Any" },
    handler: handle,
  });
  if (typeof listenerId !== "number") throw new Error("The desktop host returned no listener id.");
  return async () => {
    // Dropping the page-side record first silences emissions that race the host's unlisten.
    host.dropListener(eventName, listenerId);
    await host.call(BridgeCommand.unlisten, { event: eventName, eventId: listenerId });
  };
}

/** Subscribes to the URLs of the application's scheme that the operating system hands over later. */
export function onUrlsOpened(handler: (urls: string[]) => void): Promise<Unsubscribe> {
  return subscribeHostEvent<unknown>(HostEventName.urlOpened, ({ payload }) => {
    if (Array.isArray(payload)) handler(payload.filter((url): url is string => typeof url === "string"));
  });
}

/** What the page asks the host to show as a desktop notification: a title and a body, about one project. */
export interface NotificationRequest {
  title: string;
  body: string;
  project: string;
}

/** Asks the host for a desktop notification; it answers whether one was shown (none while its window is active). */
export async function notify(request: NotificationRequest): Promise<boolean> {
  return (await bridge().call(BridgeCommand.notify, { ...request })) === true;
}

/** Subscribes to clicks on the host's notifications; the handler gets the project's id. */
export function onNotificationActivated(handler: (project: string) => void): Promise<Unsubscribe> {
  return subscribeHostEvent<unknown>(HostEventName.notificationActivated, ({ payload }) => {
    if (Array.isArray(payload) && typeof payload[0] === "string") handler(payload[0]);
  });
}
