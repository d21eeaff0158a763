import type { Identifier, MailerLiteIntegration } from "../../service/model";
import { translate } from "../catalogue";
import type { WorkspaceState } from "../controller-state";
import { errorMessage } from "../labels";
import type { AnswerLine } from "./answer-line";
import type { BusyRuns } from "./busy";
import { isTransient, isUnauthenticated } from "./failures";
import type { FlowHost } from "./flow-host";
import type { SessionFlow } from "./session";

/** The MailerLite connection of the selected project. */
export class EmailFlow {
  constructor(
    private readonly host: FlowHost,
    private readonly sessions: AnswerLine,
    /** The visit to the selected project: the panel's result belongs to the visit it was sent from. */
    private readonly visits: AnswerLine,
    private readonly session: SessionFlow,
    private readonly busy: BusyRuns,
  ) {}

  readonly connect = async (): Promise<void> => {
    const s = this.host.view();
    const project = s.selectedProject;
    if (project === null || s.apiKey.trim() === "" || project.integrations?.mailerlite?.locked === true) return;

    const locale = s.locale;
    const session = this.sessions.ticket();
    const visit = this.visits.ticket();
    const projectId = project.id;
    const before = project.integrations?.mailerlite;
    const run = this.busy.begin("connecting", projectId);
    this.host.update({ integrationMessage: null });
    let patch: Partial<WorkspaceState> = {};
    try {
      let record: MailerLiteIntegration;
      try {
        // The key goes as typed: trimming could silently change a key that really has spaces.
        record = await this.host.deps.client.connectMailerLite(projectId, s.apiKey);
      } catch (error) {
        // The key may be stored although the answer was lost: the project's own record says so.
        const stored = isTransient(error) ? await this.readNewConnection(projectId, before) : null;
        if (stored === null) throw error;
        record = stored;
      }
      if (this.sessions.holds(session)) {
        // The list held now, not the one at the start: a reload may have replaced it meanwhile.
        patch.projects = this.host
          .state()
          .projects.map((entry) =>
            entry.id === projectId ? { ...entry, integrations: { ...entry.integrations, mailerlite: record } } : entry,
          );
        if (this.visits.holds(visit)) {
          patch.apiKey = "";
          patch.integrationMessage = { ok: true, text: translate(locale, "mailerLiteConnected") };
        }
      }
    } catch (error) {
      if (this.sessions.holds(session)) {
        if (this.visits.holds(visit)) {
          patch.integrationMessage = { ok: false, text: errorMessage(locale, error) };
        }
        if (isUnauthenticated(error)) {
          // The failure line is set first; ending the session then clears it with the rest.
          this.host.update(patch);
          patch = {};
          this.session.handleError(error, locale);
        }
      }
    } finally {
      this.host.update(patch);
      this.busy.end(run);
    }
  };

  /** The project's MailerLite record when it shows a connection made since `before`; else null. */
  private async readNewConnection(
    projectId: Identifier,
    before: MailerLiteIntegration | undefined,
  ): Promise<MailerLiteIntegration | null> {
    try {
      const record = (await this.host.deps.client.getProject(projectId)).integrations?.mailerlite;
      if (record?.connected !== true) return null;
      return before?.connected !== true || record.keyHint !== before.keyHint ? record : null;
    } catch {
      return null;
    }
  }
}
