import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import * as lucide from "lucide";
import { describe, expect, it } from "vitest";
import { REPO_ROOT } from "./harness";

const USED = [
  "ArrowRight",
  "Check",
  "ChevronDown",
  "CircleAlert",
  "ExternalLink",
  "FilePenLine",
  "FolderKanban",
  "LoaderCircle",
  "LockKeyhole",
  "LogOut",
  "Mail",
  "RefreshCw",
  "Send",
  "ShieldCheck",
  "Sparkles",
];

type Node = [string, Record<string, string | number | undefined>][];
const glyphs = Object.entries(lucide).filter(
  (entry): entry is [string, Node] => /^[A-Z]/.test(entry[0]) && Array.isArray(entry[1]),
);
const drawing = (node: Node) => node.map(([, attrs]) => attrs.d).filter((d): d is string => typeof d === "string");

describe("page bundle", () => {
  it("carries the fifteen glyphs in use and no other", () => {
    const dist = process.env.RIROZU_DIST ?? join(REPO_ROOT, "dist");
    const assets = join(dist, "assets");
    const script = readdirSync(assets)
      .filter((name) => name.endsWith(".js"))
      .map((name) => readFileSync(join(assets, name), "utf8"))
      .join("\n");

    const byName = Object.fromEntries(glyphs);
    const usedPaths = new Set(USED.flatMap((name) => drawing(byName[name])));
    for (const name of USED) {
      const inBundle = drawing(byName[name]).every((d) => script.includes(`"${d}"`));
      expect({ name, inBundle }).toEqual({ name, inBundle: true });
    }
    // A glyph counts as bundled when one of its own path drawings (one no used glyph shares) is in the script.
    const others = glyphs
      .filter(([name]) => !USED.includes(name))
      .filter(([, node]) => drawing(node).some((d) => !usedPaths.has(d) && script.includes(`"${d}"`)))
      .map(([name]) => name);
    expect(others).toEqual([]);
  });
});
