/** `timeout`: the request was given up after its time-out; like `network`, it has status 0. */
export type ApiErrorCode = "unauthenticated" | "payment_required" | "forbidden" | "network" | "timeout" | "server";

/** The one error of every failed service call. `status` is 0 when no HTTP answer arrived (in time). */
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

/** The client's own message for a failure status whose body holds no usable text. */
export function fallbackMessage(status: number): string {
  return `Request failed (${status}).`;
}

export function messageFromBody(body: unknown, fallback: string): string {
  return serviceMessage(body) ?? fallback;
}

/** The service's own text in an error body, or undefined when the body holds none the page may show. */
export function serviceMessage(body: unknown): string | undefined {
  if (typeof body !== "object" || body === null) return undefined;
  const record = body as Record<string, unknown>;
  const error = Object.hasOwn(record, "error") ? record.error : undefined;
  const taken =
    error === undefined || error === null ? (Object.hasOwn(record, "message") ? record.message : undefined) : error;
  // String length counts UTF-16 code units.
  return typeof taken === "string" && taken.length < MAX_SERVICE_MESSAGE_UNITS ? taken : undefined;
}
