import { useEffect, useLayoutEffect, useRef } from "preact/hooks";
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
 * Each change is a stop of its own: screen readers that cannot step through the cells (Orca speaks
 * no focused cell in WebKit, but a focused row) reach the row with Tab, named by the field and
 * described by the current and the proposed value, each after its column's word ("Current: …,
 * Proposed: …"), held once per table as hidden terms.
 */
interface RowTexts {
  field: string;
  before: string;
  after: string;
}

function rowTexts(entry: DiffEntry, empty: string, locale: Locale): RowTexts {
  return {
    field: fieldLabel(locale, entry.field),
    before: entry.before ? entry.before : empty,
    after: entry.after ? entry.after : empty,
  };
}

const headerKeys = ["field", "current", "proposed"] as const;

const cellIds = (index: number) => [`diff-${index}-before`, `diff-${index}-after`] as const;
const TERM_IDS = ["diff-term-current", "diff-term-proposed"] as const;

/** The value cells of a row, each after its column's term. */
function describedBy(index: number): string {
  const [beforeId, afterId] = cellIds(index);
  return `${TERM_IDS[0]} ${beforeId} ${TERM_IDS[1]} ${afterId}`;
}

function DiffRow({ entry, index, empty, locale }: { entry: DiffEntry; index: number; empty: string; locale: Locale }) {
  const texts = rowTexts(entry, empty, locale);
  const [beforeId, afterId] = cellIds(index);
  return (
    <div class="diff-row" role="row" tabIndex={0} aria-label={texts.field} aria-describedby={describedBy(index)}>
      <strong role="cell">{texts.field}</strong>
      <span class="before" role="cell" id={beforeId}>
        {texts.before}
      </span>
      <span class="after" role="cell" id={afterId}>
        {texts.after}
      </span>
    </div>
  );
}

let rowPrototype: HTMLElement | null = null;

/** An empty row of the same elements as `DiffRow`, made once and cloned for every grouped row. */
function emptyRow(): HTMLElement {
  if (rowPrototype === null) {
    const cell = (tag: string, className: string | null) => {
      const element = document.createElement(tag);
      if (className !== null) element.className = className;
      element.setAttribute("role", "cell");
      return element;
    };
    rowPrototype = document.createElement("div");
    rowPrototype.className = "diff-row";
    rowPrototype.setAttribute("role", "row");
    rowPrototype.tabIndex = 0;
    rowPrototype.append(cell("strong", null), cell("span", "before"), cell("span", "after"));
  }
  return rowPrototype.cloneNode(true) as HTMLElement;
}

/**
 * Fills each group with its rows. A thousand rows built as cloned elements whose cells get
 * `textContent` (service text never becomes markup) cost a fraction of the same rows as virtual
 * nodes, and the view library never sees them: it renders the groups empty.
 */
function fillGroups(groups: readonly HTMLElement[], entries: readonly DiffEntry[], empty: string, locale: Locale) {
  groups.forEach((group, g) => {
    const start = LEADING_ROWS + g * ROWS_PER_GROUP;
    const rows = entries.slice(start, start + ROWS_PER_GROUP).map((entry, offset) => {
      const row = emptyRow();
      // Sibling steps: destructuring the live `children` list costs more over a thousand rows.
      const name = row.firstChild as HTMLElement;
      const before = name.nextSibling as HTMLElement;
      const after = before.nextSibling as HTMLElement;
      const texts = rowTexts(entry, empty, locale);
      const [beforeId, afterId] = cellIds(start + offset);
      name.textContent = texts.field;
      row.setAttribute("aria-label", texts.field);
      row.setAttribute("aria-describedby", describedBy(start + offset));
      before.textContent = texts.before;
      before.id = beforeId;
      after.textContent = texts.after;
      after.id = afterId;
      return row;
    });
    group.replaceChildren(...rows);
  });
}

/**
 * After the first paint, lays the skipped groups out one per idle moment (class `laid-out`), so
 * the accessibility tree, which leaves out skipped content, ends up holding every row.
 */
function layOutWhenIdle(groups: readonly HTMLElement[]): () => void {
  let cancelled = false;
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
}

/**
 * The field-by-field differences of a draft; values are shown as ordinary wrapping text. Every row
 * stays in the document (screen readers and find-in-page reach them all); layout and paint of groups
 * out of view wait for idle moments after the first paint. Memoised: drawn again only when the draft
 * or the language changes.
 */
export const DiffTable = memo(function DiffTable({ entries, locale }: DiffTableProps) {
  const table = useRef<HTMLDivElement>(null);
  const empty = translate(locale, "empty");
  const groupCount = Math.max(0, Math.ceil((entries.length - LEADING_ROWS) / ROWS_PER_GROUP));

  const groups = () => [...(table.current?.querySelectorAll<HTMLElement>(":scope > .diff-rows") ?? [])];
  // A layout effect, so the rows are in the document before the browser next draws.
  useLayoutEffect(() => {
    const filled = groups();
    filled.forEach((group) => group.classList.remove("laid-out"));
    fillGroups(filled, entries, empty, locale);
  }, [entries, empty, locale]);
  // An effect runs after the next frame, so the idle layout waits for the first rows' paint.
  useEffect(() => layOutWhenIdle(groups()), [entries, empty, locale]);

  return (
    <div ref={table} class="diff-table" role="table" aria-label={translate(locale, "proposedChanges")}>
      <span id={TERM_IDS[0]} hidden>
        {`${translate(locale, "current")}:`}
      </span>
      <span id={TERM_IDS[1]} hidden>
        {`, ${translate(locale, "proposed")}:`}
      </span>
      <div class="diff-row diff-header" role="row">
        {headerKeys.map((key) => (
          <span key={key} role="columnheader">
            {translate(locale, key)}
          </span>
        ))}
      </div>
      {entries.length === 0 ? <div class="diff-empty">{translate(locale, "noDifferences")}</div> : null}
      {entries.slice(0, LEADING_ROWS).map((entry, index) => (
        <DiffRow key={index} entry={entry} index={index} empty={empty} locale={locale} />
      ))}
      {Array.from({ length: groupCount }, (_, g) => (
        <div key={`group-${g}`} class="diff-rows" role="rowgroup" />
      ))}
    </div>
  );
});
