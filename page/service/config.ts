/** The service's origin, fixed at build time; one trailing "/" is dropped so paths can be appended. */
export const SERVICE_ORIGIN: string = stripOneTrailingSlash(__RIROZU_SERVICE_ORIGIN__);

export function stripOneTrailingSlash(base: string): string {
  return base.endsWith("/") ? base.slice(0, -1) : base;
}
