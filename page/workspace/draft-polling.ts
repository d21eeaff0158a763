// Re-reads a pending draft until it is final. Polls are chained: the next one goes out an interval
// after the previous one answered, so a service that stops answering never holds more than one of
// the browser's connections. A failed poll backs off instead of ending the chain.
import type { Identifier } from "../service/model";

export const POLL_INTERVAL_MS = 1800;
export const POLL_MAX_BACKOFF_MS = 30_000;
/** After this long pending the preview counts as slow: the panel says so and polls come less often. */
export const POLL_SLOW_AFTER_MS = 120_000;
export const POLL_SLOW_INTERVAL_MS = 10_000;

/** How one poll ended: the draft is still pending (or its answer was not for the draft on show), or the poll failed. */
export type PollOutcome = "answered" | "failed";

export interface PollTimers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  now(): number;
}

/** Where the page learns that it is worth polling at once: the window came back, or the network did. */
export interface WakeEvents {
  add(type: "focus" | "online", listener: () => void): void;
  remove(type: "focus" | "online", listener: () => void): void;
}

export interface DraftPollingHost {
  timers: PollTimers;
  events: WakeEvents;
  /** Reads the draft once and applies the answer; never rejects. */
  poll(draftId: Identifier): Promise<PollOutcome>;
  /** The draft has been pending for `POLL_SLOW_AFTER_MS`. */
  onSlow(draftId: Identifier): void;
}

/** The delay before the next poll after `failures` failed polls in a row. */
export function nextPollDelay(failures: number, slow: boolean): number {
  const base = slow ? POLL_SLOW_INTERVAL_MS : POLL_INTERVAL_MS;
  if (failures <= 0) return base;
  return Math.min(base * 2 ** Math.min(failures, 16), Math.max(base, POLL_MAX_BACKOFF_MS));
}

export class DraftPolling {
  private target: Identifier | null = null;
  private targetSince = 0;
  private lastTarget: Identifier | null = null;
  private slowReported = false;
  private failures = 0;
  private timer: unknown = null;
  private inFlight = false;
  private listening = false;

  constructor(private readonly host: DraftPollingHost) {}

  /**
   * Polls `draftId` one interval from now. Following the same draft again (a status change, a new
   * language) keeps its pending time and its back-off; a poll still on its way is never doubled.
   */
  follow(draftId: Identifier): void {
    if (draftId !== this.lastTarget) {
      this.lastTarget = draftId;
      this.targetSince = this.host.timers.now();
      this.slowReported = false;
      this.failures = 0;
    }
    this.target = draftId;
    this.clearTimer();
    this.listen(true);
    if (!this.inFlight) this.schedule(nextPollDelay(this.failures, this.slowReported));
  }

  /** No more polls; an answer still on its way schedules nothing. */
  stop(): void {
    this.target = null;
    this.clearTimer();
    this.listen(false);
  }

  /** Polls at once unless a poll is on its way; the back-off starts again. */
  readonly wake = (): void => {
    if (this.target === null || this.inFlight) return;
    this.failures = 0;
    this.clearTimer();
    void this.tick();
  };

  private schedule(ms: number): void {
    this.timer = this.host.timers.setTimeout(() => {
      this.timer = null;
      void this.tick();
    }, ms);
  }

  private clearTimer(): void {
    if (this.timer === null) return;
    this.host.timers.clearTimeout(this.timer);
    this.timer = null;
  }

  private async tick(): Promise<void> {
    const draftId = this.target;
    if (draftId === null || this.inFlight) return;
    this.inFlight = true;
    let outcome: PollOutcome;
    try {
      outcome = await this.host.poll(draftId);
    } catch {
      outcome = "failed";
    } finally {
      this.inFlight = false;
    }
    if (this.target === null || this.timer !== null) return;
    if (this.target !== draftId) {
      this.schedule(POLL_INTERVAL_MS);
      return;
    }
    this.failures = outcome === "failed" ? this.failures + 1 : 0;
    if (!this.slowReported && this.host.timers.now() - this.targetSince >= POLL_SLOW_AFTER_MS) {
      this.slowReported = true;
      this.host.onSlow(draftId);
      // Reporting may have stopped or re-targeted the polling.
      if (this.target !== draftId || this.timer !== null) return;
    }
    this.schedule(nextPollDelay(this.failures, this.slowReported));
  }

  private listen(on: boolean): void {
    if (on === this.listening) return;
    this.listening = on;
    for (const type of ["focus", "online"] as const) {
      if (on) this.host.events.add(type, this.wake);
      else this.host.events.remove(type, this.wake);
    }
  }
}
