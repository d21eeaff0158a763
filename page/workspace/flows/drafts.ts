import type { DraftRequest } from "../../service/client";
import { primaryAction, type Draft, type Identifier } from "../../service/model";
import type { WorkspaceState } from "../controller-state";
import { DraftPolling, type PollOutcome } from "../draft-polling";
import { errorMessage } from "../labels";
import { AnswerLine, type Ticket } from "./answer-line";
import type { BusyRuns } from "./busy";
import { isTransient, isUnauthenticated } from "./failures";
import type { FlowHost } from "./flow-host";
import type { SessionFlow } from "./session";

/** Sent as the request text when the user gave only a photo; the service reads it, so it is not translated. */
export const PHOTO_ONLY_PROMPT = "Prepare the uploaded restaurant menu photo.";

/** What a draft request was sent under: its session and the draft on show then. */
interface DraftContext {
  session: Ticket;
  draft: Ticket;
}

/** The draft on show: its creation, the polls while it is pending, and its publication. */
export class DraftsFlow {
  /** The draft on show, moved on whenever it is dropped or a new one is requested. */
  private readonly drafts = new AnswerLine();
  /** Reads of the draft on show: an answer sent before the one on show is dropped. */
  private readonly reads = new AnswerLine();
  private readonly polling: DraftPolling;
  /** The error text a failed poll put up; the next good poll takes it down again. */
  private pollErrorText: string | null = null;

  constructor(
    private readonly host: FlowHost,
    private readonly sessions: AnswerLine,
    private readonly session: SessionFlow,
    private readonly busy: BusyRuns,
    /** Reloads the project list after a publish. */
    private readonly reloadProjects: () => Promise<void>,
  ) {
    this.polling = new DraftPolling({
      timers: host.deps.timers,
      events: host.deps.wakeEvents,
      poll: (draftId) => this.poll(draftId),
      onSlow: (draftId) => {
        if (this.host.state().draft?.id === draftId) this.host.update({ previewSlow: true });
      },
    });
  }

  readonly requestPreview = async (): Promise<void> => {
    const s = this.host.view();
    const project = s.selectedProject;
    const permission = s.selectedPermission;
    if (!s.canCreatePreview || project === null || permission === null) return;
    const text = s.promptText.trim();
    const photo = s.menuPhoto;

    const locale = s.locale;
    const menuType = s.menuType;
    // What a failed request puts back: the user keeps the preview they had.
    const kept: Partial<WorkspaceState> = { draft: s.draft, reviewed: s.reviewed, previewSlow: s.previewSlow };
    this.drafts.moveOn();
    const context = this.context();
    const run = this.busy.begin("creating", project.id);
    this.host.update({ draft: null, previewSlow: false, reviewed: false, errorText: null });
    try {
      let prepared: unknown;
      if (menuType !== null && photo !== null) {
        prepared = await this.host.deps.client.prepareRestaurantMenu({
          projectId: project.id,
          menuType,
          sourceText: text,
          image: photo,
        });
        // Nothing more is sent on behalf of a session that has ended meanwhile.
        if (!this.sessions.holds(context.session)) return;
      }
      const request: DraftRequest = {
        projectId: project.id,
        moduleId: permission.moduleId,
        action: primaryAction(permission),
        prompt: text === "" ? PHOTO_ONLY_PROMPT : text,
      };
      if (prepared !== undefined && prepared !== null) request.proposedContent = prepared;
      const draft = await this.host.deps.client.createDraft(request);
      if (this.holds(context)) {
        this.reads.moveOn();
        this.host.update({ draft });
      }
    } catch (error) {
      // Polls of the kept draft start afresh once it is on show again (the polling effect).
      this.session.fail(error, locale, context.session, this.holds(context), isUnauthenticated(error) ? {} : kept);
    } finally {
      this.busy.end(run);
    }
  };

  readonly publish = async (): Promise<void> => {
    const s = this.host.view();
    const draft = s.draft;
    const project = s.selectedProject;
    if (draft === null || project === null || !s.canPublish || !s.reviewed) return;
    const locale = s.locale;
    const context = this.context();
    const read = this.reads.ticket();
    const run = this.busy.begin("publishing", project.id);
    this.host.update({ errorText: null });
    let reload = false;
    try {
      let published: Draft;
      try {
        await this.host.deps.client.publishDraft(draft.id);
        published = await this.host.deps.client.getDraft(draft.id);
      } catch (error) {
        // The change may be live although its answer, or the read after it, was lost: look before reporting.
        const live = isTransient(error) ? await this.readPublished(draft.id) : null;
        if (live === null) throw error;
        published = live;
      }
      // The project list belongs to the session, so it is refreshed even if the user moved on.
      reload = this.sessions.holds(context.session);
      if (this.holds(context) && this.host.state().draft?.id === draft.id && this.reads.holds(read)) {
        this.reads.shown(read);
        this.host.update({ draft: published });
      }
    } catch (error) {
      this.session.fail(error, locale, context.session, this.holds(context));
    }
    if (reload) await this.reloadProjects();
    this.busy.end(run);
  };

  /** Polls the draft until it is final; the cleanup stops it. */
  follow(draftId: Identifier): () => void {
    this.polling.follow(draftId);
    return () => this.polling.stop();
  }

  /** The draft on show is dropped: answers still expected for it are stale. */
  leave(): void {
    this.drafts.moveOn();
  }

  /** The draft read afresh when it is published; null when it is not, or cannot be read either. */
  private async readPublished(draftId: Identifier): Promise<Draft | null> {
    try {
      const fresh = await this.host.deps.client.getDraft(draftId);
      return fresh.status === "published" ? fresh : null;
    } catch {
      return null;
    }
  }

  /**
   * One poll. A failure that may pass (no answer, a time-out, a 5xx) shows in the banner and polling goes
   * on; the next good answer takes the text down. A 401 ends the session; any other refusal stops polling.
   */
  private async poll(draftId: Identifier): Promise<PollOutcome> {
    const locale = this.host.state().locale;
    const context = this.context();
    const read = this.reads.ticket();
    let answer: Draft;
    try {
      answer = await this.host.deps.client.getDraft(draftId);
    } catch (error) {
      const current = this.holds(context) && this.reads.holds(read);
      if (current && isTransient(error)) {
        this.pollErrorText = errorMessage(locale, error);
        this.host.update({ errorText: this.pollErrorText });
        return "failed";
      }
      if (current) this.polling.stop();
      this.session.fail(error, locale, context.session, current);
      return "failed";
    }
    if (!this.holds(context) || this.host.state().draft?.id !== draftId || !this.reads.holds(read)) {
      return "answered";
    }
    this.reads.shown(read);
    const patch: Partial<WorkspaceState> = { draft: answer };
    if (this.pollErrorText !== null && this.host.state().errorText === this.pollErrorText) patch.errorText = null;
    this.pollErrorText = null;
    // A final status fires the polling effect, which stops the polls.
    this.host.update(patch);
    return "answered";
  }

  private context(): DraftContext {
    return { session: this.sessions.ticket(), draft: this.drafts.ticket() };
  }

  private holds(context: DraftContext): boolean {
    return this.sessions.holds(context.session) && this.drafts.holds(context.draft);
  }
}
