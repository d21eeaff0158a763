import { createHash, randomBytes } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startLocalService, type LocalService } from "./local-service";

const base64Url = (bytes: Buffer) => bytes.toString("base64url");

describe("startLocalService", () => {
  let service: LocalService;

  beforeAll(async () => {
    service = await startLocalService({ control: true, draftStepMs: 20 });
  });
  afterAll(async () => {
    await service.stop();
  });

  it("signs in through the login form and the PKCE exchange", async () => {
    expect(service.origin).toBe(`http://127.0.0.1:${service.port}`);
    const verifier = base64Url(randomBytes(32));
    const challenge = base64Url(createHash("sha256").update(verifier).digest());
    const state = randomBytes(32).toString("hex");
    const callback = new URL(await service.authorize({ state, codeChallenge: challenge, locale: "en" }));
    expect(`${callback.protocol}//${callback.host}${callback.pathname}`).toBe("rirozu://auth/callback");
    expect(callback.searchParams.get("state")).toBe(state);

    const exchange = await fetch(`${service.origin}/api/desktop-control/auth/exchange`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({
        code: callback.searchParams.get("code"),
        state,
        codeVerifier: verifier,
        callback: "rirozu://auth/callback",
      }),
    });
    expect(exchange.status).toBe(200);
    const { accessToken } = (await exchange.json()) as { accessToken: string };
    const projects = await fetch(`${service.origin}/api/desktop-control/projects`, {
      headers: { Authorization: `Bearer ${accessToken}` },
    });
    expect(projects.status).toBe(200);
  });

  it("injects a fault for a limited number of requests, and reset drops sessions", async () => {
    const { accessToken } = await service.signIn();
    const get = () =>
      fetch(`${service.origin}/api/desktop-control/projects`, { headers: { Authorization: `Bearer ${accessToken}` } });
    await service.fault({
      method: "GET",
      path: "/api/desktop-control/*",
      status: 503,
      body: "down",
      contentType: "text/plain",
      times: 1,
    });
    const faulty = await get();
    expect([faulty.status, faulty.headers.get("content-type"), await faulty.text()]).toEqual([
      503,
      "text/plain",
      "down",
    ]);
    expect((await get()).status).toBe(200);
    const log = await service.requests();
    expect(log.at(-1)?.headers.authorization).toBe(`Bearer ${accessToken}`);

    await service.reset();
    expect((await get()).status).toBe(401);
  });
});

describe("startLocalService failures", () => {
  it("rejects with a clear message when the binary is missing", async () => {
    const saved = process.env.RIROZU_LOCAL_SERVICE;
    process.env.RIROZU_LOCAL_SERVICE = "/nonexistent/rirozu-local-service";
    try {
      await expect(startLocalService()).rejects.toThrow(/does not exist/);
    } finally {
      if (saved === undefined) delete process.env.RIROZU_LOCAL_SERVICE;
      else process.env.RIROZU_LOCAL_SERVICE = saved;
    }
  });

  it("refuses control calls without control mode, and stop ends the process", async () => {
    const service = await startLocalService();
    await expect(service.fault({ path: "*", status: 500 })).rejects.toThrow(/control: true/);
    const control = await fetch(`${service.origin}/__control/reset`, { method: "POST" });
    expect(control.status).toBe(404);
    await service.stop();
    await expect(fetch(`${service.origin}/`)).rejects.toThrow();
  });
});
