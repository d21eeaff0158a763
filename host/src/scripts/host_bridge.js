// Defines `hostBridge` in the page's own world, before the page's script runs, for documents of the asset
// origin in the top frame only. Requests travel as JSON texts through DOM events to the isolated world.
(() => {
  "use strict";
  if (window !== window.top || location.origin !== "@ASSET_ORIGIN@") return;
  if (Object.prototype.hasOwnProperty.call(window, "hostBridge")) return;

  const doc = document;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const pending = new Map();
  const callbacks = new Map();
  const listeners = new Map();
  let nextRequest = 1;
  let nextCallback = 1;
  const listenerKey = (event, id) => `${event}\u0000${id}`;

  doc.addEventListener("@RESPONSE_EVENT@", (event) => {
    if (typeof event.detail !== "string") return;
    let id;
    let answer;
    try {
      const [requestId, envelope] = parse(event.detail);
      id = requestId;
      answer = parse(envelope);
    } catch {
      return;
    }
    const request = pending.get(id);
    if (!request) return;
    pending.delete(id);
    if (answer && answer.ok === true) {
      request.resolve(answer.value === undefined ? null : answer.value);
    } else {
      request.reject(answer && typeof answer.error === "string" ? answer.error : "malformed host answer");
    }
  });

  doc.addEventListener("@EMIT_EVENT@", (event) => {
    if (typeof event.detail !== "string") return;
    let emission;
    try {
      emission = parse(event.detail);
    } catch {
      return;
    }
    if (!emission || !Array.isArray(emission.ids)) return;
    for (const id of emission.ids) {
      const handle = listeners.get(listenerKey(emission.event, id));
      const fn = handle === undefined ? undefined : callbacks.get(handle);
      if (typeof fn !== "function") continue;
      try {
        fn({ event: emission.event, id, payload: emission.payload });
      } catch (error) {
        // One failing listener must not keep the emission from the others.
        setTimeout(() => {
          throw error;
        }, 0);
      }
    }
  });

  const send = (cmd, args) =>
    new Promise((resolve, reject) => {
      const id = nextRequest++;
      let message;
      try {
        message = stringify({ id, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (error) {
        reject(`arguments of command ${String(cmd)} are not JSON: ${String(error && error.message)}`);
        return;
      }
      pending.set(id, { resolve, reject });
      doc.dispatchEvent(new CustomEvent("@REQUEST_EVENT@", { detail: message }));
    });

  const hostBridge = Object.freeze({
    call(cmd, args) {
      const answer = send(cmd, args);
      if (cmd !== "@LISTEN_COMMAND@") return answer;
      // The page-side record exists from the moment the page learns the id.
      return answer.then((id) => {
        if (args && typeof args.event === "string") listeners.set(listenerKey(args.event, id), args.handler);
        return id;
      });
    },
    addCallback(fn) {
      const handle = nextCallback++;
      callbacks.set(handle, fn);
      return handle;
    },
    dropListener(event, id) {
      listeners.delete(listenerKey(event, id));
    },
  });

  Object.defineProperty(window, "hostBridge", {
    value: hostBridge,
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
