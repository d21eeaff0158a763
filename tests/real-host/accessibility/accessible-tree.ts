// The host's accessible tree as AT-SPI exposes it to screen readers, read with Debian's pyatspi.
import { execFile } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { sleep } from "../../support/host-kit";

export interface AccessibleNode {
  role: string;
  name: string;
  states: string[];
  /** Object attributes, e.g. "tag" (the HTML element) and "xml-roles" (the ARIA role). */
  attributes: Record<string, string>;
  /** The node's own text, where it has one. */
  text: string;
  children: AccessibleNode[];
}

const dumper = join(dirname(fileURLToPath(import.meta.url)), "atspi-tree.py");
const exec = promisify(execFile);

export async function accessibleTree(pid: number): Promise<AccessibleNode | null> {
  // Debian's pyatspi lives in the system Python, whatever python3 comes first on PATH.
  const { stdout } = await exec("/usr/bin/python3", [dumper, String(pid)], {
    maxBuffer: 64 * 1024 * 1024,
    timeout: 60_000,
  });
  return JSON.parse(stdout) as AccessibleNode | null;
}

export function findAll(root: AccessibleNode, match: (node: AccessibleNode) => boolean): AccessibleNode[] {
  const found: AccessibleNode[] = [];
  const visit = (node: AccessibleNode) => {
    if (match(node)) found.push(node);
    node.children.forEach(visit);
  };
  visit(root);
  return found;
}

/** All text of a subtree: names and own texts. */
export function allText(root: AccessibleNode): string {
  return findAll(root, () => true)
    .map((node) => `${node.name} ${node.text}`)
    .join(" ");
}

/**
 * The tree as indented lines of role and name (or, without a name, the start of its own text) and the
 * states a screen reader speaks; for reading by people.
 */
export function outline(root: AccessibleNode): string {
  const spoken = ["pressed", "checked", "focused", "disabled"];
  const line = (node: AccessibleNode, depth: number): string[] => {
    const label =
      node.name ||
      node.text
        .replace(/\uFFFC/g, "")
        .replace(/\s+/g, " ")
        .trim()
        .slice(0, 60);
    const states = node.states.filter((s) => spoken.includes(s));
    const head = `${"  ".repeat(depth)}${node.role}${label ? ` '${label}'` : ""}${states.length ? ` [${states.join(", ")}]` : ""}`;
    return [head, ...node.children.flatMap((child) => line(child, depth + 1))];
  };
  return line(root, 0).join("\n") + "\n";
}

/**
 * Waits until the page's document is on the bus and `ready` holds for it, and returns it. When the
 * web view stays without children, says so: then no screen reader reaches the page at all.
 */
export async function pageDocument(
  pid: number,
  ready: (document: AccessibleNode) => boolean = () => true,
  what = "the page's document",
  timeoutMs = 45_000,
): Promise<AccessibleNode> {
  const deadline = Date.now() + timeoutMs;
  let last: AccessibleNode | null;
  for (;;) {
    last = await accessibleTree(pid);
    const document = last && findAll(last, (n) => n.role === "document web")[0];
    if (document && ready(document)) return document;
    if (Date.now() > deadline) break;
    await sleep(500);
  }
  const view = last && findAll(last, (n) => n.name === "WebKitWebView")[0];
  if (!last) throw new Error(`the host (pid ${pid}) never appeared on the accessibility bus`);
  if (view && view.children.length === 0) {
    throw new Error(
      `the web view is on the accessibility bus as a childless '${view.role}': the page's tree never reaches it.`,
    );
  }
  throw new Error(`timed out after ${timeoutMs} ms waiting for ${what} on the accessibility bus`);
}
