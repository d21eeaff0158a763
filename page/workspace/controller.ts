import type { Locale } from "../locale";
import { permissionKey, type Identifier } from "../service/model";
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
import { POLL_INTERVAL_MS } from "./draft-polling";
import { AnswerLine } from "./flows/answer-line";
import { BusyRuns } from "./flows/busy";
import { DraftsFlow } from "./flows/drafts";
import { EmailFlow } from "./flows/email";
import type { FlowHost } from "./flows/flow-host";
import { ProjectsFlow } from "./flows/projects";
import { SessionFlow } from "./flows/session";
import { watchForNotifications } from "./notifications";
import { Store } from "./store";

export * from "./controller-deps";
export * from "./controller-state";
export { PHOTO_ONLY_PROMPT } from "./flows/drafts";

export { POLL_INTERVAL_MS };

/**
 * The page's root: the state store with its six effects, the flows that change it, and every user
 * action. Views read `getState()` and call the actions, which are bound fields; nothing here throws to them.
 */
export class WorkspaceController {
  private readonly deps: ControllerDeps;
  private readonly store: Store<WorkspaceState, WorkspaceSnapshot>;
  private disposed = false;

  private readonly session: SessionFlow;
  private readonly projects: ProjectsFlow;
  private readonly drafts: DraftsFlow;
  private readonly email: EmailFlow;
  private readonly busy: BusyRuns;

  constructor(deps: Partial<ControllerDeps> = {}) {
    this.deps = { ...defaultDeps(), ...deps };
    let stored: string | null;
    try {
      stored = this.deps.storage()?.getItem(LOCALE_STORAGE_KEY) ?? null;
    } catch {
      stored = null;
    }
    this.store = new Store(initialState(localeFromStored(stored)), derive);
    const host: FlowHost = {
      deps: this.deps,
      state: () => this.store.current(),
      view: () => this.store.get(),
      update: (patch) => this.store.update(patch),
    };
    // Moved on whenever a session begins or ends: every flow drops what the ended session asked for.
    const sessions = new AnswerLine();
    this.busy = new BusyRuns(host, sessions);
    this.session = new SessionFlow(host, sessions, this.busy);
    this.projects = new ProjectsFlow(host, sessions, this.session);
    this.drafts = new DraftsFlow(host, sessions, this.session, this.busy, this.projects.load);
    this.email = new EmailFlow(host, sessions, this.projects.visits, this.session, this.busy);
  }

  /**
   * Runs the start-up effects once: the language is written back, and the sign-in listener and the
   * notifications watch installed.
   */
  start(): void {
    if (this.disposed) return;
    this.store.start(
      workspaceEffects({
        deps: this.deps,
        update: (patch) => this.update(patch),
        rememberLocale: (locale) => this.session.rememberLocale(locale),
        listenForSignIn: () => this.session.listen(),
        loadProjects: this.projects.load,
        leaveProject: () => {
          this.projects.leave();
          this.drafts.leave();
        },
        busyFlags: () => this.busy.flags(),
        startPolling: (draftId) => this.drafts.follow(draftId),
        watchNotifications: () => watchForNotifications(this, this.deps),
      }),
    );
  }

  /**
   * Tears down: the sign-in listener and the notifications watch are unsubscribed, the poll timer
   * cleared, later answers ignored.
   */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.store.dispose();
    this.session.dispose();
  }

  readonly getState = (): WorkspaceSnapshot => this.store.get();

  readonly subscribe = (listener: () => void): (() => void) => this.store.subscribe(listener);

  // ---- actions

  readonly signIn = (): Promise<void> => this.session.signIn();

  readonly loadProjects = (): Promise<void> => this.projects.load();

  readonly requestPreview = (): Promise<void> => this.drafts.requestPreview();

  readonly publish = (): Promise<void> => this.drafts.publish();

  readonly connectEmail = (): Promise<void> => this.email.connect();

  readonly signOut = (): void => {
    this.drafts.leave();
    this.session.signOut();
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

  private update(patch: Partial<WorkspaceState>): void {
    this.store.update(patch);
  }
}
