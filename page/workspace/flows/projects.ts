import type { Identifier } from "../../service/model";
import { AnswerLine } from "./answer-line";
import type { FlowHost } from "./flow-host";
import type { SessionFlow } from "./session";

/** The project list of the session and the visit to the selected project. */
export class ProjectsFlow {
  /** Only the newest load may replace the list. */
  private readonly loads = new AnswerLine();
  /** The visit to the selected project, moved on by every per-project reset. */
  readonly visits = new AnswerLine();

  constructor(
    private readonly host: FlowHost,
    private readonly sessions: AnswerLine,
    private readonly session: SessionFlow,
  ) {}

  readonly load = async (): Promise<void> => {
    const locale = this.host.state().locale;
    const session = this.sessions.ticket();
    this.loads.moveOn();
    const load = this.loads.ticket();
    this.host.update({ projectsState: "loading", errorText: null });
    try {
      const projects = await this.host.deps.client.listProjects();
      // Only the newest load of the live session may replace the list.
      if (!this.sessions.holds(session) || !this.loads.holds(load)) return;
      const work = this.session.takeKeptWork();
      const listed = (id: Identifier | null) => id !== null && projects.some((project) => project.id === id);
      const kept = this.host.state().selectedProjectId;
      const selectedProjectId = listed(kept)
        ? kept
        : work !== null && listed(work.projectId)
          ? work.projectId
          : (projects[0]?.id ?? null);
      this.host.update({ projects, selectedProjectId, projectsState: "ready" });
      // After the per-project reset: the same user gets back what the ended session had typed.
      if (work !== null && selectedProjectId === work.projectId) {
        this.host.update({
          selectedPermissionKey: work.permissionKey,
          promptText: work.promptText,
          menuPhoto: work.menuPhoto,
        });
      }
    } catch (error) {
      this.session.fail(error, locale, session, this.loads.holds(load), { projectsState: "error" });
    }
  };

  /** The per-project reset: answers still expected for the project left are stale. */
  leave(): void {
    this.visits.moveOn();
  }
}
