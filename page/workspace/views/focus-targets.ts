/**
 * The named places focus is moved to, marked by the views that draw them: each view spreads
 * `focusTarget(place)` onto its element, and the focus plan finds the place with `focusSelector(place)`.
 * Listed in the order in which a rebuilt control's place is looked up.
 */
export const focusPlaceNames = [
  /** The sign-in button, described by the intro or by the error text. */
  "signIn",
  /** The project list, while the first list (or the list after a failed one) loads. */
  "projectList",
  /** The project list's active option (its one Tab stop), where a rebuilt list keeps the user's place. */
  "projectOption",
  /** The main area, named by the selected project's title. */
  "workspace",
  /** The header's refresh button. */
  "refresh",
  /** The load-failure card's retry button, described by the error text. */
  "retry",
  /** The create button, described by the error text after a failed request. */
  "create",
  /** The menu photo field, described by the file it holds or by why it took none. */
  "photo",
  /** The e-mail panel's connect button, described by its failure line after a failed connect. */
  "connect",
  /** The e-mail panel's result line, a named region. */
  "integrationMessage",
  /** The draft panel in whichever form it takes: building, details needed, failed or preview. */
  "draft",
  /** The publish button, described by the error text after a failed publish. */
  "publish",
  "published",
  /** The language button of the current language. */
  "language",
] as const;

export type FocusPlace = (typeof focusPlaceNames)[number];

/** The attribute that marks an element as the place `place`; with `when` false the element is no place. */
export function focusTarget(place: FocusPlace, when = true): { "data-focus-target"?: FocusPlace } {
  return when ? { "data-focus-target": place } : {};
}

/** The selector that finds the element of `place`. */
export function focusSelector(place: FocusPlace): string {
  return `[data-focus-target="${place}"]`;
}
