import type { Locale } from "../locale";
import { ApiError } from "../service/api-error";
import type { DraftRequest, SignInResult } from "../service/client";
import type { Unsubscribe } from "../service/host-bridge";
import {
  permissionKey,
  primaryAction,
  type Draft,
  type Identifier,
  type MailerLiteIntegration,
} from "../service/model";
import { DesktopAuthError } from "../service/sign-in";
import { translate } from "./catalogue";
import { defaultDeps, type ControllerDeps } from "./controller-deps";
import { workspaceEffects } from "./controller-effects";
import { AnswerLine, type Ticket } from "./answer-line";
import { DraftPolling, POLL_INTERVAL_MS, type PollOutcome } from "./draft-polling";
import {
  derive,
  initialState,
  localeFromStored,
  LOCALE_STORAGE_KEY,
  menuTypeOf,
  type WorkspaceSnapshot,
  type WorkspaceState,
} from "./controller-state";
import { errorMessage } from "./labels";
import { Store } from "./store";

export * from "./controller-deps";
export * from "./controller-state";

export { POLL_INTERVAL_MS };
/** Sent as the request text when the user gave only a photo; the service reads it, so it is not translated. */
export const PHOTO_ONLY_PROMPT = "Prepare the uploaded restaurant menu photo.";

function isUnauthenticated(error: unknown): boolean {
  return error instanceof ApiError && error.code === "unauthenticated";
}

/**
 * A failure after which the service may still have done the work, or may answer the next time: no
 * answer, a time-out, a gateway's or the service's 5xx, or an answer the page could not read.
 * A 4xx is the service's considered refusal.
 */
function isTransient(error: unknown): boolean {
  if (!(error instanceof ApiError)) return true;
  return error.status === 0 || error.status >= 500;
}

type BusyKind = "creating" | "publishing" | "connecting";

/** A request that holds a busy flag: only the project and session it was sent for show it. */
interface BusyRun {
  kind: BusyKind;
  session: Ticket;
  projectId: Identifier;
}

/** What a session ended by the service leaves for the same user's next sign-in; page memory only. */
interface KeptWork {
  user: string;
  projectId: Identifier;
  permissionKey: string;
  promptText: string;
  menuPhoto: File | null;
}

/** Who a session belongs to, or null when the service named nobody (then nothing is handed on). */
function sessionUser(session: SignInResult | null): string | null {
  const user = session?.user;
  const email = typeof user?.email === "string" ? user.email.trim().toLowerCase() : "";
  if (email !== "") return `email:${email}`;
  const name = typeof user?.name === "string" ? user.name.trim() : "";
  return name === "" ? null : `name:${name}`;
}

/** Identifies what an answer was asked for; an answer whose context has gone is dropped. */
interface AnswerContext {
  /** The session the request was sent in. */
  session: Ticket;
  /** The project visit (moved on by every per-project reset). */
  project: Ticket;
  /** The draft on show (moved on whenever the draft is dropped or a new one is requested). */
  draft: Ticket;
}

/**
 * The page's root: the state store with its five effects, and every user action.
 * Views read `getState()` and call the actions, which are bound fields; nothing here throws to them.
 */
export class WorkspaceController {
  private readonly deps: ControllerDeps;
  private readonly store: Store<WorkspaceState, WorkspaceSnapshot>;

  /** The language the sign-in failure handler reads: the one current when a failure arrives. */
  private listenerLocale: Locale;
  private disposed = false;

  private readonly sessions = new AnswerLine();
  private readonly projectVisits = new AnswerLine();
  private readonly drafts = new AnswerLine();
  private readonly loads = new AnswerLine();
  /** Reads of the draft on show: an answer sent before the one on show is dropped. */
  private readonly draftReads = new AnswerLine();
  private readonly polling: DraftPolling;
  /** The error text a failed poll put up; the next good poll takes it down again. */
  private pollErrorText: string | null = null;
  private unsubscribeSignIn: Unsubscribe | null = null;
  private readonly busyRuns = new Set<BusyRun>();
  private keptWork: KeptWork | null = null;

  constructor(deps: Partial<ControllerDeps> = {}) {
    this.deps = { ...defaultDeps, ...deps };
    let stored: string | null;
    try {
      stored = this.deps.storage()?.getItem(LOCALE_STORAGE_KEY) ?? null;
    } catch {
      stored = null;
    }
    this.store = new Store(initialState(localeFromStored(stored)), derive);
    this.listenerLocale = this.store.current().locale;
    this.polling = new DraftPolling({
      timers: this.deps.timers,
      events: this.deps.wakeEvents,
      poll: (draftId) => this.pollDraft(draftId),
      onSlow: (draftId) => {
        if (this.state.draft?.id === draftId) this.update({ previewSlow: true });
      },
    });
  }

  /** Runs the start-up effects once: the language is written back and the sign-in listener installed. */
  start(): void {
    if (this.disposed) return;
    this.store.start(
      workspaceEffects({
        deps: this.deps,
        update: (patch) => this.update(patch),
        rememberLocale: (locale) => {
          this.listenerLocale = locale;
        },
        onSignInSuccess: this.onSignInSuccess,
        onSignInFailure: this.onSignInFailure,
        keepUnsubscribe: (unsubscribe) => {
          if (this.disposed) void unsubscribe().catch(() => {});
          else this.unsubscribeSignIn = unsubscribe;
        },
        loadProjects: this.loadProjects,
        leaveProject: () => {
          this.projectVisits.moveOn();
          this.drafts.moveOn();
        },
        busyFlags: () => this.busyFlags(),
        startPolling: (draftId) => {
          this.polling.follow(draftId);
          return () => this.polling.stop();
        },
      }),
    );
  }

  /** Tears down: the sign-in listener is unsubscribed, the poll timer cleared, later answers ignored. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.store.dispose();
    const unsubscribe = this.unsubscribeSignIn;
    this.unsubscribeSignIn = null;
    if (unsubscribe !== null) void unsubscribe().catch(() => {});
  }

  readonly getState = (): WorkspaceSnapshot => this.store.get();

  readonly subscribe = (listener: () => void): (() => void) => this.store.subscribe(listener);

  // ---- actions

  readonly signIn = async (): Promise<void> => {
    const locale = this.state.locale;
    this.update({ signingIn: true, openingBrowser: true, errorText: null });
    try {
      await this.deps.startSignIn(locale);
      // The browser has the login page now. A tab the user closes never answers, so the button is
      // free again while the screen goes on waiting; pressing it starts anew and replaces this sign-in.
      this.update({ openingBrowser: false });
    } catch {
      this.update({ signingIn: false, openingBrowser: false, errorText: translate(locale, "authOpenFailed") });
    }
  };

  readonly loadProjects = async (): Promise<void> => {
    const locale = this.state.locale;
    const session = this.sessions.ticket();
    this.loads.moveOn();
    const load = this.loads.ticket();
    this.update({ projectsState: "loading", errorText: null });
    try {
      const projects = await this.deps.client.listProjects();
      // Only the newest load of the live session may replace the list.
      if (!this.sessions.holds(session) || !this.loads.holds(load)) return;
      const work = this.keptWork;
      this.keptWork = null;
      const listed = (id: Identifier | null) => id !== null && projects.some((project) => project.id === id);
      const kept = this.state.selectedProjectId;
      const selectedProjectId = listed(kept)
        ? kept
        : work !== null && listed(work.projectId)
          ? work.projectId
          : (projects[0]?.id ?? null);
      this.update({ projects, selectedProjectId, projectsState: "ready" });
      // After the per-project reset: the same user gets back what the ended session had typed.
      if (work !== null && selectedProjectId === work.projectId) {
        this.update({
          selectedPermissionKey: work.permissionKey,
          promptText: work.promptText,
          menuPhoto: work.menuPhoto,
        });
      }
    } catch (error) {
      this.fail(error, locale, session, this.loads.holds(load), { projectsState: "error" });
    }
  };

  readonly requestPreview = async (): Promise<void> => {
    const s = this.store.get();
    const project = s.selectedProject;
    const permission = s.selectedPermission;
    if (!s.canCreatePreview || project === null || permission === null) return;
    const text = s.promptText.trim();
    const photo = s.menuPhoto;

    const locale = s.locale;
    const menuType = s.menuType;
    this.drafts.moveOn();
    const context = this.context();
    const run = this.beginBusy("creating", project.id);
    this.update({ draft: null, previewSlow: false, reviewed: false, errorText: null });
    try {
      let prepared: unknown;
      if (menuType !== null && photo !== null) {
        prepared = await this.deps.client.prepareRestaurantMenu({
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
      const draft = await this.deps.client.createDraft(request);
      if (this.draftContextHolds(context)) {
        this.draftReads.moveOn();
        this.update({ draft });
      }
    } catch (error) {
      this.fail(error, locale, context.session, this.draftContextHolds(context));
    } finally {
      this.endBusy(run);
    }
  };

  readonly publish = async (): Promise<void> => {
    const s = this.store.get();
    const draft = s.draft;
    const project = s.selectedProject;
    if (draft === null || project === null || !s.canPublish || !s.reviewed) return;
    const locale = s.locale;
    const context = this.context();
    const read = this.draftReads.ticket();
    const run = this.beginBusy("publishing", project.id);
    this.update({ errorText: null });
    let reload = false;
    try {
      let published: Draft;
      try {
        published = await this.deps.client.publishDraft(draft.id);
      } catch (error) {
        // The change may be live although its answer, or the read after it, was lost: look before reporting.
        const live = isTransient(error) ? await this.readPublished(draft.id) : null;
        if (live === null) throw error;
        published = live;
      }
      // The project list belongs to the session, so it is refreshed even if the user moved on.
      reload = this.sessions.holds(context.session);
      if (this.draftContextHolds(context) && this.state.draft?.id === draft.id && this.draftReads.holds(read)) {
        this.draftReads.shown(read);
        this.update({ draft: published });
      }
    } catch (error) {
      this.fail(error, locale, context.session, this.draftContextHolds(context));
    }
    if (reload) await this.loadProjects();
    this.endBusy(run);
  };

  /** The draft read afresh when it is published; null when it is not, or cannot be read either. */
  private async readPublished(draftId: Identifier): Promise<Draft | null> {
    try {
      const fresh = await this.deps.client.getDraft(draftId);
      return fresh.status === "published" ? fresh : null;
    } catch {
      return null;
    }
  }

  readonly connectEmail = async (): Promise<void> => {
    const s = this.store.get();
    const project = s.selectedProject;
    if (project === null || s.apiKey.trim() === "" || project.integrations?.mailerlite?.locked === true) return;

    const locale = s.locale;
    const context = this.context();
    const projectId = project.id;
    const before = project.integrations?.mailerlite;
    const run = this.beginBusy("connecting", projectId);
    this.update({ integrationMessage: null });
    let patch: Partial<WorkspaceState> = {};
    try {
      let record: MailerLiteIntegration;
      try {
        // The key goes as typed: trimming could silently change a key that really has spaces.
        record = await this.deps.client.connectMailerLite(projectId, s.apiKey);
      } catch (error) {
        // The key may be stored although the answer was lost: the project's own record says so.
        const stored = isTransient(error) ? await this.readNewConnection(projectId, before) : null;
        if (stored === null) throw error;
        record = stored;
      }
      if (this.sessions.holds(context.session)) {
        // The list held now, not the one at the start: a reload may have replaced it meanwhile.
        patch.projects = this.state.projects.map((entry) =>
          entry.id === projectId ? { ...entry, integrations: { ...entry.integrations, mailerlite: record } } : entry,
        );
        if (this.projectVisits.holds(context.project)) {
          patch.apiKey = "";
          patch.integrationMessage = { ok: true, text: translate(locale, "mailerLiteConnected") };
        }
      }
    } catch (error) {
      if (this.sessions.holds(context.session)) {
        if (this.projectVisits.holds(context.project)) {
          patch.integrationMessage = { ok: false, text: errorMessage(locale, error) };
        }
        if (isUnauthenticated(error)) {
          // The failure line is set first; ending the session then clears it with the rest.
          this.update(patch);
          patch = {};
          this.handleError(error, locale);
        }
      }
    } finally {
      this.update(patch);
      this.endBusy(run);
    }
  };

  /** The project's MailerLite record when it shows a connection made since `before`; else null. */
  private async readNewConnection(
    projectId: Identifier,
    before: MailerLiteIntegration | undefined,
  ): Promise<MailerLiteIntegration | null> {
    try {
      const record = (await this.deps.client.getProject(projectId)).integrations?.mailerlite;
      if (record?.connected !== true) return null;
      return before?.connected !== true || record.keyHint !== before.keyHint ? record : null;
    } catch {
      return null;
    }
  }

  readonly signOut = (): void => {
    this.deps.clearSession();
    this.sessions.moveOn();
    this.drafts.moveOn();
    // Signing out by choice leaves nothing for the next sign-in.
    this.keptWork = null;
    this.update({
      session: null,
      projects: [],
      selectedProjectId: null,
      draft: null,
      errorText: null,
      projectsState: "idle",
      ...this.busyFlags(),
    });
  };

  readonly selectProject = (id: Identifier): void => {
    this.update({ selectedProjectId: id });
  };

  readonly setLocale = (locale: Locale): void => {
    if (locale !== "de" && locale !== "en") return;
    this.update({ locale });
  };

  readonly openWebDashboard = (locale: Locale, path: string): void => {
    const url = `${this.deps.serviceOrigin}/${locale}${path}`;
    try {
      if (this.deps.isInsideHost()) void this.deps.openExternal(url).catch(() => {});
      else this.deps.openWindow(url, "_blank", "noopener,noreferrer");
    } catch {
      // Its callers ignore the outcome; a refused tab shows nothing.
    }
  };

  // ---- plain setters for the views

  readonly setSelectedPermissionKey = (key: string): void => {
    const patch: Partial<WorkspaceState> = { selectedPermissionKey: key };
    // The photo input disappears under an area without a menu type; a photo the user can no
    // longer see must not turn an empty request into the photo-only prompt.
    const permission =
      this.store.get().selectedProject?.permissions.find((entry) => permissionKey(entry) === key) ?? null;
    if (menuTypeOf(permission) === null) patch.menuPhoto = null;
    this.update(patch);
  };

  readonly setPromptText = (text: string): void => {
    this.update({ promptText: text });
  };

  readonly setMenuPhoto = (file: File | null): void => {
    this.update({ menuPhoto: file ?? null });
  };

  readonly setApiKey = (text: string): void => {
    this.update({ apiKey: text });
  };

  readonly setReviewed = (checked: boolean): void => {
    this.update({ reviewed: checked });
  };

  // ---- sign-in outcomes (effect 2)

  private readonly onSignInSuccess = (result: SignInResult): void => {
    if (this.disposed) return;
    const replacing = this.state.session !== null;
    this.sessions.moveOn();
    // Work kept from an ended session goes only to the same user.
    const user = sessionUser(result);
    if (this.keptWork !== null && (user === null || this.keptWork.user !== user)) this.keptWork = null;
    const patch: Partial<WorkspaceState> = { session: result, signingIn: false, errorText: null };
    // Another session replaces this one: its projects must not stay on show under the new one.
    if (replacing) Object.assign(patch, { projects: [], selectedProjectId: null });
    this.update({ ...patch, ...this.busyFlags() });
  };

  private readonly onSignInFailure = (error: unknown): void => {
    if (this.disposed) return;
    // A stale callback (the back button, a second click on the link) while signed in, with no sign-in
    // started, concerns nothing the user is doing.
    if (error instanceof DesktopAuthError && this.state.session !== null && !this.deps.isSignInPending()) return;
    const locale = this.listenerLocale;
    const key =
      error instanceof DesktopAuthError ? (error.code === "cancelled" ? "authCancelled" : "authInvalid") : "authFailed";
    this.update({ signingIn: false, errorText: translate(locale, key) });
  };

  // ---- polling (effect 5)

  /**
   * One poll. A failure that may pass (no answer, a time-out, a 5xx) shows in the banner and polling goes
   * on; the next good answer takes the text down. A 401 ends the session; any other refusal stops polling.
   */
  private async pollDraft(draftId: Identifier): Promise<PollOutcome> {
    const locale = this.state.locale;
    const context = this.context();
    const read = this.draftReads.ticket();
    let answer: Draft;
    try {
      answer = await this.deps.client.getDraft(draftId);
    } catch (error) {
      const current = this.draftContextHolds(context) && this.draftReads.holds(read);
      if (current && isTransient(error)) {
        this.pollErrorText = errorMessage(locale, error);
        this.update({ errorText: this.pollErrorText });
        return "failed";
      }
      if (current) this.polling.stop();
      this.fail(error, locale, context.session, current);
      return "failed";
    }
    if (!this.draftContextHolds(context) || this.state.draft?.id !== draftId || !this.draftReads.holds(read)) {
      return "answered";
    }
    this.draftReads.shown(read);
    const patch: Partial<WorkspaceState> = { draft: answer };
    if (this.pollErrorText !== null && this.state.errorText === this.pollErrorText) patch.errorText = null;
    this.pollErrorText = null;
    // A final status fires the polling effect, which stops the polls.
    this.update(patch);
    return "answered";
  }

  // ---- busy flags

  private beginBusy(kind: BusyKind, projectId: Identifier): BusyRun {
    const run: BusyRun = { kind, session: this.sessions.ticket(), projectId };
    this.busyRuns.add(run);
    this.update(this.busyFlags());
    return run;
  }

  private endBusy(run: BusyRun): void {
    this.busyRuns.delete(run);
    this.update(this.busyFlags());
  }

  /** Each flag holds while a request of its kind runs for the selected project of the live session. */
  private busyFlags(): Pick<WorkspaceState, BusyKind> {
    const selected = this.state.selectedProjectId;
    const holds = (kind: BusyKind) =>
      selected !== null &&
      [...this.busyRuns].some(
        (run) => run.kind === kind && this.sessions.holds(run.session) && run.projectId === selected,
      );
    return { creating: holds("creating"), publishing: holds("publishing"), connecting: holds("connecting") };
  }

  // ---- failures

  /** Turns a failure into the error text; an ended session ends here too. */
  private handleError(error: unknown, locale: Locale, extra: Partial<WorkspaceState> = {}): void {
    const patch: Partial<WorkspaceState> = { ...extra, errorText: errorMessage(locale, error) };
    if (isUnauthenticated(error)) {
      this.keepWork();
      this.deps.clearSession();
      this.sessions.moveOn();
      Object.assign(patch, { session: null, projects: [], selectedProjectId: null });
    }
    this.update(patch);
  }

  /** Keeps the selected project and what was typed there, for the same user's next sign-in. */
  private keepWork(): void {
    const s = this.store.get();
    const user = sessionUser(s.session);
    const projectId = s.selectedProjectId;
    this.keptWork =
      user === null || projectId === null
        ? null
        : {
            user,
            projectId,
            permissionKey: s.selectedPermissionKey,
            promptText: s.promptText,
            menuPhoto: s.menuPhoto,
          };
  }

  /**
   * A failure of an answer whose context may have gone: nothing of an ended session is shown;
   * a 401 of the live session still ends it; other failures show only while their context holds.
   */
  private fail(
    error: unknown,
    locale: Locale,
    session: Ticket,
    current: boolean,
    extra?: Partial<WorkspaceState>,
  ): void {
    if (!this.sessions.holds(session)) return;
    if (current) this.handleError(error, locale, extra);
    else if (isUnauthenticated(error)) this.handleError(error, locale);
  }

  private context(): AnswerContext {
    return { session: this.sessions.ticket(), project: this.projectVisits.ticket(), draft: this.drafts.ticket() };
  }

  private draftContextHolds(context: AnswerContext): boolean {
    return this.sessions.holds(context.session) && this.drafts.holds(context.draft);
  }

  // ---- state changes

  private get state(): WorkspaceState {
    return this.store.current();
  }

  private update(patch: Partial<WorkspaceState>): void {
    this.store.update(patch);
  }
}
