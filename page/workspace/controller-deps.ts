import type { Locale } from "../locale";
import { ServiceClient, type SignInResult } from "../service/client";
import { SERVICE_ORIGIN } from "../service/config";
import { isInsideHost, notify, onNotificationActivated, openExternal, type Unsubscribe } from "../service/host-bridge";
import { BrowserSignIn } from "../service/sign-in";
import type { PollTimers, WakeEvents } from "./draft-polling";

export type WorkspaceClient = Pick<
  ServiceClient,
  | "listProjects"
  | "getProject"
  | "prepareRestaurantMenu"
  | "createDraft"
  | "getDraft"
  | "publishDraft"
  | "connectMailerLite"
>;

export interface LocaleStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** Everything the controller reaches outside itself; the real ones by default, fakes in tests. */
export interface ControllerDeps {
  client: WorkspaceClient;
  startSignIn: (locale: Locale) => Promise<void>;
  listenForSignIn: (
    onSuccess: (result: SignInResult) => void,
    onFailure: (error: unknown) => void,
  ) => Promise<Unsubscribe>;
  clearSession: () => void;
  isSignInPending: () => boolean;
  isInsideHost: () => boolean;
  openExternal: (url: string) => Promise<void>;
  /** Asks the host for a desktop notification; answers whether one was shown. */
  notify: typeof notify;
  /** Reports the project of each desktop notification the user clicks. */
  onNotificationActivated: typeof onNotificationActivated;
  openWindow: (url: string, target: string, features: string) => void;
  storage: () => LocaleStorage | null;
  timers: PollTimers;
  /** The window's focus and online events, which wake a backed-off poll. */
  wakeEvents: WakeEvents;
  rootElement: () => { setAttribute(name: string, value: string): void } | null;
  serviceOrigin: string;
}

function defaultStorage(): LocaleStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    // Storage can be switched off; the language then simply is not kept.
    return null;
  }
}

/**
 * The real outside world of one controller: its own client on the build's service origin, and the
 * browser sign-in that holds the pending sign-in and sets that client's token.
 */
export function defaultDeps(): ControllerDeps {
  const client = new ServiceClient();
  const signIn = new BrowserSignIn(client);
  return {
    client,
    startSignIn: signIn.startSignIn,
    listenForSignIn: signIn.listenForSignIn,
    clearSession: signIn.clearSession,
    isSignInPending: signIn.isSignInPending,
    ...outsideWorld,
  };
}

const outsideWorld = {
  isInsideHost,
  openExternal,
  notify,
  onNotificationActivated,
  openWindow: (url, target, features) => {
    globalThis.open?.(url, target, features);
  },
  storage: defaultStorage,
  // Looked up at each call so that replaced timer functions (fake timers) are honoured.
  timers: {
    setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
    clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
    now: () => Date.now(),
  },
  wakeEvents: {
    add: (type, listener) => globalThis.addEventListener?.(type, listener),
    remove: (type, listener) => globalThis.removeEventListener?.(type, listener),
  },
  rootElement: () => globalThis.document?.documentElement ?? null,
  serviceOrigin: SERVICE_ORIGIN,
} satisfies Partial<ControllerDeps>;
