// The set-up the client suites share: the real stand-in over HTTP, a client signed in to it afresh
// before each test, and helpers that read a rejected call.
import { afterAll, beforeAll, beforeEach, expect } from "vitest";
import { startLocalService, type LocalService } from "../../tests/support/local-service";
import { ApiError } from "./api-error";
import { ServiceClient } from "./client";

/** The stand-in of the running test file: a live binding, set before its first test. */
export let service: LocalService;
/** The client of the running test: a live binding, replaced before each test. */
export let client: ServiceClient;

/**
 * Registers, for the calling test file, one stand-in for all its tests, and before each test the
 * stand-in reset and a new client on its origin holding a fresh token; faults stand in for answers
 * the demo data never gives.
 */
export function useSignedInClient(): void {
  beforeAll(async () => {
    service = await startLocalService({ port: 0, control: true, draftStepMs: 30 });
  });
  afterAll(async () => {
    await service?.stop();
  });
  beforeEach(async () => {
    await service.reset();
    client = new ServiceClient(service.origin);
    client.setAccessToken((await service.signIn()).accessToken);
  });
}

/** What `call` rejected with; fails the test when it resolves. */
export async function rejection(call: Promise<unknown>): Promise<unknown> {
  return call.then(
    (value) => expect.unreachable(`resolved with ${JSON.stringify(value)}`),
    (error: unknown) => error,
  );
}

/** The `ApiError` that `call` rejected with; fails the test on any other outcome. */
export async function apiRejection(call: Promise<unknown>): Promise<ApiError> {
  const error = await rejection(call);
  expect(error).toBeInstanceOf(ApiError);
  return error as ApiError;
}
