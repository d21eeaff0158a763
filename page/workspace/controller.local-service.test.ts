// The controller driven as a user would, against the local stand-in of the service: the real client,
// the real browser sign-in through a fake host bridge, and the stand-in's login page.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { startLocalService, type LocalService } from "../../tests/support/local-service";
import { FakeHostBridge } from "../../tests/doubles/fake-host-bridge";
import type { WorkspaceController, WorkspaceSnapshot } from "./controller";
import { MemoryStorage } from "../../tests/doubles/controller-fakes";

type ControllerModule = typeof import("./controller");

let service: LocalService;
let controllerModule: ControllerModule;
let host: FakeHostBridge;
let controller: WorkspaceController;

const state = () => controller.getState();
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// Only the polling timers are simulated; requests, their time-outs and the stand-in run in real time.
const pollTimers = new Set<{ run: () => void }>();
function firePollTimers(): void {
  const due = [...pollTimers];
  pollTimers.clear();
  for (const timer of due) timer.run();
}

beforeAll(async () => {
  service = await startLocalService({ port: 0, control: true, draftStepMs: 300 });
  // The page's modules read the service origin when they load; point them at this stand-in.
  vi.resetModules();
  vi.doMock("../service/config", async (importOriginal) => ({
    ...(await importOriginal<typeof import("../service/config")>()),
    SERVICE_ORIGIN: service.origin,
  }));
  controllerModule = await import("./controller");
}, 30_000);

afterAll(async () => {
  vi.doUnmock("../service/config");
  await service?.stop();
});

beforeEach(async () => {
  await service.reset();
  pollTimers.clear();
  host = new FakeHostBridge();
  globalThis.hostBridge = host;
  controller = new controllerModule.WorkspaceController({
    storage: () => new MemoryStorage(),
    rootElement: () => null,
    timers: {
      setTimeout: (run) => {
        const timer = { run };
        pollTimers.add(timer);
        return timer;
      },
      clearTimeout: (timer) => pollTimers.delete(timer as { run: () => void }),
      now: () => Date.now(),
    },
  });
  controller.start();
});

afterEach(() => {
  controller.dispose();
  delete globalThis.hostBridge;
});

/** Presses the sign-in button, signs in on the stand-in's login page, and delivers the callback. */
async function signInThroughBrowser(): Promise<void> {
  await vi.waitFor(() => expect(host.calls.some((call) => call.command === "listen")).toBe(true));
  await controller.signIn();
  // The browser has the login page: the screen waits, the button is free again.
  expect(state()).toMatchObject({ signingIn: true, openingBrowser: false });
  const login = new URL(host.openedUrls().at(-1)!);
  expect(login.origin + login.pathname).toBe(`${service.origin}/de/login`);
  const callback = await service.authorize({
    state: login.searchParams.get("state")!,
    codeChallenge: login.searchParams.get("codeChallenge")!,
    locale: "de",
  });
  host.emit("url-opened", [callback]);
  await vi.waitFor(() => expect(state().projectsState).toBe("ready"), { timeout: 5000 });
}

/** Lets the poll timer fire until the draft leaves the pending statuses; returns the statuses seen. */
async function pollUntilSettled(): Promise<string[]> {
  const seen: string[] = [state().draft!.status];
  const unsubscribe = controller.subscribe(() => {
    const status = state().draft?.status;
    if (status !== undefined && status !== seen.at(-1)) seen.push(status);
  });
  for (
    let round = 0;
    round < 40 && (state().draft?.status === "queued" || state().draft?.status === "processing");
    round++
  ) {
    await sleep(100);
    firePollTimers();
    await sleep(50);
  }
  unsubscribe();
  return seen;
}

describe("against the local service", () => {
  it("signs in, loads the projects, polls a preview to ready, publishes and reloads", async () => {
    await signInThroughBrowser();
    expect(state().session?.user?.email).toBeTruthy();
    const first = state().projects[0]!;
    expect(state().selectedProjectId).toBe(first.id);
    expect(state().selectedPermissionKey).toBe("restaurant_menus:weekly");
    const quotaBefore = state().selectedQuota!.remaining;

    controller.setPromptText("  Replace the soup with Ribollita, 7.50 EUR  ");
    await controller.requestPreview();
    expect(state().creating).toBe(false);
    expect(state().draft?.status).toBe("queued");
    const statuses = await pollUntilSettled();
    expect(statuses[0]).toBe("queued");
    expect(statuses.at(-1)).toBe("ready");
    expect(state().draft!.diff.length).toBeGreaterThan(0);
    expect(state().errorText).toBeNull();

    controller.setReviewed(true);
    await controller.publish();
    expect(state()).toMatchObject({ publishing: false, reviewed: true, projectsState: "ready", errorText: null });
    expect(state().draft?.status).toBe("published");
    expect(state().selectedQuota!.remaining).toBe(quotaBefore - 1);

    const sent = await service.requests();
    // The publish is followed at once by a read of the same draft.
    const draftPath = `/api/desktop-control/drafts/${encodeURIComponent(String(state().draft!.id))}`;
    const publishAt = sent.findIndex((request) => request.target === `${draftPath}/publish`);
    expect(sent[publishAt]).toMatchObject({ method: "POST", body: "{}" });
    expect(sent[publishAt + 1]).toMatchObject({ method: "GET", target: draftPath });
    const created = sent.find(
      (request) => request.method === "POST" && request.target === "/api/desktop-control/drafts",
    );
    expect(JSON.parse(created!.body!)).toMatchObject({
      prompt: "Replace the soup with Ribollita, 7.50 EUR",
      action: "weekly",
    });
  }, 20_000);

  it.each([
    ["its re-read fails: the change went live, so it shows as published", "GET", "", "published", null, 1],
    [
      "the publish itself fails: the ready draft stays, with the error, and nothing reloads",
      "POST",
      "/publish",
      "ready",
      "Draft store unavailable",
      0,
    ],
  ])(
    "a publish whose %s",
    async (_, method, suffix, status, errorText, reloads) => {
      await signInThroughBrowser();
      controller.setPromptText("New dessert: Cannoli 4.50");
      await controller.requestPreview();
      await pollUntilSettled();
      expect(state().draft?.status).toBe("ready");
      const draftId = String(state().draft!.id);
      await service.fault({
        method,
        path: `/api/desktop-control/drafts/${encodeURIComponent(draftId)}${suffix}`,
        status: 500,
        body: { error: "Draft store unavailable" },
        times: 1,
      });
      const loads = async () =>
        (await service.requests()).filter((r) => r.target === "/api/desktop-control/projects").length;
      const loadsBefore = await loads();

      controller.setReviewed(true);
      await controller.publish();
      expect(state()).toMatchObject({ publishing: false, errorText });
      expect(state().draft?.status).toBe(status);
      expect(await loads()).toBe(loadsBefore + reloads);
    },
    20_000,
  );

  it("a revoked token ends the session at the next poll", async () => {
    await signInThroughBrowser();
    controller.setPromptText("Change the soup");
    await controller.requestPreview();
    await service.revokeTokens();
    firePollTimers();
    await vi.waitFor(() => expect(state().session).toBeNull());
    const ended: Partial<WorkspaceSnapshot> = { projects: [], selectedProjectId: null, draft: null };
    expect(state()).toMatchObject(ended);
    expect(state().errorText).toBe("Ihre Sitzung ist abgelaufen. Melden Sie sich erneut an.");
  }, 20_000);

  it("a poll answered with JSON null keeps the pending draft and shows the network text", async () => {
    await signInThroughBrowser();
    controller.setPromptText("Change the soup");
    await controller.requestPreview();
    const pending = state().draft!;
    expect(pending.status).toBe("queued");
    await service.fault({
      method: "GET",
      path: `/api/desktop-control/drafts/${encodeURIComponent(String(pending.id))}`,
      status: 200,
      body: "null",
    });
    firePollTimers();
    await vi.waitFor(() =>
      expect(state().errorText).toBe(
        "Rirozu ist nicht erreichbar. Prüfen Sie Ihre Verbindung und versuchen Sie es erneut.",
      ),
    );
    expect(state().draft).toBe(pending);
  }, 20_000);

  it.each([
    ["no record", { ok: true }],
    ["JSON null", "null"],
  ])(
    "a MailerLite connect answered with %s fails in the panel and keeps the old record",
    async (_name, body) => {
      await signInThroughBrowser();
      const before = state().selectedProject!.integrations?.mailerlite;
      await service.fault({ method: "POST", path: "/api/desktop-control/integrations/mailerlite", status: 200, body });
      controller.setApiKey("ml-key");
      await controller.connectEmail();
      expect(state().integrationMessage).toEqual({
        ok: false,
        text: "Rirozu ist nicht erreichbar. Prüfen Sie Ihre Verbindung und versuchen Sie es erneut.",
      });
      expect(state().apiKey).toBe("ml-key");
      expect(state().selectedProject!.integrations?.mailerlite).toBe(before);
    },
    20_000,
  );
});
