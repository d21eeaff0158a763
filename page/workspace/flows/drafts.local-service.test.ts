// The drafts flow against the local stand-in of the service: publishing and polling under faults.
import { describe, expect, it, vi } from "vitest";
import { useControllerAgainstStandIn } from "../../../tests/doubles/controller-against-stand-in";

const standIn = useControllerAgainstStandIn();

describe("against the local service", () => {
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
      await standIn.signInThroughBrowser();
      standIn.controller.setPromptText("New dessert: Cannoli 4.50");
      await standIn.controller.requestPreview();
      await standIn.pollUntilSettled();
      expect(standIn.state().draft?.status).toBe("ready");
      const draftId = String(standIn.state().draft!.id);
      await standIn.service.fault({
        method,
        path: `/api/desktop-control/drafts/${encodeURIComponent(draftId)}${suffix}`,
        status: 500,
        body: { error: "Draft store unavailable" },
        times: 1,
      });
      const loads = async () =>
        (await standIn.service.requests()).filter((r) => r.target === "/api/desktop-control/projects").length;
      const loadsBefore = await loads();

      standIn.controller.setReviewed(true);
      await standIn.controller.publish();
      expect(standIn.state()).toMatchObject({ publishing: false, errorText });
      expect(standIn.state().draft?.status).toBe(status);
      expect(await loads()).toBe(loadsBefore + reloads);
    },
    20_000,
  );

  it("a poll answered with JSON null keeps the pending draft and shows the network text", async () => {
    await standIn.signInThroughBrowser();
    standIn.controller.setPromptText("Change the soup");
    await standIn.controller.requestPreview();
    const pending = standIn.state().draft!;
    expect(pending.status).toBe("queued");
    await standIn.service.fault({
      method: "GET",
      path: `/api/desktop-control/drafts/${encodeURIComponent(String(pending.id))}`,
      status: 200,
      body: "null",
    });
    standIn.firePollTimers();
    await vi.waitFor(() =>
      expect(standIn.state().errorText).toBe(
        "Rirozu ist nicht erreichbar. Prüfen Sie Ihre Verbindung und versuchen Sie es erneut.",
      ),
    );
    expect(standIn.state().draft).toBe(pending);
  }, 20_000);
});
