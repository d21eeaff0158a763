import type { Locale } from "../locale";
import { isDraftPending, permissionKey, type Identifier } from "../service/model";
import type { ControllerDeps } from "./controller-deps";
import { LOCALE_STORAGE_KEY, type WorkspaceSnapshot, type WorkspaceState } from "./controller-state";
import type { Cleanup, StoreEffect } from "./store";

/** What the effects reach in the controller: its flows and its outside world. */
export interface EffectHost {
  deps: Pick<ControllerDeps, "rootElement" | "storage">;
  update(patch: Partial<WorkspaceState>): void;
  /** Keeps the language for the sign-in failure handler, which runs outside any action. */
  rememberLocale(locale: Locale): void;
  /** Installs the sign-in listener, which reports every sign-in outcome from then on. */
  listenForSignIn(): void;
  loadProjects(): Promise<void>;
  /** Marks the answers still expected for the previous project and its draft as stale. */
  leaveProject(): void;
  /** The busy flags of the requests that belong to the project and session now on show. */
  busyFlags(): Pick<WorkspaceState, "creating" | "publishing" | "connecting">;
  /** Polls the draft until it is final; the cleanup stops it. */
  startPolling(draftId: Identifier): Cleanup;
  /** Tells the desktop of the shown draft's outcomes and follows clicks on those notices; the cleanup stops it. */
  watchNotifications(): Cleanup;
}

/** The controller's six effects, in the order they run after every change whose trigger values moved. */
export function workspaceEffects(host: EffectHost): readonly StoreEffect<WorkspaceSnapshot>[] {
  return [
    {
      name: "language",
      trigger: (s) => [s.locale],
      run: (s) => {
        host.rememberLocale(s.locale);
        host.deps.rootElement()?.setAttribute("lang", s.locale);
        try {
          host.deps.storage()?.setItem(LOCALE_STORAGE_KEY, s.locale);
        } catch {
          // A full or refused storage only costs the remembered language.
        }
      },
    },
    {
      name: "sign-in listener",
      trigger: () => [],
      run: () => host.listenForSignIn(),
    },
    {
      name: "project loading",
      trigger: (s) => [s.session, s.locale],
      run: (s) => {
        if (s.session !== null) void host.loadProjects();
      },
    },
    {
      name: "per-project reset",
      trigger: (s) => [s.selectedProject === null ? null : s.selectedProject.id],
      run: (s) => {
        host.leaveProject();
        const first = s.selectedProject?.permissions[0];
        host.update({
          selectedPermissionKey: first === undefined ? "" : permissionKey(first),
          draft: null,
          reviewed: false,
          promptText: "",
          menuPhoto: null,
          apiKey: "",
          integrationMessage: null,
          previewSlow: false,
          ...host.busyFlags(),
        });
      },
    },
    {
      name: "draft polling",
      trigger: (s) => [s.draft?.id, s.draft?.status, s.locale],
      run: (s) => {
        const draft = s.draft;
        if (draft === null || !isDraftPending(draft.status)) return;
        return host.startPolling(draft.id);
      },
    },
    {
      // Installed once: it compares each settled draft with the one before, as the user saw them.
      name: "notifications",
      trigger: () => [],
      run: () => host.watchNotifications(),
    },
  ];
}
