import { useEffect, useRef } from "preact/hooks";
import { memo } from "preact/compat";
import type { Locale } from "../../locale";
import type { DiffEntry } from "../../service/model";
import { translate } from "../catalogue";
import { fieldLabel } from "../labels";

export interface DiffTableProps {
  entries: readonly DiffEntry[];
  locale: Locale;
}

/** Rows drawn as plain children of the table: about a screenful, so a short diff stays flat. */
export const LEADING_ROWS = 40;
/** Later rows come in groups the browser skips as a whole while out of view (see diff-table.css). */
export const ROWS_PER_GROUP = 100;

const whenIdle: (work: () => void) => void =
  typeof requestIdleCallback === "function" ? (work) => requestIdleCallback(work) : (work) => setTimeout(work, 0);

/**
 * After the first paint, lays the skipped groups out one per idle moment (class `laid-out`), so
 * the accessibility tree, which leaves out skipped content, ends up holding every row.
 */
function useGroupsLaidOutWhenIdle(entries: readonly DiffEntry[]) {
  const table = useRef<HTMLDivElement>(null);
  useEffect(() => {
    let cancelled = false;
    const groups = [...(table.current?.querySelectorAll<HTMLElement>(":scope > .diff-rows") ?? [])];
    groups.forEach((group) => group.classList.remove("laid-out"));
    const next = (index: number) => {
      if (cancelled || index >= groups.length) return;
      groups[index].classList.add("laid-out");
      whenIdle(() => next(index + 1));
    };
    // A frame's callbacks run before its paint, so the timer runs once the first rows are on screen.
    requestAnimationFrame(() => setTimeout(() => whenIdle(() => next(0)), 0));
    return () => {
      cancelled = true;
    };
  }, [entries]);
  return table;
}

function DiffRow({ entry, empty, locale }: { entry: DiffEntry; empty: string; locale: Locale }) {
  return (
    <div class="diff-row" role="row">
      <strong role="cell">{fieldLabel(locale, entry.field)}</strong>
      <span class="before" role="cell">
        {entry.before ? entry.before : empty}
      </span>
      <span class="after" role="cell">
        {entry.after ? entry.after : empty}
      </span>
    </div>
  );
}

/**
 * The field-by-field differences of a draft; values are shown as ordinary wrapping text. Every row
 * stays in the document (screen readers and find-in-page reach them all); layout and paint of groups
 * out of view wait for idle moments after the first paint. Memoised: drawn again only when the draft
 * or the language changes.
 */
export const DiffTable = memo(function DiffTable({ entries, locale }: DiffTableProps) {
  const table = useGroupsLaidOutWhenIdle(entries);
  const empty = translate(locale, "empty");
  const row = (entry: DiffEntry, index: number) => <DiffRow key={index} entry={entry} empty={empty} locale={locale} />;
  const groups: DiffEntry[][] = [];
  for (let start = LEADING_ROWS; start < entries.length; start += ROWS_PER_GROUP) {
    groups.push(entries.slice(start, start + ROWS_PER_GROUP));
  }
  return (
    <div ref={table} class="diff-table" role="table" aria-label={translate(locale, "proposedChanges")}>
      <div class="diff-row diff-header" role="row">
        <span role="columnheader">{translate(locale, "field")}</span>
        <span role="columnheader">{translate(locale, "current")}</span>
        <span role="columnheader">{translate(locale, "proposed")}</span>
      </div>
      {entries.length === 0 ? <div class="diff-empty">{translate(locale, "noDifferences")}</div> : null}
      {entries.slice(0, LEADING_ROWS).map(row)}
      {groups.map((group, g) => (
        <div key={`group-${g}`} class="diff-rows" role="rowgroup">
          {group.map((entry, i) => row(entry, LEADING_ROWS + g * ROWS_PER_GROUP + i))}
        </div>
      ))}
    </div>
  );
});
