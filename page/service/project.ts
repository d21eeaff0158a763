import { humanizeKey } from "./diff-format";
import { isRecord, ownMember, type Identifier } from "./json";

export interface Permission {
  moduleId: string;
  /** English label: the last fallback of the area label. */
  moduleLabel: string;
  actions: string[];
}

export interface Subscription {
  status: string;
  canPublish: boolean;
  readOnly: boolean;
}

export interface MenuQuota {
  remaining: number;
}

/** A missing flag reads as false; records from the connect call are passed on as the service sent them. */
export interface MailerLiteIntegration {
  available?: boolean;
  locked?: boolean;
  connected?: boolean;
  keyHint?: string;
}

export interface ProjectIntegrations {
  mailerlite?: MailerLiteIntegration;
  [name: string]: unknown;
}

export interface Project {
  id: Identifier;
  /** Never empty. */
  name: string;
  permissions: Permission[];
  subscription: Subscription;
  /** Menu type (`weekly`, `monthly`) → allowance; null when the project is not limited. */
  menuQuota: Record<string, MenuQuota> | null;
  integrations?: ProjectIntegrations;
}

export const UNTITLED_PROJECT = "Untitled project";

export const defaultModuleLabels: Readonly<Record<string, string>> = Object.freeze({
  restaurant_menus: "Restaurant menus",
  website_copy: "Website copy",
  business_hours: "Business hours",
  contact_details: "Contact details",
});

function moduleLabelOf(moduleId: string): string {
  const known = ownMember(defaultModuleLabels, moduleId);
  return typeof known === "string" ? known : humanizeKey(moduleId);
}

export function normalizeProject(record: unknown): Project {
  const source = isRecord(record) ? record : {};
  const projectName = ownMember(source, "projectName");
  const project: Project = {
    id: ownMember(source, "id") as Identifier,
    name: typeof projectName === "string" && projectName !== "" ? projectName : UNTITLED_PROJECT,
    permissions: normalizePermissions(ownMember(source, "permissions")),
    subscription: normalizeSubscription(ownMember(source, "subscription")),
    menuQuota: normalizeMenuQuota(ownMember(source, "menuQuota")),
  };
  const integrations = ownMember(source, "integrations");
  if (isRecord(integrations)) project.integrations = integrations as ProjectIntegrations;
  return project;
}

function normalizePermissions(value: unknown): Permission[] {
  const permissions = isRecord(value) ? value : {};
  const modules = ownMember(permissions, "allowedModules");
  if (!Array.isArray(modules)) return [];
  const allowedActions = ownMember(permissions, "allowedActions");
  const result: Permission[] = [];
  for (const moduleId of modules) {
    if (typeof moduleId !== "string") continue;
    const actions = moduleActions(allowedActions, moduleId);
    const moduleLabel = moduleLabelOf(moduleId);
    for (const action of actions) {
      if (typeof action !== "string") continue;
      result.push({ moduleId, moduleLabel, actions: [action] });
    }
  }
  return result;
}

/**
 * A module without an entry (or with no action map at all) allows `update`. An entry that is not a
 * list, or a map that is not an object, is malformed and grants nothing, as an empty list does.
 */
function moduleActions(allowedActions: unknown, moduleId: string): readonly unknown[] {
  if (allowedActions === undefined || allowedActions === null) return ["update"];
  if (!isRecord(allowedActions)) return [];
  const entry = ownMember(allowedActions, moduleId);
  if (entry === undefined) return ["update"];
  return Array.isArray(entry) ? entry : [];
}

function normalizeSubscription(value: unknown): Subscription {
  if (!isRecord(value)) return { status: "unknown", canPublish: false, readOnly: true };
  const status = ownMember(value, "status");
  return {
    status: typeof status === "string" ? status : "unknown",
    canPublish: ownMember(value, "canPublish") === true,
    readOnly: ownMember(value, "readOnly") === true,
  };
}

function normalizeMenuQuota(value: unknown): Record<string, MenuQuota> | null {
  if (!isRecord(value)) return null;
  const quota: Record<string, MenuQuota> = {};
  for (const [menuType, entry] of Object.entries(value)) {
    const remaining = isRecord(entry) ? ownMember(entry, "remaining") : undefined;
    // An entry without a number does not limit that menu type.
    if (typeof remaining === "number" && Number.isFinite(remaining)) {
      Object.defineProperty(quota, menuType, {
        value: { remaining },
        enumerable: true,
        writable: true,
        configurable: true,
      });
    }
  }
  return quota;
}

/** The permission's action to request: `update`, else `edit`, else its first non-empty action, else `update`. */
export function primaryAction(permission: Permission): string {
  const actions = permission.actions;
  if (actions.includes("update")) return "update";
  if (actions.includes("edit")) return "edit";
  const first = actions[0];
  return typeof first === "string" && first !== "" ? first : "update";
}

/** Identifies a permission in the area chooser and the access list, e.g. "restaurant_menus:weekly". */
export function permissionKey(permission: Permission): string {
  return `${permission.moduleId}:${primaryAction(permission)}`;
}

export function subscriptionAllowsPublishing(project: Project): boolean {
  return project.subscription.canPublish === true && project.subscription.readOnly !== true;
}

/** Asking for a preview needs the same subscription state as publishing, and a real action. */
export function canRequestChange(
  project: Project | null | undefined,
  permission: Permission | null | undefined,
): boolean {
  if (!project || !permission) return false;
  return (
    subscriptionAllowsPublishing(project) &&
    permission.actions.some((action) => typeof action === "string" && action.trim() !== "")
  );
}
