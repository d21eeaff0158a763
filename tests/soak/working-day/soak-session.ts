// What both soaks run against: the stand-in with its control API, and the test build's host set up so
// that the page's heap can be read (see settled-memory.ts).
import { dirname, join } from "node:path";
import { hostExecutable, startAutomatedHost, type AutomatedHost } from "../../support/host-kit";
import { startLocalService, type LocalService } from "../../support/local-service";
import { PREVIEW_STEP_MS } from "./workspace-actions";
import { testServiceOrigin } from "../../support/service-origin";

export interface SoakSession {
  service: LocalService;
  host: AutomatedHost;
}

export async function startSoakSession(): Promise<SoakSession> {
  const origin = testServiceOrigin;
  const service = await startLocalService({
    port: Number(new URL(origin).port),
    control: true,
    draftStepMs: PREVIEW_STEP_MS,
  });
  // JSC reports its heap after each collection on standard error; the page has no other heap figure. The test
  // build's web-process extension runs a full collection when the host gets SIGUSR1.
  const host = await startAutomatedHost({
    browserMode: "approve",
    env: { JSC_logGC: "1", RIROZU_TEST_WEB_EXTENSIONS: join(dirname(hostExecutable()), "test-web-extensions") },
    // SOAK_HOST_LOG keeps what the host and its processes printed (the collections among it) for a closer look.
    log: process.env.SOAK_HOST_LOG,
  });
  return { service, host };
}

export async function stopSoakSession(session: SoakSession | undefined): Promise<void> {
  await session?.host.stop();
  await session?.service.stop();
}
