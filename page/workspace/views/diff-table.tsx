import { useEffect, useLayoutEffect, useRef } from "preact/hooks";
import { memo } from "preact/compat";
import type { Locale } from "../../locale";
import type { DiffEntry } from "../../service/model";
import { translate } from "../catalogue";
import { fieldLabel } from "../labels";
import { movedIndex } from "./list-keys";

export interface DiffTableProps {
  entries: readonly DiffEntry[];
  locale: Locale;
}

/** Rows drawn as plain children of the table: about a screenful, so a short diff stays flat. */
export const LEADING_ROWS = 40;
/** Later rows come in groups the browser skips as a whole while out of view (see diff-table.css). */
export const ROWS_PER_GROUP = 100;
/**
 * Rows that are always in the document (find-in-page and screen readers reach every one of them);
 * the groups beyond are filled only while they are near the view, so a draft of tens of thousands
 * of changes costs what a thousand cost.
 */
export const ROWS_KEPT = 1000;
/** How far from the view a group beyond the kept rows is filled (and emptied again when it leaves). */
const NEAR_VIEW = "2000px 0px";
/** The height an unfilled group stands in with until it has been laid out once (as diff-table.css assumes). */
const ESTIMATED_ROW_PX = 48;

const whenIdle: (work: () => void) => void =
  typeof requestIdleCallback === "function" ? (work) => requestIdleCallback(work) : (work) => setTimeout(work, 0);

/** Rows a Page Up or Page Down moves by. */
const PAGE_ROWS = 10;

/**
 * The table is one Tab stop, a grid whose rows take focus: the arrow keys, Home, End, Page Up and
 * Page Down move it from row to row (a grid puts screen readers into their focus mode, so the keys
 * reach the page). Screen readers that cannot step through the cells (Orca speaks no focused cell
 * in WebKit, but a focused row) hear each row as it is reached, named by the field and described by
 * the current and the proposed value, each after its column's word ("Current: …, Proposed: …"),
 * held once per table as hidden terms.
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
    <div
      class="diff-row"
      role="row"
      data-row={index}
      aria-rowindex={index + 2}
      tabIndex={index === 0 ? 0 : -1}
      aria-label={texts.field}
      aria-describedby={describedBy(index)}
    >
      <strong role="gridcell">{texts.field}</strong>
      <span class="before" role="gridcell" id={beforeId}>
        {texts.before}
      </span>
      <span class="after" role="gridcell" id={afterId}>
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
      element.setAttribute("role", "gridcell");
      return element;
    };
    rowPrototype = document.createElement("div");
    rowPrototype.className = "diff-row";
    rowPrototype.setAttribute("role", "row");
    rowPrototype.tabIndex = -1;
    rowPrototype.append(cell("strong", null), cell("span", "before"), cell("span", "after"));
  }
  return rowPrototype.cloneNode(true) as HTMLElement;
}

/**
 * Fills group `g` with its rows, once. A thousand rows built as cloned elements whose cells get
 * `textContent` (service text never becomes markup) cost a fraction of the same rows as virtual
 * nodes, and the view library never sees them: it renders the groups empty.
 */
function fillGroup(group: HTMLElement, g: number, entries: readonly DiffEntry[], empty: string, locale: Locale) {
  if (group.dataset.filled === "true") return;
  group.dataset.filled = "true";
  const start = LEADING_ROWS + g * ROWS_PER_GROUP;
  const rows = entries.slice(start, start + ROWS_PER_GROUP).map((entry, offset) => {
    const row = emptyRow();
    // Sibling steps: destructuring the live `children` list costs more over a thousand rows.
    const name = row.firstChild as HTMLElement;
    const before = name.nextSibling as HTMLElement;
    const after = before.nextSibling as HTMLElement;
    const texts = rowTexts(entry, empty, locale);
    const index = start + offset;
    const [beforeId, afterId] = cellIds(index);
    name.textContent = texts.field;
    row.dataset.row = String(index);
    row.setAttribute("aria-rowindex", String(index + 2));
    row.setAttribute("aria-label", texts.field);
    row.setAttribute("aria-describedby", describedBy(index));
    before.textContent = texts.before;
    before.id = beforeId;
    after.textContent = texts.after;
    after.id = afterId;
    return row;
  });
  group.replaceChildren(...rows);
}

/**
 * After the first paint, fills the groups and lays them out one per idle moment (class `laid-out`),
 * so the first rows show at once however long the draft is, and the accessibility tree, which leaves
 * out skipped content, ends up holding every row.
 */
function fillWhenIdle(groups: readonly HTMLElement[], fill: (group: HTMLElement, g: number) => void): () => void {
  let cancelled = false;
  const next = (index: number) => {
    if (cancelled || index >= groups.length) return;
    fill(groups[index], index);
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
 * Fills each group beyond the kept rows while it is near the view, and empties it again when it has
 * left, keeping the height it had so the page does not move; `keep` names the groups to leave filled
 * (the one with the table's stop). Before its first filling a group stands in with an estimate.
 */
function fillNearView(
  groups: readonly HTMLElement[],
  fill: (group: HTMLElement, g: number) => void,
  keep: (group: HTMLElement) => boolean,
): () => void {
  const observer = new IntersectionObserver(
    (seen) => {
      for (const { target, isIntersecting } of seen) {
        const group = target as HTMLElement;
        if (isIntersecting) {
          fill(group, Number(group.dataset.group));
        } else if (group.dataset.filled === "true" && !keep(group)) {
          group.style.height = `${group.offsetHeight}px`;
          group.replaceChildren();
          delete group.dataset.filled;
        }
      }
    },
    { rootMargin: NEAR_VIEW },
  );
  for (const group of groups) observer.observe(group);
  return () => observer.disconnect();
}

/**
 * The field-by-field differences of a draft; values are shown as ordinary wrapping text. The first
 * thousand rows stay in the document (screen readers and find-in-page reach them all); layout and
 * paint of their groups out of view wait for idle moments after the first paint. Rows beyond them are
 * in the document while near the view, and the keys reach every one. Memoised: drawn again only when
 * the draft or the language changes.
 */
export const DiffTable = memo(function DiffTable({ entries, locale }: DiffTableProps) {
  const table = useRef<HTMLDivElement>(null);
  /** The row that holds the table's one Tab stop. */
  const active = useRef(0);
  const empty = translate(locale, "empty");
  const groupCount = Math.max(0, Math.ceil((entries.length - LEADING_ROWS) / ROWS_PER_GROUP));

  const groups = () => [...(table.current?.querySelectorAll<HTMLElement>(":scope > .diff-rows") ?? [])];
  /** Groups from this one on are filled only near the view. */
  const firstWindowed = Math.max(0, Math.ceil((ROWS_KEPT - LEADING_ROWS) / ROWS_PER_GROUP));
  const fill = (group: HTMLElement, g: number) => {
    fillGroup(group, g, entries, empty, locale);
    group.style.height = "";
    if (g >= firstWindowed) group.classList.add("laid-out");
  };
  const holdsStop = (group: HTMLElement) =>
    group.contains(document.activeElement) || group.querySelector('[tabindex="0"]') !== null;

  /** Row `index`, its group filled and laid out first if it was still waiting. */
  const rowAt = (index: number): HTMLElement | null => {
    const box = table.current;
    if (box === null || index < 0 || index >= entries.length) return null;
    if (index < LEADING_ROWS) return box.querySelector<HTMLElement>(`:scope > .diff-row[data-row="${index}"]`);
    const g = Math.floor((index - LEADING_ROWS) / ROWS_PER_GROUP);
    const group = groups()[g];
    if (group === undefined) return null;
    fill(group, g);
    group.classList.add("laid-out");
    return (group.children[(index - LEADING_ROWS) % ROWS_PER_GROUP] as HTMLElement | undefined) ?? null;
  };

  const activate = (index: number, focus: boolean) => {
    const row = rowAt(index);
    if (row === null) return;
    const previous = table.current?.querySelector<HTMLElement>('.diff-row[data-row][tabindex="0"]');
    if (previous && previous !== row) previous.tabIndex = -1;
    row.tabIndex = 0;
    active.current = index;
    if (focus) row.focus();
  };

  // A layout effect: the kept groups filled, the rest empty at their estimated height, before the next frame.
  useLayoutEffect(() => {
    groups().forEach((group, g) => {
      group.classList.remove("laid-out");
      delete group.dataset.filled;
      group.replaceChildren();
      if (g < firstWindowed) fill(group, g);
      else group.style.height = `${Number(group.dataset.rows) * ESTIMATED_ROW_PX}px`;
    });
    // The view library keeps a stop that the keys moved among the first rows: the first row takes it back.
    table.current
      ?.querySelectorAll<HTMLElement>(':scope > .diff-row[tabindex="0"]')
      .forEach((row) => (row.tabIndex = row.dataset.row === "0" ? 0 : -1));
    active.current = 0;
  }, [entries, empty, locale]);
  // Effects run after the next frame, so the idle layout waits for the first rows' paint.
  useEffect(() => fillWhenIdle(groups().slice(0, firstWindowed), fill), [entries, empty, locale]);
  useEffect(() => fillNearView(groups().slice(firstWindowed), fill, holdsStop), [entries, empty, locale]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.altKey || event.metaKey || event.shiftKey) return;
    const row = (event.target as HTMLElement).closest<HTMLElement>(".diff-row[data-row]");
    if (row === null) return;
    // Ctrl+Home and Ctrl+End, the grid's keys for the first and last row, do what Home and End do here.
    if (event.ctrlKey && event.key !== "Home" && event.key !== "End") return;
    const moved = movedIndex(event.key, Number(row.dataset.row), entries.length, PAGE_ROWS);
    if (moved === null) return;
    event.preventDefault();
    activate(moved, true);
  };

  return (
    <div
      ref={table}
      class="diff-table"
      role="grid"
      aria-readonly="true"
      aria-rowcount={entries.length + 1}
      aria-label={translate(locale, "proposedChanges")}
      onKeyDown={onKeyDown}
      onFocusIn={(event) => {
        // A click on a row makes it the table's stop.
        const index = Number((event.target as HTMLElement).dataset?.row);
        if (Number.isInteger(index) && index !== active.current) activate(index, false);
      }}
    >
      <span id={TERM_IDS[0]} hidden>
        {`${translate(locale, "current")}:`}
      </span>
      <span id={TERM_IDS[1]} hidden>
        {`, ${translate(locale, "proposed")}:`}
      </span>
      <div class="diff-row diff-header" role="row" aria-rowindex={1}>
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
        <div
          key={`group-${g}`}
          class="diff-rows"
          role="rowgroup"
          data-group={g}
          data-rows={Math.min(ROWS_PER_GROUP, entries.length - LEADING_ROWS - g * ROWS_PER_GROUP)}
        />
      ))}
    </div>
  );
});
