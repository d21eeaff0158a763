/** Interface language; German is the default. Shared by the sign-in (login page language) and the workspace. */
export type Locale = "de" | "en";

export const DEFAULT_LOCALE: Locale = "de";
