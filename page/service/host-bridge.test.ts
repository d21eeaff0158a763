import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeHostBridge } from "../../tests/doubles/fake-host-bridge";
import { getLaunchUrls, isInsideHost, onUrlsOpened, openExternal, subscribeHostEvent } from "./host-bridge";

afterEach(() => {
  delete globalThis.hostBridge;
});

describe("isInsideHost", () => {
  it.each([
    ["no bridge", undefined, false],
    ["null", null, false],
    ["a text", "hostBridge", false],
    ["the bridge object", new FakeHostBridge(), true],
  ])("with %s is %s, looked up at each call", (_name, value, expected) => {
    expect(isInsideHost()).toBe(false);
    (globalThis as Record<string, unknown>).hostBridge = value;
    expect(isInsideHost()).toBe(expected);
    delete globalThis.hostBridge;
    expect(isInsideHost()).toBe(false);
  });
});

describe("commands", () => {
  it("openExternal sends only the URL and passes the host's refusal on", async () => {
    const host = new FakeHostBridge();
    globalThis.hostBridge = host;
    await expect(openExternal("https://rirozu.com/de/login")).resolves.toBeUndefined();
    expect(host.calls).toEqual([{ command: "open_external", args: { url: "https://rirozu.com/de/login" } }]);

    host.openFailure = "Not allowed to open url ftp://x";
    await expect(openExternal("ftp://x")).rejects.toBe("Not allowed to open url ftp://x");
  });

  it("openExternal outside the host rejects without throwing synchronously", async () => {
    const pending = openExternal("https://rirozu.com/");
    await expect(pending).rejects.toThrow(Error);
  });

  it.each([
    ["null", null, null],
    ["a list", ["rirozu://auth/callback?code=a", "rirozu://x"], ["rirozu://auth/callback?code=a", "rirozu://x"]],
    ["an empty list", [], []],
  ])("getLaunchUrls answers %s as the host gave it", async (_name, stored, expected) => {
    const host = new FakeHostBridge();
    host.launchUrls = stored;
    globalThis.hostBridge = host;
    expect(await getLaunchUrls()).toEqual(expected);
    expect(host.calls).toEqual([{ command: "launch_urls", args: {} }]);
  });
});

describe("subscribeHostEvent", () => {
  /** A bridge that logs every operation, in one list, with its arguments. */
  function recordingBridge(unlistenAnswer: Promise<unknown> = Promise.resolve(null)) {
    const log: unknown[][] = [];
    const callbacks: ((e: unknown) => void)[] = [];
    const bridge = {
      addCallback: vi.fn((fn: (e: unknown) => void) => {
        callbacks.push(fn);
        log.push(["addCallback"]);
        return 7;
      }),
      dropListener: vi.fn((event: string, id: number) => {
        log.push(["dropListener", event, id]);
      }),
      call: vi.fn(async (command: string, args?: Record<string, unknown>) => {
        log.push([command, args]);
        if (command === "listen") return 42;
        return command === "unlisten" ? unlistenAnswer : null;
      }),
    };
    globalThis.hostBridge = bridge;
    return { log, callbacks, bridge };
  }

  it("registers the callback, then listens with target Any; unsubscribing drops, then unlistens", async () => {
    const { log } = recordingBridge();
    const unsubscribe = await subscribeHostEvent("url-opened", () => {});
    expect(log).toEqual([["addCallback"], ["listen", { event: "url-opened", target: { kind: "Any" }, handler: 7 }]]);
    await unsubscribe();
    expect(log.slice(2)).toEqual([
      ["dropListener", "url-opened", 42],
      ["unlisten", { event: "url-opened", eventId: 42 }],
    ]);
  });

  it("rejects when the host refuses to listen", async () => {
    const { bridge } = recordingBridge();
    bridge.call.mockRejectedValueOnce("only alphanumeric, '-', '/', ':', '_' permitted for event names: a b");
    await expect(subscribeHostEvent("a b", () => {})).rejects.toMatch(/permitted for event names/);
  });

  it("hears nothing once dropped, even before the host's unlisten has answered", async () => {
    const host = new FakeHostBridge();
    globalThis.hostBridge = host;
    const heard: string[][] = [];
    const unsubscribe = await onUrlsOpened((urls) => heard.push(urls));
    host.emit("url-opened", ["rirozu://a"]);
    let answer!: (v: unknown) => void;
    const call = host.call.bind(host);
    host.call = (command, args) => (command === "unlisten" ? new Promise((r) => (answer = r)) : call(command, args));
    const done = unsubscribe();
    host.emit("url-opened", ["rirozu://b"]);
    answer(null);
    await done;
    expect(heard).toEqual([["rirozu://a"]]);
  });

  it("onUrlsOpened hands the handler the payload list", async () => {
    const { callbacks } = recordingBridge();
    const heard: unknown[] = [];
    await onUrlsOpened((urls) => heard.push(urls));
    callbacks[0]!({ event: "url-opened", id: 42, payload: ["rirozu://auth/callback?code=x"] });
    expect(heard).toEqual([["rirozu://auth/callback?code=x"]]);
  });
});
