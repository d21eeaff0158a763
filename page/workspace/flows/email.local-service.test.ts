// The e-mail integration flow against the local stand-in of the service.
import { describe, expect, it } from "vitest";
import { useControllerAgainstStandIn } from "../../../tests/doubles/controller-against-stand-in";

const standIn = useControllerAgainstStandIn();

describe("against the local service", () => {
  it.each([
    ["no record", { ok: true }],
    ["JSON null", "null"],
  ])(
    "a MailerLite connect answered with %s fails in the panel and keeps the old record",
    async (_name, body) => {
      await standIn.signInThroughBrowser();
      const before = standIn.state().selectedProject!.integrations?.mailerlite;
      await standIn.service.fault({
        method: "POST",
        path: "/api/desktop-control/integrations/mailerlite",
        status: 200,
        body,
      });
      standIn.controller.setApiKey("ml-key");
      await standIn.controller.connectEmail();
      expect(standIn.state().integrationMessage).toEqual({
        ok: false,
        text: "Rirozu ist nicht erreichbar. Prüfen Sie Ihre Verbindung und versuchen Sie es erneut.",
      });
      expect(standIn.state().apiKey).toBe("ml-key");
      expect(standIn.state().selectedProject!.integrations?.mailerlite).toBe(before);
    },
    20_000,
  );
});
