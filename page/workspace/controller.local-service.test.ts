// The controller against the local stand-in of the service: a whole change, from sign-in to publish.
import { describe, expect, it } from "vitest";
import { useControllerAgainstStandIn } from "../../tests/doubles/controller-against-stand-in";

const standIn = useControllerAgainstStandIn();

describe("against the local service", () => {
  it("signs in, loads the projects, polls a preview to ready, publishes and reloads", async () => {
    await standIn.signInThroughBrowser();
    expect(standIn.state().session?.user?.email).toBeTruthy();
    const first = standIn.state().projects[0]!;
    expect(standIn.state().selectedProjectId).toBe(first.id);
    expect(standIn.state().selectedPermissionKey).toBe("restaurant_menus:weekly");
    const quotaBefore = standIn.state().selectedQuota!.remaining;

    standIn.controller.setPromptText("  Replace the soup with Ribollita, 7.50 EUR  ");
    await standIn.controller.requestPreview();
    expect(standIn.state().creating).toBe(false);
    expect(standIn.state().draft?.status).toBe("queued");
    const statuses = await standIn.pollUntilSettled();
    expect(statuses[0]).toBe("queued");
    expect(statuses.at(-1)).toBe("ready");
    expect(standIn.state().draft!.diff.length).toBeGreaterThan(0);
    expect(standIn.state().errorText).toBeNull();

    standIn.controller.setReviewed(true);
    await standIn.controller.publish();
    expect(standIn.state()).toMatchObject({
      publishing: false,
      reviewed: true,
      projectsState: "ready",
      errorText: null,
    });
    expect(standIn.state().draft?.status).toBe("published");
    expect(standIn.state().selectedQuota!.remaining).toBe(quotaBefore - 1);

    const sent = await standIn.service.requests();
    // The publish is followed at once by a read of the same draft.
    const draftPath = `/api/desktop-control/drafts/${encodeURIComponent(String(standIn.state().draft!.id))}`;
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
});
