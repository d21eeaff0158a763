// Starting a sign-in and listening for its callbacks through the host.
import { describe, expect, it, vi } from "vitest";
import { ApiError } from "./api-error";
import { SERVICE_ORIGIN } from "./config";
import { DesktopAuthError } from "./sign-in";
import { begin, callback, client, host, ok, outcome, signIn, useSignInFixture } from "./sign-in.fixture";

const { listenForSignIn, startSignIn } = signIn;

useSignInFixture();

describe("startSignIn", () => {
  it("rejects with the host's error when the browser cannot be opened, and the new pair stays pending", async () => {
    host.openFailure = "Not allowed to open url x";
    await expect(startSignIn("de")).rejects.toBe("Not allowed to open url x");
    const state = new URL(host.openedUrls()[0]!).searchParams.get("state");
    expect(await outcome(callback(`code=c0&state=${state}`))).toEqual(ok("c0"));
  });

  it("outside the host navigates the page, and checks for the host anew at each call", async () => {
    const assign = vi.fn();
    vi.stubGlobal("location", { assign });
    delete globalThis.hostBridge;
    await startSignIn();
    expect(assign).toHaveBeenCalledTimes(1);
    expect(String(assign.mock.calls[0]![0])).toMatch(
      new RegExp(`^${SERVICE_ORIGIN.replace(/\./g, "\\.")}/de/login\\?desktop=1&`),
    );

    globalThis.hostBridge = host;
    await startSignIn();
    expect(assign).toHaveBeenCalledTimes(1);
    expect(host.openedUrls()).toHaveLength(1);
  });
});

describe("listenForSignIn", () => {
  function listen() {
    const events: unknown[] = [];
    const done = listenForSignIn(
      (result) => events.push(result),
      (error) => events.push(error instanceof DesktopAuthError ? error.code : error),
    );
    return { events, done };
  }
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  it("outside the host handles nothing and its unsubscribe does nothing", async () => {
    delete globalThis.hostBridge;
    const { events, done } = listen();
    const unsubscribe = await done;
    await expect(unsubscribe()).resolves.toBeUndefined();
    globalThis.hostBridge = host;
    host.emit("url-opened", [callback("error=x")]);
    await settle();
    expect(events).toEqual([]);
    expect(host.calls).toEqual([]);
  });

  it("subscribes with target Any, then reads the launch URLs once", async () => {
    const { state } = await begin();
    host.launchUrls = [callback(`code=c0&state=${state}`)];
    const { events, done } = listen();
    await done;
    await settle();
    expect(events).toEqual([ok("c0")]);
    const commands = host.calls.map((c) => c.command);
    expect(commands).toEqual(["open_external", "listen", "launch_urls"]);
    expect(host.calls[1]!.args).toEqual({ event: "url-opened", target: { kind: "Any" }, handler: expect.any(Number) });
  });

  it.each([
    ["before the host reads the store (it arrives both ways)", false],
    ["after the host has read the store (only the event carries it)", true],
  ])("handles a URL delivered while the store is read, %s, exactly once", async (_, afterRead) => {
    const { state } = await begin();
    const url = callback(`code=c0&state=${state}`);
    host.deliveryDuringRead = { urls: [url], afterRead };
    const { events, done } = listen();
    await done;
    await settle();
    expect(events).toEqual([ok("c0")]);
    expect(client.exchangeAuthCode).toHaveBeenCalledTimes(1);
    // Later deliveries are judged as before: the same callback again is refused.
    host.emit("url-opened", [url]);
    await settle();
    expect(events).toEqual([ok("c0"), "invalid_response"]);
  });

  it("with no launch URLs (null) handles nothing until an event arrives", async () => {
    const { events, done } = listen();
    await done;
    const { state } = await begin();
    host.emit("url-opened", [callback(`code=c0&state=${state}`)]);
    await settle();
    expect(events).toEqual([ok("c0")]);
  });

  it("reports the second of one list's twin callbacks first, then the first one's success", async () => {
    const { events, done } = listen();
    await done;
    const { state } = await begin();
    const url = callback(`code=c0&state=${state}`);
    host.emit("url-opened", [url, url]);
    await settle();
    expect(events).toEqual(["invalid_response", ok("c0")]);
  });

  it("completes on the first of two deliveries and rejects the second", async () => {
    const { events, done } = listen();
    await done;
    const { state } = await begin();
    const url = callback(`code=c0&state=${state}`);
    host.emit("url-opened", [url]);
    await settle();
    host.emit("url-opened", [url]);
    await settle();
    expect(events).toEqual([ok("c0"), "invalid_response"]);
  });

  it("handles each URL of a list on its own and ignores foreign URLs", async () => {
    const { events, done } = listen();
    await done;
    const { state } = await begin();
    host.emit("url-opened", [
      "no url",
      "rirozu://auth/other",
      "https://example.com/",
      callback(`code=c0&state=${state}`),
    ]);
    await settle();
    expect(events).toHaveLength(2);
    expect(events[0]).toBeInstanceOf(TypeError);
    expect(events[1]).toEqual(ok("c0"));
  });

  it("passes an exchange failure to onFailure unchanged", async () => {
    const failure = new ApiError("Network request failed.", 0, "network");
    client.exchangeAuthCode.mockRejectedValueOnce(failure);
    const { events, done } = listen();
    await done;
    const { state } = await begin();
    host.emit("url-opened", [callback(`code=c0&state=${state}`)]);
    await settle();
    expect(events).toEqual([failure]);
    expect(events[0]).toBe(failure);
  });

  it("stops delivery on unsubscribe: dropListener first, then unlisten with the same id", async () => {
    const { events, done } = listen();
    const unsubscribe = await done;
    await unsubscribe();
    const unlisten = host.calls.at(-1)!;
    expect(unlisten.command).toBe("unlisten");
    expect(unlisten.args).toEqual({ event: "url-opened", eventId: expect.any(Number) });
    expect(host.dropped).toEqual([{ event: "url-opened", listenerId: unlisten.args!.eventId }]);
    host.emit("url-opened", [callback("error=x")]);
    await settle();
    expect(events).toEqual([]);
  });

  it("rejects and leaves no subscription when the launch URLs cannot be read", async () => {
    host.launchFailure = "refused";
    const events: unknown[] = [];
    await expect(
      listenForSignIn(
        (result) => events.push(result),
        (error) => events.push(error),
      ),
    ).rejects.toBe("refused");
    expect(host.calls.map((c) => c.command)).toEqual(["listen", "launch_urls", "unlisten"]);
    host.emit("url-opened", [callback("error=x")]);
    await settle();
    expect(events).toEqual([]);
  });
});
