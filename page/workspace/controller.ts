import { ApiError } from "../service/api-error";
import { serviceClient, type DraftRequest, type ServiceClient, type SignInResult } from "../service/client";
import { SERVICE_ORIGIN } from "../service/config";
import { isInsideHost, openExternal, type Unsubscribe } from "../service/host-bridge";
import {
  canPublishDraft,
  canRequestChange,
  isDraftPending,
  permissionKey,
  primaryAction,
  type Draft,
  type Identifier,
} from "../service/model";
import { clearSession, DesktopAuthError, listenForSignIn, startSignIn } from "../service/sign-in";
import { translate, type Locale } from "./catalogue";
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

export * from "./controller-state";

export const POLL_INTERVAL_MS = 1800;
/** Sent as the request text when the user gave only a photo; the service reads it, so it is not translated. */
export const PHOTO_ONLY_PROMPT = "Prepare the uploaded restaurant menu photo.";

export type WorkspaceClient = Pick<
  ServiceClient,
  "listProjects" | "prepareRestaurantMenu" | "createDraft" | "getDraft" | "publishDraft" | "connectMailerLite"
>;

export interface LocaleStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface IntervalTimers {
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

/** Everything the controller reaches outside itself; the real ones by default, fakes in tests. */
export interface ControllerDeps {
  client: WorkspaceClient;
  startSignIn: (locale: Locale) => Promise<void>;
  listenForSignIn: (onSuccess: (result: SignInResult) => void, onFailure: (error: unknown) => void) => Promise<Unsubscribe>;
  clearSession: () => void;
  isInsideHost: () => boolean;
  openExternal: (url: string) => Promise<void>;
  openWindow: (url: string, target: string, features: string) => void;
  storage: () => LocaleStorage | null;
  timers: IntervalTimers;
  rootElement: () => { setAttribute(name: string, value: string): void } | null;
  serviceOrigin: string;
}

function defaultStorage(): LocaleStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    // Storage can be switched off; the language then simply is not kept.
    return null;
  }
}

const defaultDeps: ControllerDeps = {
  client: serviceClient,
  startSignIn,
  listenForSignIn,
  clearSession,
  isInsideHost,
  openExternal,
  openWindow: (url, target, features) => {
    globalThis.open?.(url, target, features);
  },
  storage: defaultStorage,
  // Looked up at each call so that replaced timer functions (fake timers) are honoured.
  timers: {
    setInterval: (run, ms) => globalThis.setInterval(run, ms),
    clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
  },
  rootElement: () => globalThis.document?.documentElement ?? null,
  serviceOrigin: SERVICE_ORIGIN,
};

function isUnauthenticated(error: unknown): boolean {
  return error instanceof ApiError && error.code === "unauthenticated";
}

type Cleanup = () => void;

interface Effect {
  name: string;
  /** The values whose change fires the effect; an empty list fires only at start. */
  trigger(state: WorkspaceSnapshot): readonly unknown[];
  run(state: WorkspaceSnapshot): Cleanup | void;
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
 * The page's root: all interface state, the five effects and every user action.
 * Views read `getState()` and call the bound actions and setters; nothing here throws to them.
 */
export class WorkspaceController {
  private readonly deps: ControllerDeps;
  private state: WorkspaceState;
  private snapshot: WorkspaceSnapshot;
  private readonly listeners = new Set<() => void>();

  /** The language the sign-in failure handler reads: the one current when a failure arrives. */
  private listenerLocale: Locale;

  private started = false;
  private disposed = false;
  private flushing = false;
  private dirty = false;
  private changed = false;
  private readonly lastTriggers: (readonly unknown[] | undefined)[];
  private readonly cleanups: (Cleanup | void)[];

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

  /** The effects, run in this order after every change whose trigger values moved. */
  private readonly effects: readonly Effect[] = [
    {
      name: "language",
      trigger: (s) => [s.locale],
      run: (s) => {
        this.listenerLocale = s.locale;
        this.deps.rootElement()?.setAttribute("lang", s.locale);
        try {
          this.deps.storage()?.setItem(LOCALE_STORAGE_KEY, s.locale);
        } catch {
          // A full or refused storage only costs the remembered language.
        }
      },
    },
    {
      name: "sign-in listener",
      trigger: () => [],
      run: () => {
        this.deps.listenForSignIn(this.onSignInSuccess, this.onSignInFailure).then(
          (unsubscribe) => {
            if (this.disposed) void unsubscribe().catch(() => {});
            else this.unsubscribeSignIn = unsubscribe;
          },
          // Without launch URLs or a subscription no callback can arrive; nothing is shown.
          () => {},
        );
      },
    },
    {
      name: "project loading",
      trigger: (s) => [s.session, s.locale],
      run: (s) => {
        if (s.session !== null) void this.loadProjects();
      },
    },
    {
      name: "per-project reset",
      trigger: (s) => [s.selectedProject === null ? null : s.selectedProject.id],
      run: (s) => {
        this.projectEpoch += 1;
        this.draftEpoch += 1;
        const first = s.selectedProject?.permissions[0];
        this.update({
          selectedPermissionKey: first === undefined ? "" : permissionKey(first),
          draft: null,
          reviewed: false,
          promptText: "",
          menuPhoto: null,
          apiKey: "",
          integrationMessage: null,
        });
      },
    },
    {
      name: "draft polling",
      trigger: (s) => [s.draft?.id, s.draft?.status, s.locale],
      run: (s) => {
        const draft = s.draft;
        if (draft === null || !isDraftPending(draft.status)) return;
        const timer = this.deps.timers.setInterval(() => void this.pollDraft(draft.id), POLL_INTERVAL_MS);
        this.pollTimer = timer;
        return () => this.stopPolling(timer);
      },
    },
  ];

  constructor(deps: Partial<ControllerDeps> = {}) {
    this.deps = { ...defaultDeps, ...deps };
    let stored: string | null = null;
    try {
      stored = this.deps.storage()?.getItem(LOCALE_STORAGE_KEY) ?? null;
    } catch {
      stored = null;
    }
    this.state = initialState(localeFromStored(stored));
    this.snapshot = derive(this.state);
    this.listenerLocale = this.state.locale;
    this.lastTriggers = this.effects.map(() => undefined);
    this.cleanups = this.effects.map(() => undefined);

    for (const name of [
      "signIn",
      "loadProjects",
      "requestPreview",
      "publish",
      "connectEmail",
      "signOut",
      "selectProject",
      "setLocale",
      "openWebDashboard",
      "setSelectedPermissionKey",
      "setPromptText",
      "setMenuPhoto",
      "setApiKey",
      "setReviewed",
      "subscribe",
      "getState",
    ] as const) {
      // Bound once, so views can pass them as callbacks directly.
      (this as unknown as Record<string, unknown>)[name] = (this[name] as (...args: never[]) => unknown).bind(this);
    }
  }

  /** Runs the start-up effects once: the language is written back and the sign-in listener installed. */
  start(): void {
    if (this.started || this.disposed) return;
    this.started = true;
    this.dirty = true;
    this.flush();
  }

  /** Tears down: the sign-in listener is unsubscribed, the poll timer cleared, later answers ignored. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    for (const cleanup of this.cleanups) cleanup?.();
    const unsubscribe = this.unsubscribeSignIn;
    this.unsubscribeSignIn = null;
    if (unsubscribe !== null) void unsubscribe().catch(() => {});
    this.listeners.clear();
  }

  getState(): WorkspaceSnapshot {
    return this.snapshot;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  // ---- actions

  async signIn(): Promise<void> {
    const locale = this.state.locale;
    this.update({ signingIn: true, errorText: null });
    try {
      await this.deps.startSignIn(locale);
    } catch {
      this.update({ signingIn: false, errorText: translate(locale, "authOpenFailed") });
    }
  }

  async loadProjects(): Promise<void> {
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
        kept !== null && projects.some((project) => project.id === kept) ? kept : projects[0]?.id ?? null;
      this.update({ projects, selectedProjectId, projectsState: "ready" });
    } catch (error) {
      this.fail(error, locale, session, seq === this.loadSeq, { projectsState: "error" });
    }
  }

  async requestPreview(): Promise<void> {
    const s = this.snapshot;
    const project = s.selectedProject;
    const permission = s.selectedPermission;
    if (project === null || permission === null) return;
    const text = s.promptText.trim();
    const photo = s.menuPhoto;
    if (text === "" && photo === null) return;
    if (!canRequestChange(project, permission)) return;
    if (s.selectedQuota !== null && s.selectedQuota.remaining === 0) return;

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
  }

  async publish(): Promise<void> {
    const s = this.snapshot;
    const draft = s.draft;
    if (draft === null || !canPublishDraft(s.selectedProject, draft) || !s.reviewed) return;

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
  }

  async connectEmail(): Promise<void> {
    const s = this.snapshot;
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
        if (typeof record === "object" && record !== null) {
          // The list held now, not the one at the start: a reload may have replaced it meanwhile.
          patch.projects = this.state.projects.map((entry) =>
            entry.id === projectId ? { ...entry, integrations: { ...entry.integrations, mailerlite: record } } : entry,
          );
        }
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
  }

  signOut(): void {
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
  }

  selectProject(id: Identifier): void {
    this.update({ selectedProjectId: id });
  }

  setLocale(locale: Locale): void {
    if (locale !== "de" && locale !== "en") return;
    this.update({ locale });
  }

  openWebDashboard(locale: Locale, path: string): void {
    const url = `${this.deps.serviceOrigin}/${locale}${path}`;
    try {
      if (this.deps.isInsideHost()) void this.deps.openExternal(url).catch(() => {});
      else this.deps.openWindow(url, "_blank", "noopener,noreferrer");
    } catch {
      // Its callers ignore the outcome; a refused tab shows nothing.
    }
  }

  // ---- plain setters for the views

  setSelectedPermissionKey(key: string): void {
    const patch: Partial<WorkspaceState> = { selectedPermissionKey: key };
    // The photo input disappears under an area without a menu type; a photo the user can no
    // longer see must not turn an empty request into the photo-only prompt.
    const permission = this.snapshot.selectedProject?.permissions.find((entry) => permissionKey(entry) === key) ?? null;
    if (menuTypeOf(permission) === null) patch.menuPhoto = null;
    this.update(patch);
  }

  setPromptText(text: string): void {
    this.update({ promptText: text });
  }

  setMenuPhoto(file: File | null): void {
    this.update({ menuPhoto: file ?? null });
  }

  setApiKey(text: string): void {
    this.update({ apiKey: text });
  }

  setReviewed(checked: boolean): void {
    this.update({ reviewed: checked });
  }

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
      error instanceof DesktopAuthError
        ? error.code === "cancelled"
          ? "authCancelled"
          : "authInvalid"
        : "authFailed";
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
  private fail(error: unknown, locale: Locale, session: number, current: boolean, extra?: Partial<WorkspaceState>): void {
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

  private update(patch: Partial<WorkspaceState>): void {
    if (this.disposed) return;
    let next: WorkspaceState | null = null;
    for (const key of Object.keys(patch) as (keyof WorkspaceState)[]) {
      if (!Object.is(this.state[key], patch[key])) {
        next ??= { ...this.state };
        (next as unknown as Record<string, unknown>)[key] = patch[key];
      }
    }
    if (next === null) return;
    this.state = next;
    this.snapshot = derive(next);
    this.dirty = true;
    this.changed = true;
    this.flush();
  }

  /** Runs the effects until the state settles, then tells the subscribers once. */
  private flush(): void {
    if (this.flushing) return;
    this.flushing = true;
    try {
      while (this.dirty && this.started && !this.disposed) {
        this.dirty = false;
        this.runEffects();
      }
    } finally {
      this.flushing = false;
    }
    this.dirty = false;
    if (!this.changed) return;
    this.changed = false;
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch (error) {
        // A failing view must not break the controller; the error still surfaces.
        queueMicrotask(() => {
          throw error;
        });
      }
    }
  }

  private runEffects(): void {
    this.effects.forEach((effect, index) => {
      if (this.disposed) return;
      const trigger = effect.trigger(this.snapshot);
      const last = this.lastTriggers[index];
      if (last !== undefined && last.length === trigger.length && last.every((value, i) => Object.is(value, trigger[i]))) {
        return;
      }
      this.lastTriggers[index] = trigger;
      this.cleanups[index]?.();
      this.cleanups[index] = effect.run(this.snapshot);
    });
  }
}
