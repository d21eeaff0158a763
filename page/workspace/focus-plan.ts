import { isDraftPending } from "../service/model";
import type { WorkspaceSnapshot } from "./controller-state";

/**
 * The named places focus is moved to. Some screen readers (Orca with WebKit) announce a change only
 * when focus lands on something named, and a focused element that leaves the page drops focus to
 * the top of the document; so after each step of the job focus goes where the job continues.
 */
export const focusPlaces = {
  /** The sign-in button, described by the intro or by the error text. */
  signIn: ".sign-in-button",
  /** The project list, while the first list (or the list after a failed one) loads. */
  projectList: "nav.project-nav",
  /** The project list's active option (its one Tab stop), where a rebuilt list keeps the user's place. */
  projectOption: '.project-nav-item[tabindex="0"]',
  /** The main area, named by the selected project's title. */
  workspace: "main.workspace",
  /** The header's refresh button. */
  refresh: ".workspace-header .icon-button",
  /** The load-failure card's retry button, described by the error text. */
  retry: ".empty-state .secondary-button",
  /** The create button, described by the error text after a failed request. */
  create: ".prompt-footer .primary-button",
  /** The menu photo field, described by the file it holds or by why it took none. */
  photo: "#menu-photo",
  /** The e-mail panel's connect button, described by its failure line after a failed connect. */
  connect: ".integration-form .primary-button",
  /** The e-mail panel's result line, a named region. */
  integrationMessage: ".integration-message",
  /** The draft panel in whichever form it takes: building, details needed, failed or preview. */
  draft: ".control-main > .processing, .control-main > .preview-panel",
  /** The publish button, described by the error text after a failed publish. */
  publish: ".publish-button",
  published: ".published-message",
  /** The language button of the current language. */
  language: '.language-switcher button[data-active="true"]',
} as const;

export type FocusPlace = keyof typeof focusPlaces;

export interface FocusMove {
  place: FocusPlace;
  /**
   * Places focus may be taken from besides nowhere (the document's body) and the place focus was last
   * moved to: the control that started the step. Anywhere else the user has moved on and keeps focus.
   */
  from: readonly FocusPlace[];
}

const move = (place: FocusPlace, ...from: FocusPlace[]): FocusMove => ({ place, from });

/**
 * Where focus goes after the change from `before` to `after`; null when it stays. `before` is null
 * at the start. `last` is the place focus was last moved to.
 */
export function planFocus(
  before: WorkspaceSnapshot | null,
  after: WorkspaceSnapshot,
  last: FocusPlace | null,
): FocusMove | null {
  if (before === null) return after.session === null ? move("signIn") : null;
  // The whole tree is built anew in the new language: the user's place is the language button.
  if (before.locale !== after.locale) return move("language");

  if (after.session === null) {
    if (before.session !== null) return move("signIn");
    // Waiting for the browser, or the sign-in failed: the rebuilt button says which.
    const waiting = !before.signingIn && after.signingIn;
    const failed = after.errorText !== null && after.errorText !== before.errorText;
    return waiting || failed ? move("signIn", "signIn") : null;
  }
  if (before.session === null) return move("projectList");

  if (before.projectsState === "loading" && after.projectsState === "error") {
    return move("retry", "retry", "refresh", "projectList", "workspace");
  }
  // Retry takes its card away: focus waits on the project list, as for the first list.
  if (before.projectsState === "error" && after.projectsState === "loading") return move("projectList", "retry");
  if (before.projectsState === "loading" && after.projectsState === "ready" && last === "projectList") {
    return after.selectedProject !== null ? move("workspace") : null;
  }

  const connected = planConnectFocus(before, after);
  if (connected !== null) return connected;

  const failed = after.errorText !== null && after.errorText !== before.errorText;
  // A failed request leaves the preview that was on show; the user's place is still the create button.
  if (failed && before.creating && !after.creating) return move("create", "create");

  const draftBefore = before.draft;
  const draftAfter = after.draft;
  if (draftAfter !== null && draftAfter.status === "published" && draftBefore?.status !== "published") {
    return move("published", "publish");
  }
  if (draftAfter !== null && (draftBefore === null || draftBefore.id !== draftAfter.id)) {
    return move("draft", "create");
  }
  if (draftAfter !== null && draftBefore !== null && isDraftPending(draftBefore.status)) {
    if (!isDraftPending(draftAfter.status)) return move("draft");
  }

  if (failed && before.publishing && !after.publishing && draftAfter !== null) return move("publish", "publish");
  return null;
}

/**
 * After a connect: a failure is read on the connect button it describes while the button can be pressed again;
 * otherwise (a success empties the key, so the button is disabled) focus goes to the result line.
 */
function planConnectFocus(before: WorkspaceSnapshot, after: WorkspaceSnapshot): FocusMove | null {
  const message = after.integrationMessage;
  if (!before.connecting || after.connecting || message === null) return null;
  const pressable = after.apiKey.trim() !== "" && after.selectedProject?.integrations?.mailerlite?.locked !== true;
  return !message.ok && pressable ? move("connect", "connect") : move("integrationMessage", "connect");
}
