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

function DiffRow({ entry, empty, locale }: { entry: DiffEntry; empty: string; locale: Locale }) {
  return (
    <div class="diff-row" role="row">
      <strong role="cell">{fieldLabel(locale, entry.field)}</strong>
      <span class="before" role="cell">{entry.before ? entry.before : empty}</span>
      <span class="after" role="cell">{entry.after ? entry.after : empty}</span>
    </div>
  );
}

/**
 * The field-by-field differences of a draft; values are shown as ordinary wrapping text. Every row
 * stays in the document (screen readers and find-in-page reach them all); only layout and paint of
 * groups out of view are skipped. Memoised: drawn again only when the draft or the language changes.
 */
export const DiffTable = memo(function DiffTable({ entries, locale }: DiffTableProps) {
  const empty = translate(locale, "empty");
  const row = (entry: DiffEntry, index: number) => <DiffRow key={index} entry={entry} empty={empty} locale={locale} />;
  const groups: DiffEntry[][] = [];
  for (let start = LEADING_ROWS; start < entries.length; start += ROWS_PER_GROUP) {
    groups.push(entries.slice(start, start + ROWS_PER_GROUP));
  }
  return (
    <div class="diff-table" role="table" aria-label={translate(locale, "proposedChanges")}>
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
