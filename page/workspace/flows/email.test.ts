// The e-mail integration flow through the controller: connecting MailerLite.
import { describe, expect, it } from "vitest";
import { ApiError } from "../../service/api-error";
import { translate } from "../catalogue";
import { project, settle, setup } from "../../../tests/doubles/controller-fakes";
import { useFakeClock } from "../../../tests/doubles/fake-clock";

useFakeClock();

describe("connectEmail", () => {
  it("sends the key as typed and replaces the record in the list held when the answer comes", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setApiKey("  ml key ");
    void t.controller.connectEmail();
    expect(t.state.connecting).toBe(true);
    const connect = t.client.take("connectMailerLite");
    expect(connect.args).toEqual([1, "  ml key "]);
    // A reload lands first, with a renamed project.
    void t.controller.loadProjects();
    t.client
      .take("listProjects")
      .resolve([
        project(1, { projectName: "Renamed", integrations: { mailerlite: { available: true }, other: { x: 1 } } }),
        project(2),
      ]);
    await settle();
    const untouched = t.state.projects[1];
    const record = { available: true, locked: false, connected: true, keyHint: "…1234" };
    connect.resolve(record);
    await settle();
    expect(t.state.projects[0]).toMatchObject({
      name: "Renamed",
      integrations: { mailerlite: record, other: { x: 1 } },
    });
    expect(t.state.projects[1]).toBe(untouched);
    expect(t.state).toMatchObject({
      apiKey: "",
      connecting: false,
      integrationMessage: { ok: true, text: translate("de", "mailerLiteConnected") },
    });
  });

  it("shows a failure in the panel only and keeps the key", async () => {
    const t = setup({ stored: "en" });
    await t.signedIn();
    t.controller.setApiKey("bad");
    void t.controller.connectEmail();
    t.client.take("connectMailerLite").reject(new ApiError("Forbidden", 403, "forbidden"));
    await settle();
    expect(t.state).toMatchObject({
      apiKey: "bad",
      connecting: false,
      errorText: null,
      integrationMessage: { ok: false, text: translate("en", "forbidden") },
    });
  });

  it.each([
    ["a blank key", "   ", false],
    ["a locked integration", "key", true],
  ])("does nothing for %s", async (_, key, locked) => {
    const t = setup();
    await t.signedIn([project(1, { integrations: { mailerlite: { available: true, locked } } })]);
    t.controller.setApiKey(key);
    await t.controller.connectEmail();
    expect(t.client.count("connectMailerLite")).toBe(0);
  });
});

describe("a MailerLite connect whose answer was lost", () => {
  it.each([
    ["the project now shows the connection", { connected: true, keyHint: "…wxyz" }, true],
    ["the project shows no connection", { connected: false }, false],
  ])("reads the project again: %s", async (_, record, ok) => {
    const t = setup();
    await t.signedIn();
    t.controller.setApiKey("mlk-0123-wxyz");
    void t.controller.connectEmail();
    t.client.take("connectMailerLite").reject(new ApiError("Request timed out.", 0, "timeout"));
    await settle();
    const read = t.client.take("getProject");
    expect(read.args).toEqual([1]);
    read.resolve(project(1, { integrations: { mailerlite: { available: true, locked: false, ...record } } }));
    await settle();
    expect(t.state.connecting).toBe(false);
    expect(t.state.integrationMessage).toEqual(
      ok ? { ok: true, text: translate("de", "mailerLiteConnected") } : { ok: false, text: translate("de", "timeout") },
    );
    expect(t.state.projects[0]!.integrations?.mailerlite?.connected).toBe(ok);
  });

  it("a refusal is reported without a second look", async () => {
    const t = setup();
    await t.signedIn();
    t.controller.setApiKey("bad");
    void t.controller.connectEmail();
    t.client.take("connectMailerLite").reject(new ApiError("Invalid key", 422, "server"));
    await settle();
    expect(t.client.count("getProject")).toBe(0);
    expect(t.state.integrationMessage).toEqual({ ok: false, text: "Invalid key" });
  });
});
