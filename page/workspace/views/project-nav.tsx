import { memo } from "preact/compat";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import type { Locale } from "../../locale";
import type { Identifier, Project } from "../../service/model";
import { localeTexts, translate } from "../catalogue";
import { subscriptionBadge } from "../labels";
import { Icon } from "./icon";
import { focusTarget } from "./focus-targets";
import { foldName, matchingIndices, movedIndex, rowWindow, typeAheadIndex, TYPE_AHEAD_PAUSE_MS } from "./list-keys";

export interface ProjectNavProps {
  projects: readonly Project[];
  selectedProjectId: Identifier | null;
  locale: Locale;
  onSelect: (id: Identifier) => void;
}

/** The id of the hidden text that describes the selected project's item. */
const CURRENT_NOTE_ID = "current-project-note";
const FILTER_COUNT_ID = "project-filter-count";
/** Above this many projects the list gets its filter field. */
export const FILTER_FROM = 8;

/** The folded names of a list, made once per list and only when the filter or type-ahead first needs them. */
const foldedNames = new WeakMap<readonly Project[], readonly string[]>();
function folded(projects: readonly Project[]): readonly string[] {
  let names = foldedNames.get(projects);
  if (names === undefined) {
    names = projects.map((project) => foldName(project.name));
    foldedNames.set(projects, names);
  }
  return names;
}

/** How the style sheet lays the rows out: their distance and the axis the list scrolls along. */
interface ListGeometry {
  pitch: number;
  axis: "vertical" | "horizontal";
  /** Pixels of the list's scrolling box along its axis. */
  extent: number;
  offset: number;
}

function measure(list: HTMLElement): ListGeometry {
  const style = getComputedStyle(list);
  const axis = style.getPropertyValue("--row-axis").trim() === "horizontal" ? "horizontal" : "vertical";
  const pitch = Number.parseFloat(style.getPropertyValue("--row-pitch")) || 62;
  return axis === "vertical"
    ? { pitch, axis, extent: list.clientHeight, offset: list.scrollTop }
    : { pitch, axis, extent: list.clientWidth, offset: list.scrollLeft };
}

interface OptionProps {
  project: Project;
  row: number;
  count: number;
  selected: boolean;
  active: boolean;
  locale: Locale;
  onSelect: (id: Identifier) => void;
}

function ProjectOption({ project, row, count, selected, active, locale, onSelect }: OptionProps) {
  const positionId = `project-position-${row}`;
  const position = localeTexts(locale).projectPosition(row + 1, count);
  return (
    <button
      type="button"
      role="option"
      class="project-nav-item"
      style={{ "--row": row }}
      data-active={selected ? "true" : "false"}
      aria-selected={selected ? "true" : "false"}
      aria-current={selected ? "true" : undefined}
      // Orca 43 speaks a focused option's description but not its place in the set: the place is
      // written out there, and the selected project is "current" in words too.
      aria-describedby={selected ? `${positionId} ${CURRENT_NOTE_ID}` : positionId}
      aria-setsize={count}
      aria-posinset={row + 1}
      // One stop for the whole list: only the active option is in the Tab order.
      tabIndex={active ? 0 : -1}
      {...focusTarget("projectOption", active)}
      onClick={() => onSelect(project.id)}
    >
      <span id={positionId} hidden>
        {position}
      </span>
      <span class="project-icon">
        <Icon name="FolderKanban" size={17} hidden />
      </span>
      <span>
        <strong>{project.name}</strong>
        <small>{subscriptionBadge(locale, project)}</small>
      </span>
    </button>
  );
}

/**
 * The sidebar's project list: a listbox that is one keyboard stop (arrows, Home, End, Page Up/Down and
 * type-ahead move its focus; Enter, Space or a click selects) and draws only the rows in view, so an
 * account of tens of thousands of projects costs what a screenful costs. Long lists get a filter field
 * (Ctrl+F) that narrows the rows by name without touching the selection. Memoised, since the rest of
 * the workspace changes on every keystroke.
 */
export const ProjectNav = memo(function ProjectNav({ projects, selectedProjectId, locale, onSelect }: ProjectNavProps) {
  const list = useRef<HTMLDivElement>(null);
  const filter = useRef<HTMLInputElement>(null);
  const [query, setQuery] = useState("");
  const [activeId, setActiveId] = useState<Identifier | null>(null);
  const [geometry, setGeometry] = useState<ListGeometry>({ pitch: 62, axis: "vertical", extent: 0, offset: 0 });
  /** The option to focus once it is drawn (after a key moved the active row). */
  const focusRow = useRef<number | null>(null);
  const typed = useRef({ word: "", at: 0 });
  const withFilter = projects.length > FILTER_FROM;

  const rows = useMemo(
    () => (withFilter ? matchingIndices(folded(projects), query) : null),
    [projects, query, withFilter],
  );
  const count = rows === null ? projects.length : rows.length;
  const projectAt = (row: number) => projects[rows === null ? row : rows[row]];
  const rowOf = useMemo(() => {
    const index = new Map<Identifier, number>();
    if (rows === null) projects.forEach((project, row) => index.set(project.id, row));
    else rows.forEach((at, row) => index.set(projects[at].id, row));
    return index;
  }, [projects, rows]);

  // The active row: the one last moved to, else the selected project, else the first.
  const activeRow =
    (activeId !== null ? rowOf.get(activeId) : undefined) ??
    (selectedProjectId !== null ? rowOf.get(selectedProjectId) : undefined) ??
    0;

  const { first, end } = rowWindow(count, geometry.pitch, geometry.offset, geometry.extent);
  const drawn: number[] = [];
  if (count > 0 && (activeRow < first || activeRow >= end)) drawn.push(activeRow);
  for (let row = first; row < end; row++) drawn.push(row);
  drawn.sort((a, b) => a - b);

  useLayoutEffect(() => {
    const box = list.current;
    if (box === null) return;
    const update = () => setGeometry(measure(box));
    update();
    const resized = new ResizeObserver(update);
    resized.observe(box);
    return () => resized.disconnect();
  }, []);

  useLayoutEffect(() => {
    const row = focusRow.current;
    if (row === null) return;
    focusRow.current = null;
    list.current?.querySelector<HTMLElement>(`[aria-posinset="${row + 1}"]`)?.focus();
  });

  // Ctrl+F reaches the filter from anywhere on the page.
  useEffect(() => {
    if (!withFilter) return;
    const onKey = (event: KeyboardEvent) => {
      if (!event.ctrlKey || event.altKey || event.metaKey || event.key.toLowerCase() !== "f") return;
      event.preventDefault();
      filter.current?.focus();
      filter.current?.select();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [withFilter]);

  /** Makes `row` active, scrolls it into view and focuses it. */
  const moveTo = (row: number) => {
    const box = list.current;
    if (box === null || count === 0) return;
    const current = measure(box);
    const start = row * current.pitch;
    let offset = current.offset;
    if (start < offset) offset = start;
    else if (start + current.pitch > offset + current.extent) offset = start + current.pitch - current.extent;
    if (current.axis === "vertical") box.scrollTop = offset;
    else box.scrollLeft = offset;
    focusRow.current = row;
    setActiveId(projectAt(row).id);
    setGeometry(measure(box));
  };

  const onListKey = (event: KeyboardEvent) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const page = Math.max(1, Math.floor(geometry.extent / geometry.pitch));
    const moved = movedIndex(event.key, activeRow, count, page, geometry.axis);
    if (moved !== null) {
      event.preventDefault();
      moveTo(moved);
      return;
    }
    // Type-ahead: printable characters; a Space selects, as on any button, unless a word is being typed.
    if (event.key.length !== 1) return;
    const now = event.timeStamp;
    const typing = typed.current.word !== "" && now - typed.current.at < TYPE_AHEAD_PAUSE_MS;
    if (event.key === " " && !typing) return;
    const word = typing ? typed.current.word + event.key : event.key;
    typed.current = { word, at: now };
    const names = rows === null ? folded(projects) : rows.map((at) => folded(projects)[at]);
    const found = typeAheadIndex(names, activeRow, word);
    event.preventDefault();
    if (found >= 0) moveTo(found);
  };

  const onFilterKey = (event: KeyboardEvent) => {
    if ((event.key === "ArrowDown" || event.key === "Enter") && count > 0) {
      event.preventDefault();
      moveTo(0);
    } else if (event.key === "Escape" && query !== "") {
      event.preventDefault();
      setQuery("");
    }
  };

  const texts = localeTexts(locale);
  const selectedShown = (id: Identifier) => id === selectedProjectId;

  return (
    // Focusable by script only: focus waits here while the first list loads.
    <nav
      class="project-nav"
      aria-label={translate(locale, "yourProjects")}
      tabIndex={-1}
      {...focusTarget("projectList")}
    >
      <span class="micro-label nav-label">{translate(locale, "projects")}</span>
      {withFilter ? (
        <div class="project-filter">
          <input
            ref={filter}
            type="text"
            class="project-filter-input"
            aria-label={texts.projectFilter}
            placeholder={texts.projectFilter}
            aria-describedby={FILTER_COUNT_ID}
            aria-controls="project-list"
            autoComplete="off"
            spellcheck={false}
            value={query}
            onInput={(event) => {
              setQuery(event.currentTarget.value);
              setActiveId(null);
              list.current?.scrollTo(0, 0);
            }}
            onKeyDown={onFilterKey}
          />
          <span key={count} id={FILTER_COUNT_ID} class="project-filter-count">
            {texts.projectMatches(count, projects.length)}
          </span>
        </div>
      ) : null}
      <span id={CURRENT_NOTE_ID} hidden>
        {translate(locale, "currentProject")}
      </span>
      <div
        ref={list}
        id="project-list"
        class="project-list"
        role="listbox"
        aria-label={translate(locale, "yourProjects")}
        onScroll={() => list.current && setGeometry(measure(list.current))}
        onKeyDown={onListKey}
        onFocusIn={(event) => {
          const row = Number((event.target as HTMLElement).getAttribute("aria-posinset")) - 1;
          if (Number.isInteger(row) && row >= 0 && row < count) setActiveId(projectAt(row).id);
        }}
      >
        <div class="project-list-track" role="presentation" style={{ "--rows": count }}>
          {drawn.map((row) => {
            const project = projectAt(row);
            return (
              <ProjectOption
                // Built anew when the number of rows changes: WebKit announces no description changed in place.
                key={`${String(project.id)} ${count}`}
                project={project}
                row={row}
                count={count}
                selected={selectedShown(project.id)}
                active={row === activeRow}
                locale={locale}
                onSelect={onSelect}
              />
            );
          })}
        </div>
      </div>
    </nav>
  );
});
