// One table of bridge behaviour, run against the page tests' double (FakeHostBridge) and against the host's
// real bridge scripts in Chromium over the host double, so that the double cannot drift from the real thing.
import { readFileSync } from "node:fs";
import { chromium, type Browser, type Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BridgeCommand, HostEventName } from "../../page/service/bridge-names";
import type { HostBridge } from "../../page/service/host-bridge";
import { FakeHostBridge } from "../doubles/fake-host-bridge";
import { realBridgeInitScripts } from "./harness/real-host-bridge";

type Step =
  | { call: string; args?: Record<string, unknown>; as?: string }
  | { deliver: string[] }
  | { drop: string; listener: string };

interface HostControl {
  deliver(urls: string[]): void;
}

/**
 * Runs the steps against a bridge and returns what the page saw: each call's answer or refusal, and every
 * callback invocation. "$callback" in a call's arguments becomes a fresh callback handle, "$name" the listener
 * id the call named `name` got; listener ids are reported by the name (`as`) of the call that returned them. Self-contained: it also runs inside the page.
 */
async function runSteps(
  steps: Step[],
  bridge: HostBridge = (window as any).hostBridge,
  host: HostControl = (window as any).__fakeHost,
): Promise<unknown[]> {
  const seen: unknown[] = [];
  const listeners = new Map<string, unknown>();
  const nameOf = (id: unknown) => [...listeners].find(([, value]) => value === id)?.[0] ?? `unknown id ${id}`;
  const settle = () => new Promise((done) => setTimeout(done, 20));
  for (const step of steps) {
    if ("call" in step) {
      const args: Record<string, unknown> = { ...step.args };
      for (const key of Object.keys(args)) {
        const value = args[key];
        if (typeof value === "string" && listeners.has(value.slice(1))) args[key] = listeners.get(value.slice(1));
        if (value !== "$callback") continue;
        args[key] = bridge.addCallback((emission: any) =>
          seen.push({ callback: nameOf(emission.id), event: emission.event, payload: emission.payload }),
        );
      }
      try {
        const answer = await bridge.call(step.call, args);
        if (step.as) {
          const fresh = Number.isSafeInteger(answer) && ![...listeners.values()].includes(answer);
          listeners.set(step.as, answer);
          seen.push({ [step.call]: fresh ? `listener ${step.as}` : answer });
        } else {
          seen.push({ [step.call]: answer });
        }
      } catch (error) {
        seen.push({ [step.call]: { refused: error } });
      }
    } else if ("deliver" in step) {
      host.deliver(step.deliver);
      await settle();
    } else {
      bridge.dropListener(step.drop, listeners.get(step.listener) as number);
    }
  }
  return seen;
}

const listenUrls = (as: string) => ({
  call: "listen",
  args: { event: "url-opened", target: { kind: "Any" }, handler: "$callback" },
  as,
});

const CASES: { name: string; launchUrls?: string[]; steps: Step[]; expected: unknown[] }[] = [
  {
    name: "open_external opens URLs in scope and refuses others or a named application",
    steps: [
      { call: "open_external", args: { url: "https://example.com/a?b=c" } },
      { call: "open_external", args: { url: "mailto:team@example.com" } },
      { call: "open_external", args: { url: "file:///etc/passwd" } },
      { call: "open_external", args: { url: "https://example.com/", with: "firefox" } },
    ],
    expected: [
      { open_external: null },
      { open_external: null },
      { open_external: { refused: "Not allowed to open url file:///etc/passwd" } },
      { open_external: { refused: "Not allowed to open url https://example.com/" } },
    ],
  },
  {
    name: "launch_urls answers null before a delivery and the list afterwards",
    steps: [{ call: "launch_urls" }, { deliver: ["rirozu://callback?code=1"] }, { call: "launch_urls" }],
    expected: [{ launch_urls: null }, { launch_urls: ["rirozu://callback?code=1"] }],
  },
  {
    name: "launch_urls answers the URLs delivered at start",
    launchUrls: ["rirozu://start"],
    steps: [{ call: "launch_urls" }],
    expected: [{ launch_urls: ["rirozu://start"] }],
  },
  {
    name: "listen hands out distinct ids; each callback gets the emissions of its listener until dropped",
    steps: [
      listenUrls("first"),
      listenUrls("second"),
      { deliver: ["rirozu://one"] },
      // The page drops its record at once; the host still names the listener until `unlisten` arrives.
      { drop: "url-opened", listener: "first" },
      { deliver: ["rirozu://two"] },
      { call: "unlisten", args: { event: "url-opened", eventId: "$first" } },
      { deliver: ["rirozu://three"] },
    ],
    expected: [
      { listen: "listener first" },
      { listen: "listener second" },
      { callback: "first", event: "url-opened", payload: ["rirozu://one"] },
      { callback: "second", event: "url-opened", payload: ["rirozu://one"] },
      { callback: "second", event: "url-opened", payload: ["rirozu://two"] },
      { unlisten: null },
      { callback: "second", event: "url-opened", payload: ["rirozu://three"] },
    ],
  },
  {
    name: "listen refuses an event name outside the allowed characters",
    steps: [{ call: "listen", args: { event: "url opened!", target: { kind: "Any" }, handler: "$callback" } }],
    expected: [{ listen: { refused: "only alphanumeric, '-', '/', ':', '_' permitted for event names: url opened!" } }],
  },
  {
    name: "notify answers whether the notification was shown",
    steps: [{ call: "notify", args: { title: "New reply", body: "Homepage draft", project: "42" } }],
    expected: [{ notify: true }],
  },
  {
    name: "an unknown command is refused",
    steps: [{ call: "read_file", args: { path: "/etc/passwd" } }],
    expected: [{ read_file: { refused: 'command "read_file" is not allowed by the host bridge' } }],
  },
];

const PAGE_ORIGIN = "http://rirozu-bridge.test";

describe("bridge names", () => {
  // The host's header, read as text: each `kCommand…` and `kHostEvent…` constant with its value.
  const header = readFileSync(new URL("../../host/src/core/bridge/bridge_names.h", import.meta.url), "utf8");
  const hostNames = (prefix: string) =>
    [...header.matchAll(new RegExp(`\\b${prefix}\\w+\\s*=\\s*"([^"]*)"`, "g"))].map(([, value]) => value).sort();

  it.each([
    { kind: "commands", prefix: "kCommand", page: BridgeCommand },
    { kind: "events", prefix: "kHostEvent", page: HostEventName },
  ])("the host and the page name the same $kind", ({ prefix, page }) => {
    const names = hostNames(prefix);
    expect(names.length).toBeGreaterThan(0);
    expect(names).toEqual(Object.values(page).sort());
  });
});

describe("host bridge contract", () => {
  let browser: Browser;
  beforeAll(async () => {
    browser = await chromium.launch({
      executablePath: "/usr/bin/chromium",
      headless: true,
      args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
    });
  });
  afterAll(async () => {
    await browser?.close();
  });

  async function realPage(launchUrls: string[] | undefined): Promise<Page> {
    const context = await browser.newContext();
    for (const script of realBridgeInitScripts(PAGE_ORIGIN, { launchUrls: launchUrls ?? null }))
      await context.addInitScript(script);
    await context.route(`${PAGE_ORIGIN}/**`, (route) =>
      route.fulfill({ contentType: "text/html", body: "<!doctype html><title>bridge</title>" }),
    );
    const page = await context.newPage();
    await page.goto(`${PAGE_ORIGIN}/`);
    return page;
  }

  it.each(CASES)("$name", async ({ launchUrls, steps, expected }) => {
    const fake = new FakeHostBridge();
    fake.launchUrls = launchUrls ?? null;
    const deliver = (urls: string[]) => {
      fake.emit("url-opened", urls);
      fake.launchUrls = [...urls];
    };
    const fromDouble = await runSteps(steps, fake, { deliver });

    const page = await realPage(launchUrls);
    try {
      const fromScript = await page.evaluate(runSteps, steps);
      expect({ double: fromDouble, script: fromScript }).toEqual({ double: expected, script: expected });
    } finally {
      await page.context().close();
    }
  });
});
