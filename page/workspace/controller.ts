import type { Locale } from "../locale";
import { ApiError } from "../service/api-error";
import type { DraftRequest, SignInResult } from "../service/client";
import type { Unsubscribe } from "../service/host-bridge";
import { isDraftPending, permissionKey, primaryAction, type Draft, type Identifier } from "../service/model";
import { DesktopAuthError } from "../service/sign-in";
import { translate } from "./catalogue";
import { defaultDeps, type ControllerDeps } from "./controller-deps";
import { workspaceEffects } from "./controller-effects";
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

export const POLL_INTERVAL_MS = 1800;
/** Sent as the request text when the user gave only a photo; the service reads it, so it is not translated. */
export const PHOTO_ONLY_PROMPT = "Prepare the uploaded restaurant menu photo.";

function isUnauthenticated(error: unknown): boolean {
  return error instanceof ApiError && error.code === "unauthenticated";
}

/** Identifies what an answer was asked for; an answer whose context has gone is dropped. */
interface AnswerContext {
  /** The session the request was sent in. */
  session: number;
  /** The project visit (bumped by every per-project reset). */
  project: number;
  /** The draft on show (bumped whenever the draft is dropped or a new one is requested). */
  draft: number;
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

  private sessionEpoch = 0;
  private projectEpoch = 0;
  private draftEpoch = 0;
  private loadSeq = 0;
  /** Reads of the draft are numbered as sent; an answer older than the one on show is dropped. */
  private draftReadSeq = 0;
  private shownDraftReadSeq = 0;
  private pollTimer: unknown = null;
  private unsubscribeSignIn: Unsubscribe | null = null;
  private creatingRuns = 0;
  private publishingRuns = 0;
  private connectingRuns = 0;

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
          this.projectEpoch += 1;
          this.draftEpoch += 1;
        },
        startPolling: (draftId) => {
          const timer = this.deps.timers.setInterval(() => void this.pollDraft(draftId), POLL_INTERVAL_MS);
          this.pollTimer = timer;
          return () => this.stopPolling(timer);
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
    this.update({ signingIn: true, errorText: null });
    try {
      await this.deps.startSignIn(locale);
    } catch {
      this.update({ signingIn: false, errorText: translate(locale, "authOpenFailed") });
    }
  };

  readonly loadProjects = async (): Promise<void> => {
    const locale = this.state.locale;
    const session = this.sessionEpoch;
    const seq = ++this.loadSeq;
    this.update({ projectsState: "loading", errorText: null });
    try {
      const projects = await this.deps.client.listProjects();
      // Only the newest load of the live session may replace the list.
      if (session !== this.sessionEpoch || seq !== this.loadSeq) return;
      const kept = this.state.selectedProjectId;
      const selectedProjectId =
        kept !== null && projects.some((project) => project.id === kept) ? kept : (projects[0]?.id ?? null);
      this.update({ projects, selectedProjectId, projectsState: "ready" });
    } catch (error) {
      this.fail(error, locale, session, seq === this.loadSeq, { projectsState: "error" });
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
    this.draftEpoch += 1;
    const context = this.context();
    this.creatingRuns += 1;
    this.update({ creating: true, draft: null, reviewed: false, errorText: null });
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
        if (context.session !== this.sessionEpoch) return;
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
        this.shownDraftReadSeq = ++this.draftReadSeq;
        this.update({ draft });
      }
    } catch (error) {
      this.fail(error, locale, context.session, this.draftContextHolds(context));
    } finally {
      this.creatingRuns -= 1;
      this.update({ creating: this.creatingRuns > 0 });
    }
  };

  readonly publish = async (): Promise<void> => {
    const s = this.store.get();
    const draft = s.draft;
    if (draft === null || !s.canPublish || !s.reviewed) return;
    const locale = s.locale;
    const context = this.context();
    const seq = ++this.draftReadSeq;
    this.publishingRuns += 1;
    this.update({ publishing: true, errorText: null });
    let reload = false;
    try {
      const published = await this.deps.client.publishDraft(draft.id);
      // The project list belongs to the session, so it is refreshed even if the user moved on.
      reload = context.session === this.sessionEpoch;
      if (this.draftContextHolds(context) && this.state.draft?.id === draft.id && seq > this.shownDraftReadSeq) {
        this.shownDraftReadSeq = seq;
        this.update({ draft: published });
      }
    } catch (error) {
      this.fail(error, locale, context.session, this.draftContextHolds(context));
    }
    if (reload) await this.loadProjects();
    this.publishingRuns -= 1;
    this.update({ publishing: this.publishingRuns > 0 });
  };

  readonly connectEmail = async (): Promise<void> => {
    const s = this.store.get();
    const project = s.selectedProject;
    if (project === null || s.apiKey.trim() === "" || project.integrations?.mailerlite?.locked === true) return;

    const locale = s.locale;
    const context = this.context();
    const projectId = project.id;
    this.connectingRuns += 1;
    this.update({ connecting: true, integrationMessage: null });
    let patch: Partial<WorkspaceState> = {};
    try {
      // The key goes as typed: trimming could silently change a key that really has spaces.
      const record = await this.deps.client.connectMailerLite(projectId, s.apiKey);
      if (context.session === this.sessionEpoch) {
        // The list held now, not the one at the start: a reload may have replaced it meanwhile.
        patch.projects = this.state.projects.map((entry) =>
          entry.id === projectId ? { ...entry, integrations: { ...entry.integrations, mailerlite: record } } : entry,
        );
        if (context.project === this.projectEpoch) {
          patch.apiKey = "";
          patch.integrationMessage = { ok: true, text: translate(locale, "mailerLiteConnected") };
        }
      }
    } catch (error) {
      if (context.session === this.sessionEpoch) {
        if (context.project === this.projectEpoch) {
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
      this.connectingRuns -= 1;
      this.update({ ...patch, connecting: this.connectingRuns > 0 });
    }
  };

  readonly signOut = (): void => {
    this.deps.clearSession();
    this.sessionEpoch += 1;
    this.draftEpoch += 1;
    this.update({
      session: null,
      projects: [],
      selectedProjectId: null,
      draft: null,
      errorText: null,
      projectsState: "idle",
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
    this.sessionEpoch += 1;
    const patch: Partial<WorkspaceState> = { session: result, signingIn: false, errorText: null };
    // Another session replaces this one: its projects must not stay on show under the new one.
    if (replacing) Object.assign(patch, { projects: [], selectedProjectId: null });
    this.update(patch);
  };

  private readonly onSignInFailure = (error: unknown): void => {
    if (this.disposed) return;
    const locale = this.listenerLocale;
    const key =
      error instanceof DesktopAuthError ? (error.code === "cancelled" ? "authCancelled" : "authInvalid") : "authFailed";
    this.update({ signingIn: false, errorText: translate(locale, key) });
  };

  // ---- polling (effect 5)

  /** One tick: it does not wait for earlier ticks; an answer older than the draft on show is dropped. */
  private async pollDraft(draftId: Identifier): Promise<void> {
    const locale = this.state.locale;
    const context = this.context();
    const seq = ++this.draftReadSeq;
    let answer: Draft;
    try {
      answer = await this.deps.client.getDraft(draftId);
    } catch (error) {
      const current = this.draftContextHolds(context) && seq > this.shownDraftReadSeq;
      if (current) this.stopPolling(this.pollTimer);
      this.fail(error, locale, context.session, current);
      return;
    }
    if (!this.draftContextHolds(context) || this.state.draft?.id !== draftId || seq < this.shownDraftReadSeq) return;
    this.shownDraftReadSeq = seq;
    if (!isDraftPending(answer.status)) this.stopPolling(this.pollTimer);
    this.update({ draft: answer });
  }

  private stopPolling(timer: unknown): void {
    if (timer === null || timer !== this.pollTimer) return;
    this.deps.timers.clearInterval(timer);
    this.pollTimer = null;
  }

  // ---- failures

  /** Turns a failure into the error text; an ended session ends here too. */
  private handleError(error: unknown, locale: Locale, extra: Partial<WorkspaceState> = {}): void {
    const patch: Partial<WorkspaceState> = { ...extra, errorText: errorMessage(locale, error) };
    if (isUnauthenticated(error)) {
      this.deps.clearSession();
      this.sessionEpoch += 1;
      Object.assign(patch, { session: null, projects: [], selectedProjectId: null });
    }
    this.update(patch);
  }

  /**
   * A failure of an answer whose context may have gone: nothing of an ended session is shown;
   * a 401 of the live session still ends it; other failures show only while their context holds.
   */
  private fail(
    error: unknown,
    locale: Locale,
    session: number,
    current: boolean,
    extra?: Partial<WorkspaceState>,
  ): void {
    if (session !== this.sessionEpoch) return;
    if (current) this.handleError(error, locale, extra);
    else if (isUnauthenticated(error)) this.handleError(error, locale);
  }

  private context(): AnswerContext {
    return { session: this.sessionEpoch, project: this.projectEpoch, draft: this.draftEpoch };
  }

  private draftContextHolds(context: AnswerContext): boolean {
    return context.session === this.sessionEpoch && context.draft === this.draftEpoch;
  }

  // ---- state changes

  private get state(): WorkspaceState {
    return this.store.current();
  }

  private update(patch: Partial<WorkspaceState>): void {
    this.store.update(patch);
  }
}
