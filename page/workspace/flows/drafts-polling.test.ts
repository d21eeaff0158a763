// The drafts flow through the controller: polling a pending draft.
import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../../service/api-error";
import { translate } from "../catalogue";
import { POLL_INTERVAL_MS } from "../controller";
import { POLL_SLOW_AFTER_MS, POLL_SLOW_INTERVAL_MS } from "../draft-polling";
import { draft, settle, withDraft } from "../../../tests/doubles/controller-fakes";
import { useFakeClock } from "../../../tests/doubles/fake-clock";

useFakeClock();

describe("draft polling", () => {
  it("polls one interval after a pending draft appears, chained to the answer, and restarts on a status change", async () => {
    const t = await withDraft("queued");
    expect(t.client.count("getDraft")).toBe(0);
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS - 1);
    expect(t.client.count("getDraft")).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.client.take("getDraft").args).toEqual([10]);
    // A poll that does not answer holds back the next one: never two at once.
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 5);
    expect(t.client.count("getDraft")).toBe(1);
  });

  it("sends the next poll an interval after the answer, and stops at a final status", async () => {
    const t = await withDraft("queued");
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    await vi.advanceTimersByTimeAsync(1000);
    t.client.take("getDraft").resolve(draft(10, "processing"));
    await settle();
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS - 1);
    expect(t.client.count("getDraft")).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    t.client.take("getDraft").resolve(draft(10, "pending_approval"));
    await settle();
    expect(t.state.draft?.status).toBe("ready");
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 5);
    expect(t.client.count("getDraft")).toBe(2);
    expect(t.wakeEvents.count("focus") + t.wakeEvents.count("online")).toBe(0);
  });

  it("a failed poll keeps the draft and shows the error, backs off up to 30 s, and the next answer clears it", async () => {
    const t = await withDraft("processing");
    const failures = [
      new ApiError("Draft service down", 503, "server"),
      new ApiError("Network request failed.", 0, "network"),
      new ApiError("Request timed out.", 0, "timeout"),
      new ApiError("Request failed (502).", 502, "server", "<html>Bad gateway</html>"),
      new TypeError("Unexpected end of JSON input"),
      new ApiError("Request failed (500).", 500, "server"),
    ];
    const texts = [
      "Draft service down",
      translate("de", "network"),
      translate("de", "timeout"),
      translate("de", "serverError"),
      translate("de", "network"),
      translate("de", "serverError"),
    ];
    const delays = [POLL_INTERVAL_MS, 3600, 7200, 14_400, 28_800, 30_000];
    for (const [i, failure] of failures.entries()) {
      await vi.advanceTimersByTimeAsync(delays[i]! - 1);
      expect(t.client.count("getDraft"), `poll ${i + 1} not before ${delays[i]} ms`).toBe(i);
      await vi.advanceTimersByTimeAsync(1);
      t.client.take("getDraft").reject(failure);
      await settle();
      expect(t.state.errorText).toBe(texts[i]);
      expect(t.state.draft?.status).toBe("processing");
    }
    await vi.advanceTimersByTimeAsync(30_000);
    t.client.take("getDraft").resolve(draft(10, "processing"));
    await settle();
    expect(t.state.errorText).toBeNull();
    // Back to the plain interval.
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    t.client.take("getDraft").resolve(draft(10, "pending_approval"));
    await settle();
    expect(t.state.draft?.status).toBe("ready");
  });

  it("a refusal other than a 401 stops polling and shows it", async () => {
    const t = await withDraft("processing");
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    t.client.take("getDraft").reject(new ApiError("Draft not found", 404, "server"));
    await settle();
    expect(t.state.errorText).toBe("Draft not found");
    expect(t.state.draft?.status).toBe("processing");
    await vi.advanceTimersByTimeAsync(60_000);
    t.wakeEvents.fire("online");
    expect(t.client.count("getDraft")).toBe(1);
  });

  it("polls at once when the window regains focus or the network comes back", async () => {
    const t = await withDraft("processing");
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    t.client.take("getDraft").reject(new ApiError("Network request failed.", 0, "network"));
    await settle();
    for (const [i, event] of ["online", "focus"].entries()) {
      t.wakeEvents.fire(event);
      expect(t.client.count("getDraft")).toBe(i + 2);
      // Not a second one while it runs.
      t.wakeEvents.fire(event);
      expect(t.client.count("getDraft")).toBe(i + 2);
      t.client.take("getDraft").resolve(draft(10, "processing"));
      await settle();
    }
    expect(t.state.errorText).toBeNull();
  });

  it("after two minutes pending says so and polls every 10 s", async () => {
    const t = await withDraft("processing");
    while (Date.now() < POLL_SLOW_AFTER_MS + 1000 || !t.state.previewSlow) {
      expect(t.state.previewSlow).toBe(false);
      await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
      t.client.take("getDraft").resolve(draft(10, "processing"));
      await settle();
      if (t.client.count("getDraft") > 100) throw new Error("never slow");
    }
    const count = t.client.count("getDraft");
    await vi.advanceTimersByTimeAsync(POLL_SLOW_INTERVAL_MS - 1);
    expect(t.client.count("getDraft")).toBe(count);
    await vi.advanceTimersByTimeAsync(1);
    t.client.take("getDraft").resolve(draft(10, "pending_approval"));
    await settle();
    expect(t.state.draft?.status).toBe("ready");
    // A new request starts afresh.
    t.controller.setPromptText("again");
    void t.controller.requestPreview();
    expect(t.state.previewSlow).toBe(false);
  });

  it("never two polls at once, also across a language change", async () => {
    const t = await withDraft("processing");
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    t.controller.setLocale("en");
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 3);
    expect(t.client.open("getDraft")).toBe(1);
    t.client.take("getDraft").resolve(draft(10, "processing"));
    await settle();
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    expect(t.client.open("getDraft")).toBe(1);
  });
});
