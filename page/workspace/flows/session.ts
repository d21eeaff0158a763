import type { Locale } from "../../locale";
import type { SignInResult } from "../../service/client";
import type { Unsubscribe } from "../../service/host-bridge";
import type { Identifier } from "../../service/model";
import { DesktopAuthError } from "../../service/sign-in";
import { translate } from "../catalogue";
import type { WorkspaceState } from "../controller-state";
import { errorMessage } from "../labels";
import type { AnswerLine, Ticket } from "./answer-line";
import type { BusyRuns } from "./busy";
import { isUnauthenticated } from "./failures";
import type { FlowHost } from "./flow-host";

/** What a session ended by the service leaves for the same user's next sign-in; page memory only. */
export interface KeptWork {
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

/**
 * The session: signing in and out, the sign-in listener's outcomes, the end of a session by a 401 and
 * the work it leaves for the same user. Its answer line is moved on whenever a session begins or ends.
 */
export class SessionFlow {
  /** The language the sign-in failure handler reads: the one current when a failure arrives. */
  private listenerLocale: Locale;
  private disposed = false;
  private unsubscribeSignIn: Unsubscribe | null = null;
  private keptWork: KeptWork | null = null;

  constructor(
    private readonly host: FlowHost,
    private readonly sessions: AnswerLine,
    private readonly busy: BusyRuns,
  ) {
    this.listenerLocale = host.state().locale;
  }

  readonly signIn = async (): Promise<void> => {
    const locale = this.host.state().locale;
    this.host.update({ signingIn: true, openingBrowser: true, errorText: null });
    try {
      await this.host.deps.startSignIn(locale);
      // The browser has the login page now. A tab the user closes never answers, so the button is
      // free again while the screen goes on waiting; pressing it starts anew and replaces this sign-in.
      this.host.update({ openingBrowser: false });
    } catch {
      this.host.update({ signingIn: false, openingBrowser: false, errorText: translate(locale, "authOpenFailed") });
    }
  };

  signOut(): void {
    this.host.deps.clearSession();
    this.sessions.moveOn();
    // Signing out by choice leaves nothing for the next sign-in.
    this.keptWork = null;
    this.host.update({
      session: null,
      projects: [],
      selectedProjectId: null,
      draft: null,
      errorText: null,
      projectsState: "idle",
      ...this.busy.flags(),
    });
  }

  /** Keeps the language for the sign-in failure handler, which runs outside any action. */
  rememberLocale(locale: Locale): void {
    this.listenerLocale = locale;
  }

  /** Installs the sign-in listener once; its unsubscribe function is kept for `dispose`. */
  listen(): void {
    this.host.deps.listenForSignIn(this.onSignInSuccess, this.onSignInFailure).then(
      (unsubscribe) => {
        if (this.disposed) void unsubscribe().catch(() => {});
        else this.unsubscribeSignIn = unsubscribe;
      },
      // Without launch URLs or a subscription no callback can arrive; nothing is shown.
      () => {},
    );
  }

  /** Unsubscribes the sign-in listener; later outcomes are ignored. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    const unsubscribe = this.unsubscribeSignIn;
    this.unsubscribeSignIn = null;
    if (unsubscribe !== null) void unsubscribe().catch(() => {});
  }

  /** What the ended session left for this one, handed over once. */
  takeKeptWork(): KeptWork | null {
    const work = this.keptWork;
    this.keptWork = null;
    return work;
  }

  /** Turns a failure into the error text; an ended session ends here too. */
  handleError(error: unknown, locale: Locale, extra: Partial<WorkspaceState> = {}): void {
    const patch: Partial<WorkspaceState> = { ...extra, errorText: errorMessage(locale, error) };
    if (isUnauthenticated(error)) {
      this.keepWork();
      this.host.deps.clearSession();
      this.sessions.moveOn();
      Object.assign(patch, { session: null, projects: [], selectedProjectId: null });
    }
    this.host.update(patch);
  }

  /**
   * A failure of an answer whose context may have gone: nothing of an ended session is shown;
   * a 401 of the live session still ends it; other failures show only while their context holds.
   */
  fail(error: unknown, locale: Locale, session: Ticket, current: boolean, extra?: Partial<WorkspaceState>): void {
    if (!this.sessions.holds(session)) return;
    if (current) this.handleError(error, locale, extra);
    else if (isUnauthenticated(error)) this.handleError(error, locale);
  }

  private readonly onSignInSuccess = (result: SignInResult): void => {
    if (this.disposed) return;
    const replacing = this.host.state().session !== null;
    this.sessions.moveOn();
    // Work kept from an ended session goes only to the same user.
    const user = sessionUser(result);
    if (this.keptWork !== null && (user === null || this.keptWork.user !== user)) this.keptWork = null;
    const patch: Partial<WorkspaceState> = { session: result, signingIn: false, errorText: null };
    // Another session replaces this one: its projects must not stay on show under the new one.
    if (replacing) Object.assign(patch, { projects: [], selectedProjectId: null });
    this.host.update({ ...patch, ...this.busy.flags() });
  };

  private readonly onSignInFailure = (error: unknown): void => {
    if (this.disposed) return;
    // A stale callback (the back button, a second click on the link) while signed in, with no sign-in
    // started, concerns nothing the user is doing.
    if (error instanceof DesktopAuthError && this.host.state().session !== null && !this.host.deps.isSignInPending()) {
      return;
    }
    const key =
      error instanceof DesktopAuthError ? (error.code === "cancelled" ? "authCancelled" : "authInvalid") : "authFailed";
    this.host.update({ signingIn: false, errorText: translate(this.listenerLocale, key) });
  };

  /** Keeps the selected project and what was typed there, for the same user's next sign-in. */
  private keepWork(): void {
    const s = this.host.state();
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
}
