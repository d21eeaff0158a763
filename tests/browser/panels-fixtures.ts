// Service answers for the panel tests, served through the browser context's routes so each
// test can put the workspace into exactly the state it needs (sign-in still goes to the stand-in).
import type { Page, Route } from "playwright-core";
import type { AppPage } from "./harness";

const API = "/api/desktop-control";

/** A 1×1 PNG: the smallest real photo a user could attach. */
export const TINY_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
);
export const photo = (name = "menu.png") => ({ name, mimeType: "image/png", buffer: TINY_PNG });

export interface ServerProject {
  id: string | number;
  projectName?: string;
  permissions?: { allowedModules?: string[]; allowedActions?: Record<string, string[]> };
  subscription?: { status: string; canPublish?: boolean; readOnly?: boolean } | null;
  menuQuota?: Record<string, { remaining: number }> | null;
  integrations?: Record<string, unknown> | null;
}

export const ACTIVE = { status: "active", canPublish: true, readOnly: false };
export const PAST_DUE = { status: "past_due", canPublish: false, readOnly: true };
export const READ_ONLY_ACTIVE = { status: "active", canPublish: true, readOnly: true };

let nextId = 1000;
/** A fresh project id: a new id makes the workspace select it and reset the per-project state. */
export const freshId = () => `p-${nextId++}`;

/** Weekly and monthly menus plus website copy, an active subscription and an open e-mail integration. */
export function serverProject(over: Partial<ServerProject> = {}): ServerProject {
  const id = over.id ?? freshId();
  return {
    id,
    projectName: `Trattoria ${id}`,
    permissions: {
      allowedModules: ["restaurant_menus", "website_copy"],
      allowedActions: { restaurant_menus: ["weekly", "monthly"] },
    },
    subscription: ACTIVE,
    menuQuota: { weekly: { remaining: 2 }, monthly: { remaining: 3 } },
    integrations: { mailerlite: { available: true, locked: false, connected: false } },
    ...over,
  };
}

export interface ServerDraft {
  id: string | number;
  projectId: string | number;
  moduleId: string;
  prompt: string;
  status: string;
  diff?: unknown[];
  error?: string;
  previewUrl?: string;
  proposedContent?: unknown;
  currentContent?: unknown;
}

export function serverDraft(projectId: string | number, status: string, over: Partial<ServerDraft> = {}): ServerDraft {
  return {
    id: `d-${nextId++}`,
    projectId,
    moduleId: "restaurant_menus",
    prompt: "Lunch menu for next week",
    status,
    diff: [
      { field: "menu_title", before: "Mittagstisch KW 10", after: "Mittagstisch KW 11" },
      { field: "price", before: 12.5, after: 13 },
      { field: "note", before: null, after: "Vegan on request" },
    ],
    ...over,
  };
}

type Gate = { promise: Promise<void>; open: () => void };
function gate(): Gate {
  let open!: () => void;
  const promise = new Promise<void>((resolve) => (open = resolve));
  return { promise, open };
}

/**
 * A scripted service for one app: the project list, the draft that create/poll/publish answer,
 * the connect answer, and gates that hold a request (to catch a busy state) until released.
 */
export class ScriptedService {
  projects: ServerProject[] = [];
  /** What POST /drafts answers with; each GET /drafts/:id answers the latest draft. */
  draft: ServerDraft | null = null;
  /** Status the draft takes when it is published. */
  publishedStatus = "published";
  mailerlite: Record<string, unknown> = { available: true, locked: false, connected: true, keyHint: "••••7c1e" };
  readonly connectBodies: unknown[] = [];
  private held = new Map<string, Gate>();

  private constructor(private readonly app: AppPage) {}

  static async install(app: AppPage): Promise<ScriptedService> {
    const service = new ScriptedService(app);
    const origin = app.serviceOrigin;
    await app.context.route(`${origin}${API}/projects`, (route) =>
      service.answer(route, "projects", () => ({ projects: service.projects })),
    );
    await app.context.route(`${origin}${API}/drafts`, (route) =>
      service.answer(route, "create", () => {
        if (!service.draft) throw new Error("no scripted draft");
        return { draft: service.draft };
      }),
    );
    await app.context.route(`${origin}${API}/drafts/*`, (route) =>
      service.answer(route, "poll", () => ({ draft: service.draft })),
    );
    await app.context.route(`${origin}${API}/drafts/*/publish`, (route) =>
      service.answer(route, "publish", () => {
        if (service.draft) service.draft = { ...service.draft, status: service.publishedStatus };
        return {};
      }),
    );
    await app.context.route(`${origin}${API}/integrations/mailerlite`, (route) =>
      service.answer(route, "connect", () => {
        service.connectBodies.push(route.request().postDataJSON());
        return { mailerlite: service.mailerlite };
      }),
    );
    return service;
  }

  /** Holds the next requests of this kind until the returned function is called. */
  hold(kind: "projects" | "create" | "poll" | "publish" | "connect"): () => void {
    const g = gate();
    this.held.set(kind, g);
    return () => {
      this.held.delete(kind);
      g.open();
    };
  }

  private async answer(route: Route, kind: string, body: () => unknown): Promise<void> {
    if (route.request().method() === "OPTIONS") return route.fallback();
    const held = this.held.get(kind);
    if (held) await held.promise;
    await route.fulfill({
      status: 200,
      contentType: "application/json",
      headers: { "Access-Control-Allow-Origin": new URL(this.app.page.url()).origin },
      body: JSON.stringify(body()),
    });
  }

  /** Serves `projects` and reloads the list through the header's refresh button. */
  async showProjects(...projects: ServerProject[]): Promise<void> {
    this.projects = projects;
    await reloadProjects(this.app.page);
  }
}

export async function reloadProjects(page: Page): Promise<void> {
  const answered = page.waitForResponse((r) => r.url().endsWith(`${API}/projects`) && r.request().method() === "GET");
  await page.locator(".workspace-header .icon-button").click();
  await answered;
  await page.locator(".loading-grid").waitFor({ state: "detached" });
}
