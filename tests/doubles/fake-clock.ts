// The controller's tests run on a fake clock: timers and Date move only when a test advances them.
import { afterEach, beforeEach, vi } from "vitest";

/**
 * Registers, for the calling test file, a fake clock before each test and the real one after it, and
 * removes any host bridge a test placed on the page's global.
 */
export function useFakeClock(): void {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  });
  afterEach(() => {
    vi.useRealTimers();
    delete globalThis.hostBridge;
  });
}
