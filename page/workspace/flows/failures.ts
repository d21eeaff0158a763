import { ApiError } from "../../service/api-error";

export function isUnauthenticated(error: unknown): boolean {
  return error instanceof ApiError && error.code === "unauthenticated";
}

/**
 * A failure after which the service may still have done the work, or may answer the next time: no
 * answer, a time-out, a gateway's or the service's 5xx, or an answer the page could not read.
 * A 4xx is the service's considered refusal.
 */
export function isTransient(error: unknown): boolean {
  if (!(error instanceof ApiError)) return true;
  return error.status === 0 || error.status >= 500;
}
