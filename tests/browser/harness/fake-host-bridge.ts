// A stand-in for the host's `hostBridge`, placed into the page before its script runs.
// It answers the four commands the way the host does, records every call, and lets a
// test deliver `url-opened` events.

export interface FakeHostOptions {
  /** What `launch_urls` answers (null: nothing delivered since start). */
  launchUrls?: string[] | null;
  /** When set, `open_external` rejects with this text (the browser cannot be opened). */
  openFailure?: string | null;
  /** `open_external` answers only when the test calls `__fakeHost.releaseOpen()` (a slow browser start). */
  holdOpen?: boolean;
}

export interface BridgeCall {
  command: string;
  args: Record<string, unknown>;
}

/** Runs inside the page; must not refer to anything outside itself. */
export function installFakeHost(options: FakeHostOptions): void {
  type Listener = { event: string; handle: number };
  const callbacks = new Map<number, (emission: unknown) => void>();
  const hostListeners = new Map<number, Listener>();
  const pageRecords = new Set<string>();
  const calls: BridgeCall[] = [];
  const opened: string[] = [];
  let launchUrls: string[] | null = options.launchUrls ?? null;
  let openFailure: string | null = options.openFailure ?? null;
  const heldOpens: (() => void)[] = [];
  let nextHandle = 1;
  let nextListener = 1;
  const inScope = (url: string) => /^(mailto:|tel:|http:\/\/|https:\/\/)/.test(url);
  const copy = <T>(value: T): T => (value === undefined ? value : JSON.parse(JSON.stringify(value)));

  const emit = (event: string, payload: unknown) => {
    for (const [id, listener] of hostListeners) {
      if (listener.event !== event || !pageRecords.has(`${event}\u0000${id}`)) continue;
      callbacks.get(listener.handle)?.({ event, id, payload: copy(payload) });
    }
  };

  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    open_external(args) {
      const url = String(args.url);
      if (typeof args.with === "string" || !inScope(url)) throw `Not allowed to open url ${url}`;
      if (openFailure !== null) throw openFailure;
      opened.push(url);
      if (options.holdOpen) return new Promise((resolve) => heldOpens.push(() => resolve(null)));
      return null;
    },
    launch_urls: () => copy(launchUrls),
    listen(args) {
      const event = String(args.event);
      if (!/^[A-Za-z0-9\-/:_]+$/.test(event))
        throw `only alphanumeric, '-', '/', ':', '_' permitted for event names: ${event}`;
      const id = nextListener++;
      hostListeners.set(id, { event, handle: Number(args.handler) });
      pageRecords.add(`${event}\u0000${id}`);
      return id;
    },
    unlisten(args) {
      hostListeners.delete(Number(args.eventId));
      return null;
    },
  };

  Object.defineProperty(window, "hostBridge", {
    value: Object.freeze({
      call(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
        calls.push({ command, args: copy(args) });
        const run = commands[command];
        // Answer on a later task, as the real transport does.
        return new Promise((resolve, reject) =>
          setTimeout(() => {
            if (!run) return reject(`${command} not allowed`);
            try {
              resolve(run(args));
            } catch (error) {
              reject(error);
            }
          }, 0),
        );
      },
      addCallback(fn: (emission: unknown) => void): number {
        const handle = nextHandle++;
        callbacks.set(handle, fn);
        return handle;
      },
      dropListener(event: string, id: number): void {
        pageRecords.delete(`${event}\u0000${id}`);
      },
    }),
  });

  Object.defineProperty(window, "__fakeHost", {
    value: {
      calls,
      opened,
      deliver(urls: string[]) {
        emit("url-opened", urls);
        launchUrls = urls.slice();
      },
      listenerCount: (event: string) =>
        [...hostListeners].filter(([id, l]) => l.event === event && pageRecords.has(`${event}\u0000${id}`)).length,
      setOpenFailure(text: string | null) {
        openFailure = text;
      },
      releaseOpen() {
        for (const release of heldOpens.splice(0)) release();
      },
    },
  });
}

export interface FakeHostHandle {
  calls: BridgeCall[];
  opened: string[];
  deliver(urls: string[]): void;
  listenerCount(event: string): number;
  setOpenFailure(text: string | null): void;
  releaseOpen(): void;
}

declare global {
  interface Window {
    __fakeHost: FakeHostHandle;
  }
}
