import type { DiffEntry } from "../../service/model";
import type { Locale } from "../../locale";
import { translate } from "../catalogue";
import { fieldLabel } from "../labels";

export interface DiffTableProps {
  entries: readonly DiffEntry[];
  locale: Locale;
}

/** The field-by-field differences of a draft; values are shown as ordinary wrapping text. */
export function DiffTable({ entries, locale }: DiffTableProps) {
  const empty = translate(locale, "empty");
  return (
    <div class="diff-table" role="table" aria-label={translate(locale, "proposedChanges")}>
      <div class="diff-row diff-header" role="row">
        <span role="columnheader">{translate(locale, "field")}</span>
        <span role="columnheader">{translate(locale, "current")}</span>
        <span role="columnheader">{translate(locale, "proposed")}</span>
      </div>
      {entries.length === 0 ? (
        <div class="diff-empty">{translate(locale, "noDifferences")}</div>
      ) : (
        entries.map((entry, index) => (
          <div class="diff-row" role="row" key={index}>
            <strong role="cell">{fieldLabel(locale, entry.field)}</strong>
            <span class="before" role="cell">{entry.before ? entry.before : empty}</span>
            <span class="after" role="cell">{entry.after ? entry.after : empty}</span>
          </div>
        ))
      )}
    </div>
  );
}
