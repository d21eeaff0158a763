import { memo } from "preact/compat";
import type { Locale } from "../../locale";
import type { Identifier, Project } from "../../service/model";
import { translate } from "../catalogue";
import { subscriptionBadge } from "../labels";
import { Icon } from "./icon";
import { focusTarget } from "./focus-targets";

export interface ProjectNavProps {
  projects: readonly Project[];
  selectedProjectId: Identifier | null;
  locale: Locale;
  onSelect: (id: Identifier) => void;
}

/** The id of the hidden text that describes the selected project's item. */
const CURRENT_NOTE_ID = "current-project-note";

/** The sidebar's project list; memoised, since a long list would otherwise be redrawn on every keystroke. */
export const ProjectNav = memo(function ProjectNav({ projects, selectedProjectId, locale, onSelect }: ProjectNavProps) {
  return (
    // Focusable by script only: focus waits here while the first list loads.
    <nav
      class="project-nav"
      aria-label={translate(locale, "yourProjects")}
      tabIndex={-1}
      {...focusTarget("projectList")}
    >
      <span class="micro-label nav-label">{translate(locale, "projects")}</span>
      <span id={CURRENT_NOTE_ID} hidden>
        {translate(locale, "currentProject")}
      </span>
      {projects.map((project) => (
        <button
          key={String(project.id)}
          type="button"
          class="project-nav-item"
          data-active={project.id === selectedProjectId ? "true" : "false"}
          // Some screen readers ignore aria-current; the pressed state and the description are spoken by all.
          aria-pressed={project.id === selectedProjectId ? "true" : "false"}
          aria-current={project.id === selectedProjectId ? "true" : undefined}
          aria-describedby={project.id === selectedProjectId ? CURRENT_NOTE_ID : undefined}
          onClick={() => onSelect(project.id)}
        >
          <span class="project-icon">
            <Icon name="FolderKanban" size={17} hidden />
          </span>
          <span>
            <strong>{project.name}</strong>
            <small>{subscriptionBadge(locale, project)}</small>
          </span>
        </button>
      ))}
    </nav>
  );
});
