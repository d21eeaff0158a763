export type ApiErrorCode = "unauthenticated" | "payment_required" | "forbidden" | "network" | "server";

/** The one error of every failed service call. `status` is 0 when no HTTP answer arrived. */
export class ApiError extends Error {
  override readonly name = "ApiError";
  readonly status: number;
  readonly code: ApiErrorCode;
  /** The error body as read (JSON value, text or undefined), or the platform's error for a network failure. */
  readonly details: unknown;

  constructor(message: string, status: number, code: ApiErrorCode, details?: unknown) {
    super(message);
    this.status = status;
    this.code = code;
    this.details = details;
  }
}

export function codeForStatus(status: number): ApiErrorCode {
  switch (status) {
    case 401:
      return "unauthenticated";
    case 402:
      return "payment_required";
    case 403:
      return "forbidden";
    case 0:
      return "network";
    default:
      return "server";
  }
}

/** Longer texts from the service are replaced by the fallback so a page of HTML or a stack trace never reaches the banner. */
const MAX_SERVICE_MESSAGE_UNITS = 240;

export function messageFromBody(body: unknown, fallback: string): string {
  if (typeof body !== "object" || body === null) return fallback;
  const record = body as Record<string, unknown>;
  const error = Object.hasOwn(record, "error") ? record.error : undefined;
  const taken =
    error === undefined || error === null ? (Object.hasOwn(record, "message") ? record.message : undefined) : error;
  // String length counts UTF-16 code units.
  return typeof taken === "string" && taken.length < MAX_SERVICE_MESSAGE_UNITS ? taken : fallback;
}
