import { useLayoutEffect, useRef } from "preact/hooks";
import type { WorkspaceSnapshot } from "../controller-state";
import { planFocus } from "../focus-plan";
import { focusPlaceNames, focusSelector, type FocusPlace } from "./focus-targets";

function at(place: FocusPlace, element: Element | null): boolean {
  return element !== null && element.matches(focusSelector(place));
}

/**
 * Moves focus after each render as `planFocus` says. It runs in the same task as the render that
 * replaced the focused element, so no event reaches a screen reader in between.
 */
export function useFollowingFocus(state: WorkspaceSnapshot): void {
  const before = useRef<WorkspaceSnapshot | null>(null);
  const last = useRef<FocusPlace | null>(null);
  // Read while rendering, before the render can take the focused element away.
  const focusedBefore = typeof document === "undefined" ? null : document.activeElement;
  useLayoutEffect(() => {
    const plan = planFocus(before.current, state, last.current);
    before.current = state;
    const focused = document.activeElement;
    if (plan === null) {
      // A control built anew (to be read afresh) keeps the user's place.
      if (focusedBefore !== null && !focusedBefore.isConnected && (focused === null || focused === document.body)) {
        const place = focusPlaceNames.find((p) => at(p, focusedBefore));
        if (place !== undefined) document.querySelector<HTMLElement>(focusSelector(place))?.focus();
      }
      return;
    }
    const free =
      focused === null ||
      focused === document.body ||
      (last.current !== null && at(last.current, focused)) ||
      plan.from.some((place) => at(place, focused));
    if (!free) return;
    const target = document.querySelector<HTMLElement>(focusSelector(plan.place));
    if (target === null) return;
    target.focus();
    last.current = plan.place;
  }, [state]);
}
