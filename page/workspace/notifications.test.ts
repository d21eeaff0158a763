import { describe, expect, it, vi } from "vitest";
import type { Draft, DraftStatus, Project } from "../service/model";
import { translate } from "./catalogue";
import { draftOutcome, watchForNotifications, type NotificationDeps } from "./notifications";

const draft = (status: DraftStatus, id = "d1") => ({ id, status }) as unknown as Draft;
const project = { id: 7, name: "Gasthaus Linde" } as unknown as Project;

describe("draftOutcome", () => {
  it.each([
    { before: draft("processing"), after: draft("ready"), outcome: "ready" },
    { before: draft("queued"), after: draft("failed"), outcome: "failed" },
    { before: draft("ready"), after: draft("published"), outcome: "published" },
    { before: draft("processing"), after: draft("processing"), outcome: null },
    { before: null, after: draft("ready"), outcome: null },
    { before: draft("processing", "d1"), after: draft("ready", "d2"), outcome: null },
    { before: draft("ready"), after: draft("failed"), outcome: null },
  ])("$before.status → $after.status: $outcome", ({ before, after, outcome }) => {
    expect(draftOutcome(before, after)).toBe(outcome);
  });
});

function fakeController() {
  let state = { draft: null as Draft | null, locale: "de", selectedProject: project, projects: [project] };
  const listeners: (() => void)[] = [];
  return {
    getState: () => state as never,
    subscribe: (listener: () => void) => {
      listeners.push(listener);
      return () => listeners.splice(listeners.indexOf(listener), 1);
    },
    selectProject: vi.fn(),
    set(patch: Partial<typeof state>) {
      state = { ...state, ...patch };
      listeners.forEach((listener) => listener());
    },
  };
}

function fakeDeps(inside = true) {
  let activated: ((project: string) => void) | null = null;
  const deps: NotificationDeps = {
    isInsideHost: () => inside,
    notify: vi.fn(async () => true),
    onNotificationActivated: vi.fn(async (handler) => {
      activated = handler;
      return async () => {};
    }),
  };
  return { deps, click: (id: string) => activated?.(id) };
}

describe("watchForNotifications", () => {
  it("asks once per outcome, in the page's language, and a click selects the project", async () => {
    const controller = fakeController();
    const { deps, click } = fakeDeps();
    watchForNotifications(controller, deps);
    controller.set({ draft: draft("processing") });
    controller.set({ draft: draft("ready") });
    controller.set({ draft: draft("ready") });
    expect(deps.notify).toHaveBeenCalledTimes(1);
    expect(deps.notify).toHaveBeenCalledWith({
      title: translate("de", "notifyDraftReady"),
      body: `Gasthaus Linde: ${translate("de", "notifyDraftReadyBody")}`,
      project: "7",
    });
    await Promise.resolve();
    click("7");
    expect(controller.selectProject).toHaveBeenCalledWith(7);
  });

  it("does nothing outside the host", () => {
    const controller = fakeController();
    const { deps } = fakeDeps(false);
    watchForNotifications(controller, deps);
    controller.set({ draft: draft("processing") });
    controller.set({ draft: draft("failed") });
    expect(deps.notify).not.toHaveBeenCalled();
    expect(deps.onNotificationActivated).not.toHaveBeenCalled();
  });
});
