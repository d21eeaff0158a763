import type { HostBridge, HostEvent } from "../../page/service/host-bridge";

interface Listener {
  event: string;
  handle: number;
}

/**
 * Test double of the desktop host's bridge with the host's semantics: numbered callback
 * handles, listener ids, a page-side record that `dropListener` removes at once, and a
 * log of every command in the order it was sent. Answers and refusal texts are the host's; the
 * bridge contract test (tests/browser/bridge-contract.test.ts) holds them to the real bridge scripts.
 */
export class FakeHostBridge implements HostBridge {
  readonly calls: { command: string; args: Record<string, unknown> | undefined }[] = [];
  readonly dropped: { event: string; listenerId: number }[] = [];
  launchUrls: string[] | null = null;
  /** When set, `open_external` rejects with this text, as the host does for a refusal. */
  openFailure: string | null = null;
  /** When set, `launch_urls` rejects with this text. */
  launchFailure: string | null = null;
  /**
   * A delivery of these URLs that races the next `launch_urls`: the host emits it and then stores
   * it, just before it reads the store for the answer, or just after.
   */
  deliveryDuringRead: { urls: string[]; afterRead: boolean } | null = null;
  /** What `notify` answers: false when the window is the active one and nothing is shown. */
  notifyShown = true;

  private readonly callbacks = new Map<number, (event: HostEvent) => void>();
  private readonly pageListeners = new Map<number, Listener>();
  private nextHandle = 1;
  private nextListenerId = 100;

  async call(command: string, args?: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ command, args });
    switch (command) {
      case "open_external": {
        const url = String(args?.url);
        if (typeof args?.with === "string" || !/^(mailto:|tel:|http:\/\/|https:\/\/)/.test(url))
          throw `Not allowed to open url ${url}`;
        if (this.openFailure !== null) throw this.openFailure;
        return null;
      }
      case "launch_urls": {
        const delivery = this.deliveryDuringRead;
        this.deliveryDuringRead = null;
        const deliver = () => {
          this.emit("url-opened", delivery!.urls);
          this.launchUrls = [...delivery!.urls];
        };
        if (delivery && !delivery.afterRead) deliver();
        if (this.launchFailure !== null) throw this.launchFailure;
        const answer = this.launchUrls === null ? null : [...this.launchUrls];
        if (delivery?.afterRead) deliver();
        return answer;
      }
      case "listen": {
        const event = String(args?.event);
        if (!/^[A-Za-z0-9\-/:_]*$/.test(event))
          throw `only alphanumeric, '-', '/', ':', '_' permitted for event names: ${event}`;
        const id = this.nextListenerId++;
        this.pageListeners.set(id, { event, handle: Number(args?.handler) });
        return id;
      }
      case "unlisten":
        return null;
      case "notify":
        return this.notifyShown;
      default:
        throw `command ${JSON.stringify(command)} is not allowed by the host bridge`;
    }
  }

  addCallback(fn: (event: HostEvent) => void): number {
    const handle = this.nextHandle++;
    this.callbacks.set(handle, fn);
    return handle;
  }

  dropListener(event: string, listenerId: number): void {
    this.dropped.push({ event, listenerId });
    this.pageListeners.delete(listenerId);
  }

  /** Emits an event to every live page listener of that name, as the host's delivery does. */
  emit(event: string, payload: unknown): void {
    for (const [id, listener] of this.pageListeners) {
      if (listener.event === event) this.callbacks.get(listener.handle)?.({ event, id, payload });
    }
  }

  /** URLs passed to `open_external`, in order. */
  openedUrls(): string[] {
    return this.calls.filter((c) => c.command === "open_external").map((c) => String(c.args?.url));
  }
}
