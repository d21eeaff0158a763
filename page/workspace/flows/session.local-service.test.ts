// The session flow against the local stand-in of the service: a revoked token ends the session.
import { describe, expect, it, vi } from "vitest";
import type { WorkspaceSnapshot } from "../controller";
import { useControllerAgainstStandIn } from "../../../tests/doubles/controller-against-stand-in";

const standIn = useControllerAgainstStandIn();

describe("against the local service", () => {
  it("a revoked token ends the session at the next poll", async () => {
    await standIn.signInThroughBrowser();
    standIn.controller.setPromptText("Change the soup");
    await standIn.controller.requestPreview();
    await standIn.service.revokeTokens();
    standIn.firePollTimers();
    await vi.waitFor(() => expect(standIn.state().session).toBeNull());
    const ended: Partial<WorkspaceSnapshot> = { projects: [], selectedProjectId: null, draft: null };
    expect(standIn.state()).toMatchObject(ended);
    expect(standIn.state().errorText).toBe("Ihre Sitzung ist abgelaufen. Melden Sie sich erneut an.");
  }, 20_000);
});
