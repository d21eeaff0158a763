// The host's own bridge scripts in Chromium: host_bridge.js and bridge_isolated_world.js, filled the way the
// host fills them, over a double of the host's end of the script message handler.
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const read = (path: string) => readFileSync(join(ROOT, path), "utf8");

/** Replaces every "@NAME@" whose NAME is listed; other text, stray "@" included, is kept as it is. */
export function fillScriptTemplate(source: string, values: Record<string, string>): string {
  let out = "";
  let pos = 0;
  while (pos < source.length) {
    const open = source.indexOf("@", pos);
    if (open < 0) break;
    const close = source.indexOf("@", open + 1);
    if (close < 0) break;
    const name = source.slice(open + 1, close);
    if (Object.hasOwn(values, name)) {
      out += source.slice(pos, open) + values[name];
      pos = close + 1;
    } else {
      // Not a placeholder: keep the "@" and look again from the next character.
      out += source.slice(pos, open + 1);
      pos = open + 1;
    }
  }
  return out + source.slice(pos);
}

/**
 * The placeholder values the host fills in, read from its sources: the pairs of `bridgeScript` with the
 * constants of bridge_names.h, and `pageOrigin` for the page's origin.
 */
export function hostBridgeValues(pageOrigin: string): Record<string, string> {
  const constants = new Map<string, string>();
  for (const [, name, value] of read("host/src/core/bridge/bridge_names.h").matchAll(/\b(k\w+)\s*=\s*"([^"]*)"/g))
    constants.set(name, value);
  const values: Record<string, string> = {};
  for (const [, placeholder, source] of read("host/src/gtk/page/bridge/bridge_injection.cpp").matchAll(
    /\{"(\w+)",\s*(\w+)\}/g,
  )) {
    const value = source === "pageOrigin" ? pageOrigin : constants.get(source);
    if (value === undefined) throw new Error(`bridge placeholder ${placeholder} takes unknown ${source}`);
    values[placeholder] = value;
  }
  for (const needed of ["ASSET_ORIGIN", "HANDLER_NAME", "EMIT_FUNCTION", "REQUEST_EVENT", "RESPONSE_EVENT"])
    if (!(needed in values)) throw new Error(`the host's bridge filling no longer names ${needed}`);
  return values;
}

export interface HostDoubleOptions {
  handlerName: string;
  emitFunction: string;
  /** What `launch_urls` answers (null: nothing delivered since start). */
  launchUrls?: string[] | null;
  /** When set, `open_external` of an allowed URL fails with this text (the browser cannot be started). */
  openFailure?: string | null;
  /** `open_external` answers only when the test calls `releaseOpen()` (a slow browser start). */
  holdOpen?: boolean;
  /** What `notify` answers: false when the window is the active one and nothing is shown. */
  notifyShown?: boolean;
}

/**
 * The host's end of the bridge, run inside the page before its scripts: the script message handler the
 * isolated world posts to, answering with the host's envelopes and rejection texts, and the emit function's
 * caller. Must not refer to anything outside itself.
 */
export function installHostDouble(options: HostDoubleOptions): void {
  type Args = Record<string, unknown>;
  const calls: { command: string; args: Args }[] = [];
  const opened: string[] = [];
  const notifications: Args[] = [];
  const registry = new Map<number, string>();
  const heldOpens: (() => void)[] = [];
  let launchUrls: string[] | null = options.launchUrls ?? null;
  let openFailure: string | null = options.openFailure ?? null;
  let nextListener = 1;
  const scope = [/^mailto:/, /^tel:/, /^http:\/\//, /^https:\/\//];
  const isText = (v: unknown): v is string => typeof v === "string";
  const isId = (v: unknown) => typeof v === "number" && Number.isSafeInteger(v) && v >= 0;
  const quoted = (name: string) => JSON.stringify(name.length > 64 ? `${name.slice(0, 64)}…` : name);
  const invalid = (command: string, argument: string, expected: string) =>
    `invalid argument \`${argument}\` of command ${command}: expected ${expected}`;
  class Refusal {
    constructor(readonly text: string) {}
  }
  const refuse = (text: string): never => {
    throw new Refusal(text);
  };

  const commands: Record<string, (args: Args) => unknown> = {
    open_external(args) {
      if (!("url" in args)) refuse("missing argument `url` of command open_external");
      if (!isText(args.url)) refuse(invalid("open_external", "url", "a text"));
      if (args.with !== undefined && args.with !== null && !isText(args.with))
        refuse(invalid("open_external", "with", "a text or null"));
      const url = args.url as string;
      if (isText(args.with) || url.includes("\0") || !scope.some((pattern) => pattern.test(url)))
        refuse(`Not allowed to open url ${url}`);
      if (openFailure !== null) refuse(openFailure);
      opened.push(url);
      if (options.holdOpen) return new Promise((done) => heldOpens.push(() => done(null)));
      return null;
    },
    launch_urls: () => launchUrls,
    listen(args) {
      if (!isText(args.event)) refuse(invalid("listen", "event", "a text"));
      const target = args.target as Args | undefined;
      if (typeof target !== "object" || target === null || Array.isArray(target))
        refuse(invalid("listen", "target", "an object"));
      if (!isText(target!.kind)) refuse(invalid("listen", "target.kind", "a text"));
      if (!isId(args.handler)) refuse(invalid("listen", "handler", "a callback handle"));
      const event = args.event as string;
      if (!/^[A-Za-z0-9\-/:_]*$/.test(event))
        refuse(`only alphanumeric, '-', '/', ':', '_' permitted for event names: ${event}`);
      const id = nextListener++;
      registry.set(id, event);
      return id;
    },
    unlisten(args) {
      if (!isText(args.event)) refuse(invalid("unlisten", "event", "a text"));
      if (!isId(args.eventId)) refuse(invalid("unlisten", "eventId", "a listener id"));
      if (registry.get(args.eventId as number) === args.event) registry.delete(args.eventId as number);
      return null;
    },
    notify(args) {
      for (const key of Object.keys(args))
        if (!["title", "body", "project"].includes(key))
          refuse(`command notify takes a title, a body and a project only, not ${quoted(key)}`);
      if (!isText(args.title) || args.title === "") refuse(invalid("notify", "title", "a text that is not empty"));
      if (args.body !== undefined && !isText(args.body)) refuse(invalid("notify", "body", "a text"));
      if (!(isText(args.project) && args.project !== "") && !isId(args.project))
        refuse(invalid("notify", "project", "a project id"));
      notifications.push(JSON.parse(JSON.stringify(args)));
      return options.notifyShown ?? true;
    },
  };

  const envelope = (ok: boolean, body: unknown) =>
    JSON.stringify(ok ? { ok: true, value: body } : { ok: false, error: body });
  const handle = async (text: unknown): Promise<string> => {
    let message: any;
    try {
      message = JSON.parse(String(text));
    } catch {
      return envelope(false, "malformed bridge message");
    }
    if (typeof message !== "object" || message === null || Array.isArray(message))
      return envelope(false, "malformed bridge message");
    if (!isText(message.cmd)) return envelope(false, "malformed bridge message: no command name");
    const args = message.args ?? {};
    if (typeof args !== "object" || Array.isArray(args))
      return envelope(false, "malformed bridge message: arguments must be an object");
    const run = Object.hasOwn(commands, message.cmd) ? commands[message.cmd] : undefined;
    if (!run) return envelope(false, `command ${quoted(message.cmd)} is not allowed by the host bridge`);
    calls.push({ command: message.cmd, args: JSON.parse(JSON.stringify(args)) });
    try {
      return envelope(true, await run(args));
    } catch (error) {
      if (error instanceof Refusal) return envelope(false, error.text);
      throw error;
    }
  };

  // Answers come on a later task, as the host's reply does.
  const handler = {
    postMessage: (text: unknown) => new Promise<string>((done) => setTimeout(() => done(handle(text)), 0)),
  };
  Object.defineProperty(window, "webkit", { value: { messageHandlers: { [options.handlerName]: handler } } });

  // The host's emission: every listener id of the event, to the emit function of the isolated world.
  const emit = (event: string, payload: unknown) => {
    const ids = [...registry].filter(([, name]) => name === event).map(([id]) => id);
    const relay = (window as any)[options.emitFunction];
    if (typeof relay === "function") relay(JSON.stringify({ event, ids, payload }));
  };

  Object.defineProperty(window, "__fakeHost", {
    value: {
      calls,
      opened,
      notifications,
      emit,
      deliver(urls: string[]) {
        emit("url-opened", urls);
        launchUrls = urls.slice();
      },
      listenerCount: (event: string) => [...registry.values()].filter((name) => name === event).length,
      setOpenFailure(text: string | null) {
        openFailure = text;
      },
      releaseOpen() {
        for (const release of heldOpens.splice(0)) release();
      },
    },
  });
}

/**
 * Init scripts that give a page of `pageOrigin` the real bridge: the host double, then the two bridge scripts
 * filled for that origin, in the order the host injects them.
 */
export function realBridgeInitScripts(
  pageOrigin: string,
  options: Omit<HostDoubleOptions, "handlerName" | "emitFunction"> = {},
): string[] {
  const values = hostBridgeValues(pageOrigin);
  const double = { ...options, handlerName: values.HANDLER_NAME, emitFunction: values.EMIT_FUNCTION };
  return [
    `(${installHostDouble.toString()})(${JSON.stringify(double)});`,
    fillScriptTemplate(read("host/src/scripts/bridge_isolated_world.js"), values),
    fillScriptTemplate(read("host/src/scripts/host_bridge.js"), values),
  ];
}
