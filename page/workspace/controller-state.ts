import type { SignInResult } from "../service/client";
import { DEFAULT_LOCALE, type Locale } from "../locale";
import {
  canPublishDraft,
  canRequestChange,
  permissionKey,
  type Draft,
  type Identifier,
  type MenuQuota,
  type Permission,
  type Project,
} from "../service/model";
import type { PhotoProblem } from "./photo-check";

/** The only persisted state: the interface language, under this local-storage key. */
export const LOCALE_STORAGE_KEY = "zavere-zuzezod-uzuroz";

export type ProjectsState = "idle" | "loading" | "ready" | "error";
export type MenuType = "weekly" | "monthly";

export interface IntegrationMessage {
  ok: boolean;
  text: string;
}

/** Every piece of interface state; only the controller changes it. `null` stands for none. */
export interface WorkspaceState {
  locale: Locale;
  session: SignInResult | null;
  signingIn: boolean;
  /** The browser is being asked to open the login page; the sign-in button waits only for this. */
  openingBrowser: boolean;
  projects: readonly Project[];
  selectedProjectId: Identifier | null;
  projectsState: ProjectsState;
  /** A finished text: it keeps its language when the language changes. */
  errorText: string | null;
  /** The `permissionKey` of the chosen area; empty for none. */
  selectedPermissionKey: string;
  promptText: string;
  menuPhoto: File | null;
  /** Why the last file offered as the photo was not taken; null once one is taken or the field is left. */
  menuPhotoProblem: PhotoProblem | null;
  draft: Draft | null;
  /** The pending draft has taken longer than usual; polls come less often. */
  previewSlow: boolean;
  creating: boolean;
  publishing: boolean;
  reviewed: boolean;
  apiKey: string;
  connecting: boolean;
  integrationMessage: IntegrationMessage | null;
}

export interface DerivedValues {
  selectedProject: Project | null;
  selectedPermission: Permission | null;
  menuType: MenuType | null;
  /** The quota entry of `menuType`; null also when the project has no entry for it. */
  selectedQuota: MenuQuota | null;
  /** Everything `requestPreview` needs is there (the busy flag aside: the button also waits for it). */
  canCreatePreview: boolean;
  /** The draft on show may be published from the selected project once the consent box is ticked. */
  canPublish: boolean;
}

/** What the views read: the state record with its derived values. */
export type WorkspaceSnapshot = Readonly<WorkspaceState & DerivedValues>;

/** Exactly "en" selects English; anything else, an absent key or unreadable storage included, German. */
export function localeFromStored(value: string | null | undefined): Locale {
  return value === "en" ? "en" : DEFAULT_LOCALE;
}

export function initialState(locale: Locale): WorkspaceState {
  return {
    locale,
    session: null,
    signingIn: false,
    openingBrowser: false,
    projects: [],
    selectedProjectId: null,
    projectsState: "idle",
    errorText: null,
    selectedPermissionKey: "",
    promptText: "",
    menuPhoto: null,
    menuPhotoProblem: null,
    draft: null,
    previewSlow: false,
    creating: false,
    publishing: false,
    reviewed: false,
    apiKey: "",
    connecting: false,
    integrationMessage: null,
  };
}

export function menuTypeOf(permission: Permission | null): MenuType | null {
  if (permission === null || permission.moduleId !== "restaurant_menus") return null;
  const first = permission.actions[0];
  return first === "weekly" || first === "monthly" ? first : null;
}

/**
 * The selected project of a list, remembered for the last list and id: every keystroke derives the
 * view anew, and a search through tens of thousands of projects must not be part of it.
 */
let lastLookup: { projects: readonly Project[]; id: Identifier | null; found: Project | null } | null = null;

function projectById(projects: readonly Project[], id: Identifier | null): Project | null {
  if (lastLookup !== null && lastLookup.projects === projects && lastLookup.id === id) return lastLookup.found;
  const found = id === null ? null : (projects.find((project) => project.id === id) ?? null);
  lastLookup = { projects, id, found };
  return found;
}

export function derive(state: WorkspaceState): WorkspaceSnapshot {
  const selectedProject = projectById(state.projects, state.selectedProjectId);
  const selectedPermission =
    selectedProject?.permissions.find((permission) => permissionKey(permission) === state.selectedPermissionKey) ??
    null;
  const menuType = menuTypeOf(selectedPermission);
  const quota = menuType === null ? undefined : selectedProject?.menuQuota?.[menuType];
  const selectedQuota = typeof quota === "object" && quota !== null ? quota : null;
  const canCreatePreview =
    (state.promptText.trim() !== "" || state.menuPhoto !== null) &&
    canRequestChange(selectedProject, selectedPermission) &&
    selectedQuota?.remaining !== 0;
  return {
    ...state,
    selectedProject,
    selectedPermission,
    menuType,
    selectedQuota,
    canCreatePreview,
    canPublish: canPublishDraft(selectedProject, state.draft),
  };
}
