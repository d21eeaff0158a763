import { ApiError, codeForStatus, fallbackMessage, messageFromBody } from "./api-error";
import { SERVICE_ORIGIN, stripOneTrailingSlash } from "./config";
import { isRecord, ownMember, type Identifier } from "./json";
import { normalizeDraft, normalizeProject, type Draft, type MailerLiteIntegration, type Project } from "./model";

export const AUTH_CALLBACK_URL = "rirozu://auth/callback";

/** The answer of the code exchange, handed back as the service sent it. */
export interface SignInResult {
  accessToken: string;
  user?: { name?: string | null; email?: string | null } | null;
}

export interface DraftRequest {
  projectId: Identifier;
  moduleId: string;
  action: string;
  prompt: string;
  /** The prepared menu; left out of the request when there is none. */
  proposedContent?: unknown;
}

export interface MenuPreparationRequest {
  projectId: Identifier;
  menuType: "weekly" | "monthly";
  sourceText: string;
  image: File;
}

interface RequestOptions {
  method?: "GET" | "POST";
  body?: string | FormData;
  /** How long the call may take, answer body included; `REQUEST_TIMEOUT_MS` when not given. */
  timeoutMs?: number;
}

/** A JSON call that has not fully answered by then is given up: a hung connection must not hold a button. */
export const REQUEST_TIMEOUT_MS = 30_000;
/** An upload gets the JSON time-out plus time for its bytes at a slow uplink (64 KiB per second). */
export const UPLOAD_BYTES_PER_SECOND = 64 * 1024;

export function uploadTimeoutMs(bytes: number): number {
  return REQUEST_TIMEOUT_MS + Math.ceil((Math.max(0, bytes) / UPLOAD_BYTES_PER_SECOND) * 1000);
}

/**
 * The page's one client of the service API. It keeps no cache and repeats nothing; each method sends
 * one request, and every call has a time-out. Every failure with an HTTP answer or none is an `ApiError` (a time-out has the code
 * `timeout`), and a success body it cannot use is a plain `Error`.
 */
export class ServiceClient {
  readonly baseUrl: string;
  #token: string | null = null;

  constructor(base: string = SERVICE_ORIGIN) {
    this.baseUrl = stripOneTrailingSlash(base);
  }

  get token(): string | null {
    return this.#token;
  }

  setAccessToken(token: string | null | undefined): void {
    this.#token = token ?? null;
  }

  async exchangeAuthCode(code: string, state: string, codeVerifier: string): Promise<SignInResult> {
    const body = JSON.stringify({ code, state, codeVerifier, callback: AUTH_CALLBACK_URL });
    return (await this.request("/api/desktop-control/auth/exchange", { method: "POST", body }, false)) as SignInResult;
  }

  async listProjects(): Promise<Project[]> {
    const answer = await this.request("/api/desktop-control/projects");
    const list = Array.isArray(answer) ? answer : isRecord(answer) ? ownMember(answer, "projects") : undefined;
    if (!Array.isArray(list)) throw new Error("The project list answer holds no list of projects.");
    return list.map((record) => normalizeProject(record));
  }

  async getProject(projectId: Identifier): Promise<Project> {
    const answer = recordBody(
      await this.request(`/api/desktop-control/projects/${encodePathSegment(projectId)}`),
      "project",
    );
    const inner = innerRecord(answer, "project");
    if (inner === undefined) return normalizeProject(answer);
    // The account-specific members travel beside the project record and replace its own.
    return normalizeProject({
      ...inner,
      permissions: ownMember(answer, "permissions"),
      subscription: ownMember(answer, "subscription"),
      menuQuota: ownMember(answer, "menuQuota"),
      integrations: ownMember(answer, "integrations"),
    });
  }

  /** The project's new MailerLite record; an answer without one is a failure, never a silent success. */
  async connectMailerLite(projectId: Identifier, apiKey: string): Promise<MailerLiteIntegration> {
    const body = JSON.stringify({ projectId, apiKey });
    const answer = recordBody(
      await this.request("/api/desktop-control/integrations/mailerlite", { method: "POST", body }),
      "MailerLite",
    );
    const record = ownMember(answer, "mailerlite");
    if (!isRecord(record)) throw unreadable("MailerLite");
    return record as MailerLiteIntegration;
  }

  async createDraft(request: DraftRequest): Promise<Draft> {
    const body = JSON.stringify(draftRequestBody(request));
    return unwrapDraft(await this.request("/api/desktop-control/drafts", { method: "POST", body }));
  }

  async prepareRestaurantMenu(request: MenuPreparationRequest): Promise<unknown> {
    const form = new FormData();
    form.append("projectId", String(request.projectId));
    form.append("menuType", request.menuType);
    form.append("sourceText", request.sourceText);
    form.append("image", request.image, request.image.name);
    const bytes = request.image.size + request.sourceText.length * 3;
    const answer = recordBody(
      await this.request("/api/client-control/menu-ai", {
        method: "POST",
        body: form,
        timeoutMs: uploadTimeoutMs(bytes),
      }),
      "menu",
    );
    const menu = ownMember(answer, "menu");
    return menu === null ? undefined : menu;
  }

  async getDraft(draftId: Identifier): Promise<Draft> {
    return unwrapDraft(await this.request(`/api/desktop-control/drafts/${encodePathSegment(draftId)}`));
  }

  /** Publishes the draft; the answer carries nothing the page needs, so whoever publishes reads the draft afresh. */
  async publishDraft(draftId: Identifier): Promise<void> {
    await this.request(`/api/desktop-control/drafts/${encodePathSegment(draftId)}/publish`, {
      method: "POST",
      body: "{}",
    });
  }

  /** One call: JSON is read when the answer says so; any status outside 2xx rejects with `ApiError`. */
  async request(path: string, options: RequestOptions = {}, authorised = true): Promise<unknown> {
    const headers: Record<string, string> = { Accept: "application/json" };
    const body = options.body;
    if (body !== undefined && !(body instanceof FormData)) headers["Content-Type"] = "application/json";
    const token = this.#token;
    if (authorised && typeof token === "string" && token !== "") headers.Authorization = `Bearer ${token}`;

    const abort = new AbortController();
    let timedOut = false;
    const timer = globalThis.setTimeout(() => {
      timedOut = true;
      abort.abort();
    }, options.timeoutMs ?? REQUEST_TIMEOUT_MS);
    try {
      let response: Response;
      try {
        response = await fetch(`${this.baseUrl}${path}`, {
          method: options.method ?? "GET",
          headers,
          body,
          credentials: "omit",
          cache: "no-store",
          signal: abort.signal,
        });
      } catch (error) {
        if (timedOut) throw timeoutError(error);
        throw new ApiError("Network request failed.", 0, "network", error);
      }

      const answer = await readBody(response);
      // A body that stopped coming is no answer either.
      if (timedOut) throw timeoutError(undefined);
      if (response.status < 200 || response.status > 299) {
        throw new ApiError(
          messageFromBody(answer, fallbackMessage(response.status)),
          response.status,
          codeForStatus(response.status),
          answer,
        );
      }
      return answer;
    } finally {
      globalThis.clearTimeout(timer);
    }
  }
}

function timeoutError(cause: unknown): ApiError {
  return new ApiError("Request timed out.", 0, "timeout", cause);
}

/**
 * The identifier's text, percent-encoded byte by byte so that it stays one path segment.
 * Same set as encodeURIComponent, but a lone surrogate becomes U+FFFD instead of throwing.
 */
export function encodePathSegment(id: Identifier): string {
  let encoded = "";
  for (const byte of new TextEncoder().encode(String(id))) {
    const char = String.fromCharCode(byte);
    encoded += /[A-Za-z0-9\-_.!~*'()]/.test(char) ? char : `%${byte.toString(16).toUpperCase().padStart(2, "0")}`;
  }
  return encoded;
}

/** Reads JSON when the media type says so (a body that does not parse is undefined), else text. */
async function readBody(response: Response): Promise<unknown> {
  const contentType = response.headers.get("Content-Type") ?? "";
  let text: string;
  try {
    text = await response.text();
  } catch {
    text = "";
    if (contentType.includes("application/json")) return undefined;
  }
  if (!contentType.includes("application/json")) return text;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

function draftRequestBody(request: DraftRequest): Record<string, unknown> {
  const body: Record<string, unknown> = {
    projectId: request.projectId,
    moduleId: request.moduleId,
    action: request.action,
    prompt: request.prompt,
  };
  if (request.proposedContent !== undefined && request.proposedContent !== null) {
    body.proposedContent = request.proposedContent;
  }
  return body;
}

function unreadable(what: string): Error {
  return new Error(`The service's ${what} answer could not be read.`);
}

/**
 * The success body as a record. A body that did not parse, JSON null, a list or any other value
 * cannot be looked into, and reading it as an empty record would report a made-up result.
 */
function recordBody(answer: unknown, what: string): Record<string, unknown> {
  if (typeof answer === "string") throw new Error(`The service answered the ${what} with text instead of JSON.`);
  if (!isRecord(answer)) throw unreadable(what);
  return answer;
}

/** The wrapped record under `name`; undefined when the member is missing or null (the body is the record then). */
function innerRecord(answer: Record<string, unknown>, name: string): Record<string, unknown> | undefined {
  const inner = ownMember(answer, name);
  if (inner === undefined || inner === null) return undefined;
  if (!isRecord(inner)) throw unreadable(name);
  return inner;
}

function unwrapDraft(answer: unknown): Draft {
  const body = recordBody(answer, "draft");
  return normalizeDraft(innerRecord(body, "draft") ?? body);
}
