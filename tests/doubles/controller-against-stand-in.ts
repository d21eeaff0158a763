// The controller driven as a user would, against the local stand-in of the service: the real client,
// the real browser sign-in through a fake host bridge, and the stand-in's login page.
import { afterAll, afterEach, beforeAll, beforeEach, expect, vi } from "vitest";
import type { WorkspaceController, WorkspaceSnapshot } from "../../page/workspace/controller";
import { MemoryStorage } from "./controller-fakes";
import { FakeHostBridge } from "./fake-host-bridge";
import { startLocalService, type LocalService } from "../support/local-service";

const CONFIG = new URL("../../page/service/config.ts", import.meta.url).pathname;
const CONTROLLER = new URL("../../page/workspace/controller.ts", import.meta.url).pathname;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Starts the stand-in for the file and a fresh controller for each test. Only the polling timers are
 * simulated; requests, their time-outs and the stand-in run in real time.
 */
export function useControllerAgainstStandIn() {
  let service: LocalService;
  let controllerModule: typeof import("../../page/workspace/controller");
  let host: FakeHostBridge;
  let controller: WorkspaceController;
  const pollTimers = new Set<{ run: () => void }>();

  beforeAll(async () => {
    service = await startLocalService({ port: 0, control: true, draftStepMs: 300 });
    // The page's modules read the service origin when they load; point them at this stand-in.
    vi.resetModules();
    vi.doMock(CONFIG, async (importOriginal) => ({
      ...(await importOriginal<typeof import("../../page/service/config")>()),
      SERVICE_ORIGIN: service.origin,
    }));
    controllerModule = (await import(CONTROLLER)) as typeof controllerModule;
  }, 30_000);

  afterAll(async () => {
    vi.doUnmock(CONFIG);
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

  const state = (): WorkspaceSnapshot => controller.getState();

  function firePollTimers(): void {
    const due = [...pollTimers];
    pollTimers.clear();
    for (const timer of due) timer.run();
  }

  return {
    get service() {
      return service;
    },
    get controller() {
      return controller;
    },
    state,
    firePollTimers,

    /** Presses the sign-in button, signs in on the stand-in's login page, and delivers the callback. */
    async signInThroughBrowser(): Promise<void> {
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
    },

    /** Lets the poll timer fire until the draft leaves the pending statuses; returns the statuses seen. */
    async pollUntilSettled(): Promise<string[]> {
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
    },
  };
}
