import type { CDPSession, Page } from "playwright-core";

/** The focused element as Chromium's accessibility tree presents it. */
export interface FocusedNode {
  tag: string;
  role: string;
  name: string;
  description: string;
  pressed?: string;
  selected?: string;
}

interface AxValue {
  value?: unknown;
}
interface AxNode {
  nodeId: string;
  ignored: boolean;
  role?: AxValue;
  name?: AxValue;
  description?: AxValue;
  properties?: { name: string; value: AxValue }[];
  backendDOMNodeId?: number;
}

const text = (value: AxValue | undefined) => (value?.value === undefined ? "" : String(value.value));

/** Reads Chromium's accessibility tree through the debugging protocol. */
export class AccessibilityTree {
  private constructor(
    private readonly page: Page,
    private readonly cdp: CDPSession,
  ) {}

  static async open(page: Page): Promise<AccessibilityTree> {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Accessibility.enable");
    return new AccessibilityTree(page, cdp);
  }

  /** The node of the document's focused element; the body when nothing is focused. */
  async focused(): Promise<FocusedNode> {
    const { result } = await this.cdp.send("Runtime.evaluate", {
      expression: "document.activeElement ?? document.body",
    });
    const { node } = await this.cdp.send("DOM.describeNode", { objectId: result.objectId });
    const { nodes } = (await this.cdp.send("Accessibility.getPartialAXTree", {
      backendNodeId: node.backendNodeId,
      fetchRelatives: false,
    })) as { nodes: AxNode[] };
    const ax = nodes.find((n) => n.backendDOMNodeId === node.backendNodeId) ?? nodes[0];
    const pressed = ax.properties?.find((p) => p.name === "pressed");
    const selected = ax.properties?.find((p) => p.name === "selected");
    return {
      tag: node.localName,
      role: text(ax.role),
      name: text(ax.name),
      description: text(ax.description),
      ...(pressed ? { pressed: text(pressed.value) } : {}),
      ...(selected ? { selected: text(selected.value) } : {}),
    };
  }

  /** Name and description of every node that is not ignored. */
  async texts(): Promise<{ role: string; name: string; description: string }[]> {
    const { nodes } = (await this.cdp.send("Accessibility.getFullAXTree")) as { nodes: AxNode[] };
    return nodes
      .filter((n) => !n.ignored)
      .map((n) => ({ role: text(n.role), name: text(n.name), description: text(n.description) }));
  }

  /** Waits until the focused node passes `check`; returns it. */
  async waitForFocus(check: (node: FocusedNode) => boolean, timeout = 20_000): Promise<FocusedNode> {
    const until = Date.now() + timeout;
    let node = await this.focused();
    while (!check(node)) {
      if (Date.now() > until) throw new Error(`focus never arrived; last on ${JSON.stringify(node)}`);
      await this.page.waitForTimeout(50);
      node = await this.focused();
    }
    return node;
  }
}
