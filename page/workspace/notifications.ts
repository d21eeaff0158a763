// A desktop notification when a preview becomes ready or fails, or a publish completes: the host shows it only
// while its window is not the active one. Clicking it brings the window forward on that project.
import type { Locale } from "../locale";
import type { Unsubscribe } from "../service/host-bridge";
import { isDraftPending, type Draft, type Project } from "../service/model";
import { translate, type CatalogueKey } from "./catalogue";
import type { WorkspaceController } from "./controller";
import type { ControllerDeps } from "./controller-deps";

export type DraftOutcome = "ready" | "failed" | "published";

const TEXTS: Record<DraftOutcome, { title: CatalogueKey; body: CatalogueKey }> = {
  ready: { title: "notifyDraftReady", body: "notifyDraftReadyBody" },
  failed: { title: "notifyDraftFailed", body: "notifyDraftFailedBody" },
  published: { title: "notifyPublished", body: "notifyPublishedBody" },
};

/** The host refuses longer texts. */
const MAX_CHARS = 200;

/** What the change from one state of the shown draft to the next means for the user, if anything. */
export function draftOutcome(before: Draft | null, after: Draft | null): DraftOutcome | null {
  if (before === null || after === null || before.id !== after.id || before.status === after.status) return null;
  if (isDraftPending(before.status) && after.status === "ready") return "ready";
  if (isDraftPending(before.status) && after.status === "failed") return "failed";
  if (after.status === "published") return "published";
  return null;
}

function clip(text: string): string {
  const chars = [...text];
  return chars.length <= MAX_CHARS ? text : `${chars.slice(0, MAX_CHARS - 1).join("")}…`;
}

export function notificationFor(locale: Locale, outcome: DraftOutcome, project: Project) {
  const texts = TEXTS[outcome];
  return {
    title: clip(translate(locale, texts.title)),
    body: clip(`${project.name}: ${translate(locale, texts.body)}`),
    project: String(project.id),
  };
}

export type NotificationDeps = Pick<ControllerDeps, "isInsideHost" | "notify" | "onNotificationActivated">;

/**
 * Watches the controller's draft; returns the function that stops watching. Outside the host it does nothing.
 * The controller's notifications effect runs it.
 */
export function watchForNotifications(
  controller: Pick<WorkspaceController, "getState" | "subscribe" | "selectProject">,
  deps: NotificationDeps,
): () => void {
  if (!deps.isInsideHost()) return () => {};
  let previous = controller.getState().draft;
  const stopWatching = controller.subscribe(() => {
    const state = controller.getState();
    const outcome = draftOutcome(previous, state.draft);
    previous = state.draft;
    if (outcome === null || state.selectedProject === null) return;
    deps.notify(notificationFor(state.locale, outcome, state.selectedProject)).catch(() => {});
  });
  let unsubscribe: Unsubscribe | null = null;
  let stopped = false;
  deps
    .onNotificationActivated((id) => {
      const project = controller.getState().projects.find((entry) => String(entry.id) === id);
      if (project !== undefined) controller.selectProject(project.id);
    })
    .then(
      (done) => {
        if (stopped) void done().catch(() => {});
        else unsubscribe = done;
      },
      () => {},
    );
  return () => {
    stopped = true;
    stopWatching();
    if (unsubscribe !== null) void unsubscribe().catch(() => {});
  };
}
