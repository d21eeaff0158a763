// Test doubles for the workspace controller: a client whose every call waits for the test to answer it,
// and the sign-in functions with hooks to deliver outcomes.
import { vi } from "vitest";
import { ApiError } from "../../page/service/api-error";
import type { SignInResult } from "../../page/service/client";
import { normalizeDraft, normalizeProject, type Draft, type Project } from "../../page/service/model";
import { WorkspaceController } from "../../page/workspace/controller";
import type { ControllerDeps, LocaleStorage, WorkspaceClient } from "../../page/workspace/controller-deps";

type Method = keyof WorkspaceClient;

export interface PendingCall {
  method: Method;
  args: unknown[];
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

/** Every call stays open until the test answers it, so answers can be given in any order. */
export class ControlledClient implements WorkspaceClient {
  readonly calls: PendingCall[] = [];
  readonly log: { method: Method; args: unknown[] }[] = [];

  private call(method: Method, args: unknown[]): Promise<never> {
    this.log.push({ method, args });
    return new Promise((resolve, reject) => {
      this.calls.push({ method, args, resolve: resolve as (value: unknown) => void, reject });
    });
  }

  listProjects = (...args: unknown[]) => this.call("listProjects", args);
  getProject = (...args: unknown[]) => this.call("getProject", args);
  prepareRestaurantMenu = (...args: unknown[]) => this.call("prepareRestaurantMenu", args);
  createDraft = (...args: unknown[]) => this.call("createDraft", args);
  getDraft = (...args: unknown[]) => this.call("getDraft", args);
  publishDraft = (...args: unknown[]) => this.call("publishDraft", args);
  connectMailerLite = (...args: unknown[]) => this.call("connectMailerLite", args);

  /** The oldest open call of `method`, removed from the open list. */
  take(method: Method): PendingCall {
    const index = this.calls.findIndex((call) => call.method === method);
    if (index < 0)
      throw new Error(`no open ${method} call (open: ${this.calls.map((c) => c.method).join(", ") || "none"})`);
    return this.calls.splice(index, 1)[0]!;
  }

  open(method: Method): number {
    return this.calls.filter((call) => call.method === method).length;
  }

  count(method: Method): number {
    return this.log.filter((call) => call.method === method).length;
  }
}

export class MemoryStorage implements LocaleStorage {
  readonly values = new Map<string, string>();
  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.values.set(key, value);
  }
}

/** Lets every queued promise reaction run (real macrotask, untouched by fake timers). */
export function settle(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}

export function project(id: string | number, extra: Record<string, unknown> = {}): Project {
  return normalizeProject({
    id,
    projectName: `Project ${id}`,
    permissions: {
      allowedModules: ["restaurant_menus", "contact_info"],
      allowedActions: { restaurant_menus: ["weekly", "monthly"] },
    },
    subscription: { status: "active", canPublish: true, readOnly: false },
    menuQuota: { weekly: { remaining: 2 } },
    integrations: { mailerlite: { available: true, locked: false, connected: false } },
    ...extra,
  });
}

export function draft(id: string | number, status: string, projectId: string | number = 1): Draft {
  return normalizeDraft({
    id,
    projectId,
    moduleId: "restaurant_menus",
    prompt: "p",
    status,
    diff: [{ field: "price", before: 1, after: 2 }],
  });
}

export const ADA: SignInResult = { accessToken: "token-ada", user: { name: "Ada", email: "ada@example.test" } };

export function setup(options: { stored?: string | null; insideHost?: boolean; deps?: Partial<ControllerDeps> } = {}) {
  const client = new ControlledClient();
  const storage = new MemoryStorage();
  if (options.stored !== undefined && options.stored !== null) storage.setItem("zavere-zuzezod-uzuroz", options.stored);
  const root = {
    lang: "",
    setAttribute(name: string, value: string) {
      if (name === "lang") this.lang = value;
    },
  };
  let onSuccess: ((result: SignInResult) => void) | null = null;
  let onFailure: ((error: unknown) => void) | null = null;
  const hooks = {
    startSignIn: vi.fn<(locale: string) => Promise<void>>(async () => {}),
    clearSession: vi.fn(),
    isSignInPending: vi.fn(() => false),
    unsubscribe: vi.fn(async () => {}),
    openExternal: vi.fn<(url: string) => Promise<void>>(async () => {}),
    openWindow: vi.fn<(url: string, target: string, features: string) => void>(),
    notify: vi.fn<ControllerDeps["notify"]>(async () => true),
    onNotificationActivated: vi.fn<ControllerDeps["onNotificationActivated"]>(async () => async () => {}),
  };
  // The window's focus and online events, fired by the test.
  const wake = new Map<string, Set<() => void>>();
  const wakeEvents = {
    add: (type: string, listener: () => void) => {
      if (!wake.has(type)) wake.set(type, new Set());
      wake.get(type)!.add(listener);
    },
    remove: (type: string, listener: () => void) => wake.get(type)?.delete(listener),
    fire: (type: string) => [...(wake.get(type) ?? [])].forEach((listener) => listener()),
    count: (type: string) => wake.get(type)?.size ?? 0,
  };
  const controller = new WorkspaceController({
    client,
    storage: () => storage,
    rootElement: () => root,
    startSignIn: hooks.startSignIn,
    clearSession: hooks.clearSession,
    isSignInPending: hooks.isSignInPending,
    listenForSignIn: async (success, failure) => {
      onSuccess = success;
      onFailure = failure;
      return hooks.unsubscribe;
    },
    isInsideHost: () => options.insideHost ?? true,
    openExternal: hooks.openExternal,
    openWindow: hooks.openWindow,
    notify: hooks.notify,
    onNotificationActivated: hooks.onNotificationActivated,
    wakeEvents,
    serviceOrigin: "https://service.test",
    ...options.deps,
  });
  const snapshots: ReturnType<WorkspaceController["getState"]>[] = [];
  controller.subscribe(() => snapshots.push(controller.getState()));
  controller.start();

  return {
    controller,
    client,
    storage,
    root,
    hooks,
    wakeEvents,
    snapshots,
    get state() {
      return controller.getState();
    },
    succeed(result: SignInResult = ADA) {
      if (onSuccess === null) throw new Error("sign-in listener not installed");
      onSuccess(result);
    },
    failSignIn(error: unknown) {
      if (onFailure === null) throw new Error("sign-in listener not installed");
      onFailure(error);
    },
    /** Signs in and answers the first project load with `projects`. */
    async signedIn(projects: Project[] = [project(1), project(2)]) {
      await settle();
      this.succeed();
      client.take("listProjects").resolve(projects);
      await settle();
    },
  };
}

export type Harness = ReturnType<typeof setup>;

export const unauthenticated = () => new ApiError("Unauthorized", 401, "unauthenticated");
export const photo = () => new File([new Uint8Array([1, 2, 3])], "menu.jpg", { type: "image/jpeg" });

/** Signed in with the first project selected and a draft of `status` created from a text request. */
export async function withDraft(status = "queued", t: Harness = setup()): Promise<Harness> {
  await t.signedIn();
  t.controller.setPromptText("New lunch prices");
  void t.controller.requestPreview();
  t.client.take("createDraft").resolve(draft(10, status));
  await settle();
  return t;
}
