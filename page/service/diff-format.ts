/**
 * Text of one diff cell, or null for an empty value. Numbers use the shortest text that reads back
 * as the same double; objects and arrays are JSON indented by two spaces, where the engine's own
 * member order (array-index names first, ascending, then the order of the JSON text) is the one wanted.
 */
export function formatDiffValue(value: unknown): string | null {
  if (value === undefined || value === null || value === "") return null;
  switch (typeof value) {
    case "string":
      return value;
    case "number":
      return String(value);
    case "boolean":
      return value ? "true" : "false";
    case "object":
      return jsonText(value);
    default:
      return null;
  }
}

function jsonText(value: object): string | null {
  try {
    return JSON.stringify(value, null, 2) ?? null;
  } catch {
    // Cycles or exotic values never come from parsed JSON; treat them as empty rather than fail.
    return null;
  }
}

/** "menu_items" → "Menu Items": separators become one space, and each word starts upper-case. */
export function humanizeKey(key: string): string {
  return String(key)
    .replace(/[_-]+/g, " ")
    .replace(/(?<![A-Za-z0-9_])[a-z]/g, (letter) => letter.toUpperCase());
}
