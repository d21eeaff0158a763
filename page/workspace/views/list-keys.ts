// The arithmetic of a long list that draws only its visible rows and is one keyboard stop: which rows
// to draw for a scroll position, where a key moves the active row, and type-ahead. No DOM here.

export interface RowWindow {
  /** First row to draw (inclusive). */
  first: number;
  /** Row after the last one to draw (exclusive). */
  end: number;
}

/** Rows drawn beyond each edge of the visible part, so a short scroll shows rows that are already there. */
export const OVERSCAN_ROWS = 8;

/**
 * The rows to draw for a list of `count` rows, `pitch` pixels apart, scrolled by `offset` in a
 * viewport of `extent` pixels (0 before the first layout: a screenful is assumed).
 */
export function rowWindow(count: number, pitch: number, offset: number, extent: number): RowWindow {
  const visible = Math.ceil((extent > 0 ? extent : 900) / pitch) + 1;
  const top = Math.max(0, Math.floor(offset / pitch));
  const first = Math.max(0, Math.min(top, count - visible) - OVERSCAN_ROWS);
  return { first, end: Math.min(count, top + visible + OVERSCAN_ROWS) };
}

/**
 * Where `key` moves the active row in a list of `count` rows showing about `page` of them; null when
 * the key is not a moving key. `forward`/`backward` name the arrow keys of the list's axis.
 */
export function movedIndex(
  key: string,
  index: number,
  count: number,
  page: number,
  axis: "vertical" | "horizontal" = "vertical",
): number | null {
  if (count === 0) return null;
  const last = count - 1;
  const step = Math.max(1, page - 1);
  const forward = axis === "vertical" ? "ArrowDown" : "ArrowRight";
  const backward = axis === "vertical" ? "ArrowUp" : "ArrowLeft";
  switch (key) {
    case forward:
      return Math.min(last, index + 1);
    case backward:
      return Math.max(0, index - 1);
    case "Home":
      return 0;
    case "End":
      return last;
    case "PageDown":
      return Math.min(last, index + step);
    case "PageUp":
      return Math.max(0, index - step);
    default:
      return null;
  }
}

/** Typed characters that follow each other within this time make one search word. */
export const TYPE_AHEAD_PAUSE_MS = 700;

/**
 * The first row after `from` (going round) whose name starts with `word`, case and accents aside;
 * a word of one repeated letter steps through the rows with that initial. -1 when none does.
 */
export function typeAheadIndex(folded: readonly string[], from: number, word: string): number {
  const count = folded.length;
  if (count === 0 || word === "") return -1;
  const wanted = foldName(word);
  const repeated = [...wanted].every((letter) => letter === wanted[0]);
  // A growing word may still match the current row; a single or repeated letter moves on from it.
  const prefix = repeated ? wanted[0] : wanted;
  const start = repeated ? from + 1 : from;
  for (let step = 0; step < count; step++) {
    const index = (start + step) % count;
    if (folded[index].startsWith(prefix)) return index;
  }
  return -1;
}

/** A name as the filter and type-ahead compare it: lower case, accents off ("Café" finds "cafe"). */
export function foldName(name: string): string {
  return name.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
}

/** The indices of the names that contain `query` (folded); null for an empty query: every row. */
export function matchingIndices(folded: readonly string[], query: string): number[] | null {
  const wanted = foldName(query.trim());
  if (wanted === "") return null;
  const found: number[] = [];
  for (let index = 0; index < folded.length; index++) {
    if (folded[index].includes(wanted)) found.push(index);
  }
  return found;
}
