import { isDraftPending } from "../service/model";
import type { WorkspaceSnapshot } from "./controller-state";
import type { FocusPlace } from "./views/focus-targets";

/*
 * Focus is moved to named places. Some screen readers (Orca with WebKit) announce a change only when
 * focus lands on something named, and a focused element that leaves the page drops focus to the top of
 * the document; so after each step of the job focus goes where the job continues. The places are the
 * views' own: each view marks the element of its place (views/focus-targets.ts).
 */
export type { FocusPlace } from "./views/focus-targets";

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
