import type { Identifier } from "../../service/model";
import type { WorkspaceState } from "../controller-state";
import type { AnswerLine, Ticket } from "./answer-line";
import type { FlowHost } from "./flow-host";

export type BusyKind = "creating" | "publishing" | "connecting";
export type BusyFlags = Pick<WorkspaceState, BusyKind>;

/** A request that holds a busy flag: only the project and session it was sent for show it. */
export interface BusyRun {
  kind: BusyKind;
  session: Ticket;
  projectId: Identifier;
}

/** The requests under way that hold a busy flag, and the flags they give the project on show. */
export class BusyRuns {
  private readonly runs = new Set<BusyRun>();

  constructor(
    private readonly host: FlowHost,
    private readonly sessions: AnswerLine,
  ) {}

  begin(kind: BusyKind, projectId: Identifier): BusyRun {
    const run: BusyRun = { kind, session: this.sessions.ticket(), projectId };
    this.runs.add(run);
    this.host.update(this.flags());
    return run;
  }

  end(run: BusyRun): void {
    this.runs.delete(run);
    this.host.update(this.flags());
  }

  /** Each flag holds while a request of its kind runs for the selected project of the live session. */
  flags(): BusyFlags {
    const selected = this.host.state().selectedProjectId;
    const holds = (kind: BusyKind) =>
      selected !== null &&
      [...this.runs].some((run) => run.kind === kind && this.sessions.holds(run.session) && run.projectId === selected);
    return { creating: holds("creating"), publishing: holds("publishing"), connecting: holds("connecting") };
  }
}
