/** Replaced at build time with the service origin (RIROZU_SERVICE_ORIGIN). */
declare const __RIROZU_SERVICE_ORIGIN__: string;
