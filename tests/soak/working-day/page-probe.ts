// What the soak reads inside the page. WebKit has no `performance.memory` and no listener count, so
// the page gets a small tracker of addEventListener/removeEventListener before the workspace is
// built, and nodes are counted by walking the document.

/**
 * Installs the listener tracker (once). It holds targets and handlers weakly, so it cannot keep
 * anything alive itself; a registration counts while its target lives and, for nodes, is in the
 * document. `once` and `signal` registrations leave the count when the engine drops them.
 */
export const INSTALL_LISTENER_TRACKER = `
if (window.__listenerTracker) return true;
const entries = new Set();
const proto = EventTarget.prototype;
const add = proto.addEventListener;
const remove = proto.removeEventListener;
const captureOf = (options) => (typeof options === "boolean" ? options : !!(options && options.capture));
const find = (target, type, fn, capture) => {
  for (const e of entries) if (e.target.deref() === target && e.type === type && e.fn.deref() === fn && e.capture === capture) return e;
  return null;
};
proto.addEventListener = function (type, fn, options) {
  add.call(this, type, fn, options);
  if (!fn) return;
  const capture = captureOf(options);
  if (find(this, type, fn, capture)) return;
  const entry = { target: new WeakRef(this), type, fn: new WeakRef(fn), capture };
  entries.add(entry);
  const drop = () => entries.delete(entry);
  if (options && typeof options === "object") {
    if (options.once) add.call(this, type, drop, { capture, once: true });
    if (options.signal) add.call(options.signal, "abort", drop, { once: true });
  }
};
proto.removeEventListener = function (type, fn, options) {
  remove.call(this, type, fn, options);
  const entry = find(this, type, fn, captureOf(options));
  if (entry) entries.delete(entry);
};
window.__listenerTracker = {
  live() {
    let count = 0;
    for (const e of entries) {
      const target = e.target.deref();
      if (!target || !e.fn.deref()) entries.delete(e);
      else if (!(target instanceof Node) || target.isConnected) count++;
    }
    return count;
  },
};
return true;`;

/** DOM nodes of every kind in the document, and the tracker's live listeners. */
export const READ_PAGE_COUNTS = `
const walker = document.createTreeWalker(document, NodeFilter.SHOW_ALL);
let nodes = 1;
while (walker.nextNode()) nodes++;
return { nodes, listeners: window.__listenerTracker ? window.__listenerTracker.live() : -1 };`;
