import { describe, expect, it } from "vitest";
import { startLocalService, type RecordedRequest } from "../../tests/support/local-service";
import { REQUEST_TIMEOUT_MS, ServiceClient, uploadTimeoutMs } from "./client";
import { apiRejection, client, service, useSignedInClient } from "./client.fixture";
import { SERVICE_ORIGIN } from "./config";

// The client against the real stand-in over HTTP; faults stand in for answers the demo data never gives.
useSignedInClient();

async function onlyRequest(): Promise<RecordedRequest> {
  const requests = await service.requests();
  expect(requests).toHaveLength(1);
  return requests[0];
}

describe("construction", () => {
  it.each([
    ["http://127.0.0.1:9", "http://127.0.0.1:9"],
    ["http://127.0.0.1:9/", "http://127.0.0.1:9"],
    ["http://127.0.0.1:9//", "http://127.0.0.1:9/"],
  ])("base %s → %s", (base, expected) => {
    expect(new ServiceClient(base).baseUrl).toBe(expected);
  });

  it("is made on the build's service origin, with no token", () => {
    const configured = process.env.RIROZU_SERVICE_ORIGIN ?? "https://rirozu.com";
    expect(SERVICE_ORIGIN).toBe(configured.replace(/\/$/, ""));
    const made = new ServiceClient();
    expect(made.baseUrl).toBe(SERVICE_ORIGIN);
    expect(made.token).toBeNull();
  });
});

describe("requests as sent", () => {
  it("a GET carries Accept and the bearer token but no Content-Type", async () => {
    client.setAccessToken("tok-123");
    await service.fault({ path: "/api/desktop-control/projects", status: 200, body: [] });
    await client.listProjects();
    const request = await onlyRequest();
    expect(request.method).toBe("GET");
    expect(request.headers.accept).toBe("application/json");
    expect(request.headers.authorization).toBe("Bearer tok-123");
    expect(request.headers["content-type"]).toBeUndefined();
    expect(request.headers.cookie).toBeUndefined();
  });

  it.each<[string, string | null]>([
    ["no token", null],
    ["an empty token", ""],
  ])("with %s no call sends Authorization, and the service's 401 is unauthenticated", async (_name, token) => {
    client.setAccessToken(token);
    const error = await apiRejection(client.listProjects());
    expect(error).toMatchObject({ status: 401, code: "unauthenticated", message: "Authentication required." });
    expect((await onlyRequest()).headers.authorization).toBeUndefined();
    expect(client.token).toBe(token === null ? null : "");
  });

  it("the exchange never sends the held token and posts its members in order", async () => {
    client.setAccessToken("held-token");
    await service.fault({
      path: "/api/desktop-control/auth/exchange",
      status: 200,
      body: { accessToken: "new", user: { name: "A" } },
    });
    const result = await client.exchangeAuthCode("c0de", "5tate", "verifier-x");
    expect(result).toEqual({ accessToken: "new", user: { name: "A" } });
    expect(client.token).toBe("held-token"); // the client never sets the token by itself
    const request = await onlyRequest();
    expect(request.method).toBe("POST");
    expect(request.headers.authorization).toBeUndefined();
    expect(request.headers["content-type"]).toBe("application/json");
    expect(request.body).toBe(
      '{"code":"c0de","state":"5tate","codeVerifier":"verifier-x","callback":"rirozu://auth/callback"}',
    );
  });

  it("a 401 from the exchange is unauthenticated too", async () => {
    await service.fault({ path: "/api/desktop-control/auth/exchange", status: 401, body: { error: "Code expired." } });
    const error = await apiRejection(client.exchangeAuthCode("c", "s", "v"));
    expect(error).toMatchObject({ status: 401, code: "unauthenticated", message: "Code expired." });
  });

  it.each([
    [
      "without proposed content",
      undefined,
      '{"projectId":101,"moduleId":"website_copy","action":"update","prompt":"New slogan"}',
    ],
    [
      "with proposed content last",
      { title: "Menü", items: [] },
      '{"projectId":101,"moduleId":"website_copy","action":"update","prompt":"New slogan","proposedContent":{"title":"Menü","items":[]}}',
    ],
  ])("a draft request %s", async (_name, proposedContent, body) => {
    await client.createDraft({
      projectId: 101,
      moduleId: "website_copy",
      action: "update",
      prompt: "New slogan",
      proposedContent,
    });
    const request = await onlyRequest();
    expect(request.target).toBe("/api/desktop-control/drafts");
    expect(request.headers["content-type"]).toBe("application/json");
    expect(request.body).toBe(body);
  });

  it("publishes with exactly {}", async () => {
    const created = await client.createDraft({
      projectId: 101,
      moduleId: "website_copy",
      action: "update",
      prompt: "Slogan: Sole!",
    });
    await service.setDraft(created.id, { status: "pending_approval" });
    await service.clearRequests();
    await client.publishDraft(created.id);
    const [publish, ...more] = await service.requests();
    expect(publish).toMatchObject({
      method: "POST",
      target: `/api/desktop-control/drafts/${created.id}/publish`,
      body: "{}",
    });
    expect(publish.headers["content-type"]).toBe("application/json");
    expect(publish.headers.authorization).toMatch(/^Bearer ./);
    expect(more).toEqual([]);
    expect((await client.getDraft(created.id)).status).toBe("published");
  });

  it.each<[string, unknown, string]>([
    ["a slash stays in one segment", "a/b", "a%2Fb"],
    ["UTF-8 bytes and reserved characters", "ä ?#%+&=", "%C3%A4%20%3F%23%25%2B%26%3D"],
    ["the unreserved marks stand as they are", "A-z_0.9!~*'()", "A-z_0.9!~*'()"],
    ["a number in decimal", 7001, "7001"],
  ])("identifiers in paths: %s", async (_name, id, segment) => {
    await service.fault({
      method: "GET",
      path: "/api/desktop-control/drafts/*",
      status: 200,
      body: { draft: { status: "queued" } },
    });
    await client.getDraft(id as string);
    expect((await onlyRequest()).target).toBe(`/api/desktop-control/drafts/${segment}`);
  });

  it("sends the menu photo as multipart parts in order, leaving Content-Type to the platform", async () => {
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48, 0x44, 0x52]);
    const image = new File([png], "Wochenkarte März.png", { type: "image/png" });
    const menu = await client.prepareRestaurantMenu({
      projectId: 101,
      menuType: "weekly",
      sourceText: "Suppe 5,50",
      image,
    });
    expect(menu).toMatchObject({
      menuType: "weekly",
      source: { fileName: "Wochenkarte März.png", mediaType: "image/png" },
    });
    const request = await onlyRequest();
    expect(request.target).toBe("/api/client-control/menu-ai");
    expect(request.headers["content-type"]).toMatch(/^multipart\/form-data; boundary=\S+$/);
    expect(request.headers.authorization).toMatch(/^Bearer ./);
    expect(request.parts).toEqual([
      { name: "projectId", size: 3, value: "101" },
      { name: "menuType", size: 6, value: "weekly" },
      { name: "sourceText", size: 10, value: "Suppe 5,50" },
      { name: "image", size: png.length, filename: "Wochenkarte März.png", contentType: "image/png" },
    ]);
  });

  it("posts the MailerLite key with the project and yields the service's record unchanged", async () => {
    const record = await client.connectMailerLite(101, "ml-key-0123456789abcd");
    expect(record).toEqual({ available: true, locked: false, connected: true, keyHint: "••••abcd" });
    expect((await onlyRequest()).body).toBe('{"projectId":101,"apiKey":"ml-key-0123456789abcd"}');
  });
});

describe("time-outs", () => {
  it("an answer that does not come in time is given up as a time-out, and the next call goes through", async () => {
    await service.fault({ method: "GET", path: "/api/desktop-control/projects", times: 1, delayMs: 3_000 });
    const started = Date.now();
    const error = await apiRejection(client.request("/api/desktop-control/projects", { timeoutMs: 300 }));
    expect(Date.now() - started).toBeLessThan(2_000);
    expect(error).toMatchObject({ name: "ApiError", code: "timeout", status: 0, message: "Request timed out." });
    expect(await client.listProjects()).not.toHaveLength(0);
  });

  it("gives JSON calls 30 s and uploads more by their size", () => {
    expect(REQUEST_TIMEOUT_MS).toBe(30_000);
    expect(uploadTimeoutMs(0)).toBe(30_000);
    expect(uploadTimeoutMs(20 * 1024 * 1024)).toBe(30_000 + 320_000);
  });
});

describe("failures", () => {
  const long = (units: number) => "é".repeat(units - 2) + "😀"; // the emoji is two UTF-16 units
  it.each<[string, number, unknown, string | undefined, string]>([
    ["error text of 239 units is shown", 500, { error: long(239) }, undefined, long(239)],
    ["error text of 240 units gives way", 500, { error: long(240) }, undefined, "Request failed (500)."],
    ["message when error is absent", 422, { message: "Prompt too long." }, undefined, "Prompt too long."],
    [
      "message when error is null",
      409,
      { error: null, message: "Already published." },
      undefined,
      "Already published.",
    ],
    [
      "an error object hides a usable message",
      500,
      { error: { code: "x" }, message: "Hidden" },
      undefined,
      "Request failed (500).",
    ],
    ["an empty error text is the message", 404, { error: "", message: "Not shown" }, undefined, ""],
    ["a numeric error gives the fallback", 500, { error: 5 }, undefined, "Request failed (500)."],
    ["an array body has no members", 500, [{ error: "x" }], undefined, "Request failed (500)."],
    ["problem+json is read as text", 403, '{"error":"Nope"}', "application/problem+json", "Request failed (403)."],
    ["content type compared with its case", 500, '{"error":"Nope"}', "Application/JSON", "Request failed (500)."],
    [
      "a JSON content type with parameters is JSON",
      402,
      '{"error":"Pay first."}',
      "application/json; charset=utf-8",
      "Pay first.",
    ],
    ["an empty JSON body", 500, "", "application/json", "Request failed (500)."],
    ["a broken JSON body", 502, "{oops", "application/json", "Request failed (502)."],
    ["a text body", 503, "Service Unavailable", "text/plain", "Request failed (503)."],
  ])("%s", async (_name, status, body, contentType, message) => {
    await service.fault({ path: "/api/desktop-control/projects", status, body, contentType });
    const error = await apiRejection(client.listProjects());
    expect(error.message).toBe(message);
    expect(error.status).toBe(status);
    expect(error.name).toBe("ApiError");
    expect(error).toBeInstanceOf(Error);
  });

  it.each([
    [401, "unauthenticated"],
    [402, "payment_required"],
    [403, "forbidden"],
    [404, "server"],
    [409, "server"],
    [422, "server"],
    [500, "server"],
  ])("status %i is %s, with the body as details", async (status, code) => {
    await service.fault({ path: "/api/desktop-control/drafts/9", status, body: { error: "Told you.", code: "x" } });
    const error = await apiRejection(client.getDraft(9));
    expect(error).toMatchObject({ status, code, message: "Told you.", details: { error: "Told you.", code: "x" } });
  });

  it("keeps a text body as details and an unparsable JSON body as none", async () => {
    await service.fault({
      path: "/api/desktop-control/drafts/1",
      status: 500,
      body: "<h1>boom</h1>",
      contentType: "text/html",
    });
    await service.fault({
      path: "/api/desktop-control/drafts/2",
      status: 500,
      body: "",
      contentType: "application/json",
    });
    expect((await apiRejection(client.getDraft(1))).details).toBe("<h1>boom</h1>");
    expect((await apiRejection(client.getDraft(2))).details).toBeUndefined();
  });

  it("the service's own refusals come through", async () => {
    const readOnly = await apiRejection(
      client.createDraft({ projectId: "alpen-7", moduleId: "restaurant_menus", action: "weekly", prompt: "x" }),
    );
    expect(readOnly.code).toBe("payment_required");
    const notAllowed = await apiRejection(
      client.createDraft({ projectId: 505, moduleId: "business_hours", action: "update", prompt: "x" }),
    );
    expect(notAllowed.code).toBe("forbidden");
    const bad = await apiRejection(
      client.prepareRestaurantMenu({
        projectId: 101,
        menuType: "weekly",
        sourceText: "",
        image: new File(["GIF89a"], "a.gif", { type: "image/gif" }),
      }),
    );
    expect(bad).toMatchObject({ code: "server", status: 415 });
  });

  it("no answer at all is a network error with the platform's error as details", async () => {
    const gone = await startLocalService({ port: 0 });
    await gone.stop();
    const error = await apiRejection(new ServiceClient(gone.origin).listProjects());
    expect(error).toMatchObject({ message: "Network request failed.", status: 0, code: "network" });
    expect(error.details).toBeInstanceOf(Error);
  });

  it("a failed publish does not read the draft again", async () => {
    await service.fault({ path: "/api/desktop-control/drafts/44/publish", status: 409, body: { error: "Not ready." } });
    expect((await apiRejection(client.publishDraft(44))).message).toBe("Not ready.");
    expect(await service.requests()).toHaveLength(1);
  });
});
