import type { Locator } from "playwright-core";
import { glyphs } from "../../../page/workspace/views/icon";

/** How one element presents itself to the style sheet and to assistive technology. */
export interface ElementShape {
  tag: string;
  classes: string[];
  attrs: Record<string, string>;
  text: string;
}

const KEPT_ATTRIBUTES = ["role", "aria-label", "aria-hidden", "aria-pressed", "data-active", "type", "disabled", "id"];

/** The element children of the located element, in order. */
export async function childShapes(locator: Locator): Promise<ElementShape[]> {
  return locator.evaluate(
    (element, kept) =>
      [...element.children].map((child) => ({
        tag: child.tagName.toLowerCase(),
        classes: [...child.classList],
        attrs: Object.fromEntries(kept.filter((n) => child.hasAttribute(n)).map((n) => [n, child.getAttribute(n)!])),
        text: (child.textContent ?? "").trim(),
      })),
    KEPT_ATTRIBUTES,
  );
}

/** "tag.class.class" of each element child, the quickest way to compare order and kinds. */
export async function childSelectors(locator: Locator): Promise<string[]> {
  return (await childShapes(locator)).map((s) => [s.tag, ...s.classes].join("."));
}

export interface IconShape {
  glyph: string;
  size: number;
  hidden: boolean;
  classes: string[];
  /** True when every drawing attribute is the one icons must have. */
  drawnAsIcon: boolean;
}

function shapeKey(shapes: [string, Record<string, unknown>][]): string {
  return JSON.stringify(
    shapes.map(([tag, attrs]) => [
      tag,
      Object.entries(attrs)
        .map(([k, v]) => [k, String(v)])
        .sort(),
    ]),
  );
}

const glyphByShape = new Map(Object.entries(glyphs).map(([name, node]) => [shapeKey(node), name]));

/** The icons that are direct children of the located element, with the glyph each one draws. */
export async function iconsIn(locator: Locator, direct = true): Promise<IconShape[]> {
  const raw = await locator.evaluate((element, onlyDirect) => {
    const svgs = onlyDirect
      ? [...element.children].filter((c) => c.tagName === "svg")
      : [...element.querySelectorAll("svg")];
    return svgs.map((svg) => ({
      width: svg.getAttribute("width"),
      height: svg.getAttribute("height"),
      drawing: ["viewBox", "fill", "stroke", "stroke-width", "stroke-linecap", "stroke-linejoin"].map((n) =>
        svg.getAttribute(n),
      ),
      hidden: svg.getAttribute("aria-hidden") === "true",
      classes: [...svg.classList],
      shapes: [...svg.children].map((c) => [
        c.tagName,
        Object.fromEntries([...c.attributes].map((a) => [a.name, a.value])),
      ]) as [string, Record<string, string>][],
    }));
  }, direct);
  return raw.map((icon) => {
    const glyph = glyphByShape.get(shapeKey(icon.shapes)) ?? "unknown";
    return {
      glyph,
      size: Number(icon.width),
      hidden: icon.hidden,
      classes: icon.classes,
      drawnAsIcon:
        icon.width === icon.height &&
        JSON.stringify(icon.drawing) === JSON.stringify(["0 0 24 24", "none", "currentColor", "2", "round", "round"]),
    };
  });
}
