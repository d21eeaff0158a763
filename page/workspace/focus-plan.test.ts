import { describe, expect, it } from "vitest";
import { normalizeDraft, normalizeProject } from "../service/model";
import { derive, initialState, type WorkspaceState } from "./controller-state";
import { planFocus, type FocusPlace } from "./focus-plan";

const session = { accessToken: "t", user: { name: "Mara", email: "m@example.test" } };
const project = normalizeProject({ id: 1, projectName: "Trattoria Sole", permissions: { allowedModules: ["faq"] } });
const draft = (status: string) => normalizeDraft({ id: "d1", projectId: 1, status, diff: [] });

const base: WorkspaceState = { ...initialState("de"), session, projects: [project], selectedProjectId: 1 };
const at = (patch: Partial<WorkspaceState>) => derive({ ...base, ...patch });

describe("planFocus", () => {
  const steps: [string, Partial<WorkspaceState>, Partial<WorkspaceState>, FocusPlace | null, FocusPlace | null][] = [
    ["waiting for the browser", { session: null }, { session: null, signingIn: true }, null, "signIn"],
    ["sign-in failed", { session: null, signingIn: true }, { session: null, errorText: "x" }, null, "signIn"],
    ["signed in", { session: null }, { projectsState: "loading", selectedProjectId: null }, null, "projectList"],
    ["first list in", { projectsState: "loading" }, { projectsState: "ready" }, "projectList", "workspace"],
    ["a reload that keeps the place", { projectsState: "loading" }, { projectsState: "ready" }, "language", null],
    ["load failed", { projectsState: "loading" }, { projectsState: "error", errorText: "x" }, null, "retry"],
    ["retry pressed", { projectsState: "error", errorText: "x" }, { projectsState: "loading" }, "retry", "projectList"],
    ["preview requested", { creating: true }, { creating: true, draft: draft("queued") }, null, "draft"],
    ["preview ready", { draft: draft("processing") }, { draft: draft("ready") }, "draft", "draft"],
    ["still building", { draft: draft("queued") }, { draft: draft("processing") }, "draft", null],
    ["published", { draft: draft("ready"), publishing: true }, { draft: draft("published") }, null, "published"],
    ["create failed", { creating: true }, { errorText: "x" }, null, "create"],
    [
      "create failed, the preview on show before kept",
      { creating: true },
      { draft: draft("ready"), errorText: "x" },
      null,
      "create",
    ],
    [
      "connect refused",
      { connecting: true, apiKey: "k" },
      { apiKey: "k", integrationMessage: { ok: false, text: "x" } },
      null,
      "connect",
    ],
    [
      "connect refused, the key emptied meanwhile",
      { connecting: true, apiKey: "k" },
      { integrationMessage: { ok: false, text: "x" } },
      null,
      "integrationMessage",
    ],
    [
      "connected",
      { connecting: true, apiKey: "k" },
      { integrationMessage: { ok: true, text: "x" } },
      null,
      "integrationMessage",
    ],
    [
      "publish failed",
      { draft: draft("ready"), publishing: true },
      { draft: draft("ready"), errorText: "x" },
      null,
      "publish",
    ],
    ["a failed poll", { draft: draft("queued") }, { draft: draft("queued"), errorText: "x" }, "draft", null],
    ["signed out or session ended", {}, { session: null, projects: [], selectedProjectId: null }, null, "signIn"],
    ["language switched", {}, { locale: "en" }, null, "language"],
  ];

  it.each(steps)("%s", (_, before, after, last, place) => {
    expect(planFocus(at(before), at(after), last)?.place ?? null).toBe(place);
  });

  it("starts on the sign-in button, and nowhere when a session is already there", () => {
    expect(planFocus(null, derive(initialState("de")), null)?.place).toBe("signIn");
    expect(planFocus(null, at({}), null)).toBeNull();
  });
});
