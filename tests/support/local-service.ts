// Starts the local stand-in of the service (rirozu-local-service) for a test and talks to its
// control endpoints. The process dies with the test process: it is killed on exit and it also
// stops by itself when its stdin (held open by us) closes.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, readdirSync, statSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export interface LocalServiceOptions {
  /** Port on 127.0.0.1; 0 (the default) picks a free one. */
  port?: number;
  /** Enables /__control/* (faults, reset, sessions, request log). */
  control?: boolean;
  /** Time a new draft spends in each of queued and processing; the binary's default is 1500. */
  draftStepMs?: number;
}

/** A planned misbehaviour for matching requests; see the stand-in's notes for the fields. */
export interface FaultRule {
  /** HTTP method; absent or "*" matches every method but OPTIONS. */
  method?: string;
  /** Raw request path without query, as sent (percent-encoded); "*" matches any characters. */
  path: string;
  /** Answer with this status instead of the real answer; absent: only delay, then answer normally. */
  status?: number;
  /** Body of the answer: a string is sent as it is, anything else as JSON. Default: empty. */
  body?: unknown;
  /** Content-Type of the answer. Default "application/json". */
  contentType?: string;
  delayMs?: number;
  /** How many matching requests it hits; absent: all of them until reset. */
  times?: number;
  /** false: answer without CORS headers, so a browser sees a network failure. Default true. */
  cors?: boolean;
}

export interface SessionGrant {
  accessToken: string;
  user: { name: string; email: string };
}

export interface RecordedRequest {
  method: string;
  target: string;
  /** Header names in lower case. */
  headers: Record<string, string>;
  /** Raw body text (absent for multipart bodies, which are listed in `parts`). */
  body?: string;
  bodySize?: number;
  parts?: Array<{ name: string; size: number; value?: string; filename?: string; contentType?: string }>;
}

export interface AuthorizeOptions {
  state: string;
  codeChallenge: string;
  locale?: "de" | "en";
  /** Demo account key: "demo" (projects) or "empty" (no projects). */
  account?: string;
  /** Press "cancel" instead of signing in. */
  cancel?: boolean;
  callback?: string;
}

export interface LocalService {
  origin: string;
  port: number;
  stop(): Promise<void>;
  fault(rule: FaultRule): Promise<number>;
  clearFaults(): Promise<void>;
  /** Back to the demo data: drops tokens, codes, drafts, faults and the request log. */
  reset(): Promise<void>;
  /** A bearer token without the browser sign-in. */
  signIn(account?: string): Promise<SessionGrant>;
  revokeTokens(): Promise<void>;
  setDraftStepMs(ms: number): Promise<void>;
  /** JSON merge patch on a project's server record, e.g. {subscription: {canPublish: false}}. */
  patchProject(projectId: string | number, patch: Record<string, unknown>, account?: string): Promise<unknown>;
  /** Forces a draft's status (any text, also unknown ones) and/or its error text. */
  setDraft(draftId: string | number, changes: { status?: string; error?: string | null }): Promise<unknown>;
  requests(): Promise<RecordedRequest[]>;
  clearRequests(): Promise<void>;
  /**
   * Submits the login form as a browser would and returns the callback URL the service
   * redirects to (with code and state, or with error=access_denied). Needs no control mode.
   */
  authorize(options: AuthorizeOptions): Promise<string>;
}

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const live = new Set<ChildProcess>();
let exitHookInstalled = false;

function findBinary(): string {
  const fromEnv = process.env.RIROZU_LOCAL_SERVICE;
  if (fromEnv) {
    if (!existsSync(fromEnv)) {
      throw new Error(
        `RIROZU_LOCAL_SERVICE names ${fromEnv}, which does not exist. Build the target rirozu-local-service.`,
      );
    }
    return fromEnv;
  }
  let newest: { path: string; mtime: number } | undefined;
  for (const entry of readdirSync(repoRoot)) {
    if (!entry.startsWith("build")) continue;
    const candidate = join(repoRoot, entry, "local-service", "rirozu-local-service");
    if (!existsSync(candidate)) continue;
    const mtime = statSync(candidate).mtimeMs;
    if (!newest || mtime > newest.mtime) newest = { path: candidate, mtime };
  }
  if (!newest) {
    throw new Error(
      "rirozu-local-service not found: build it (cmake --build <build dir> --target rirozu-local-service) " +
        "or set RIROZU_LOCAL_SERVICE to the binary.",
    );
  }
  return newest.path;
}

function installExitHook(): void {
  if (exitHookInstalled) return;
  exitHookInstalled = true;
  process.on("exit", () => {
    for (const child of live) child.kill("SIGKILL");
  });
}

export async function startLocalService(options: LocalServiceOptions = {}): Promise<LocalService> {
  const binary = findBinary();
  const args = ["--port", String(options.port ?? 0), "--exit-on-stdin-close"];
  if (options.control) args.push("--control");
  if (options.draftStepMs !== undefined) args.push("--draft-step-ms", String(options.draftStepMs));

  installExitHook();
  const child = spawn(binary, args, { stdio: ["pipe", "pipe", "pipe"] });
  live.add(child);
  const exited = new Promise<void>((done) => child.once("exit", () => done()));
  exited.then(() => live.delete(child));

  const origin = await new Promise<string>((resolveOrigin, reject) => {
    let out = "";
    let err = "";
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`rirozu-local-service did not start within 10 s. stderr: ${err.trim()}`));
    }, 10_000);
    child.stdout!.on("data", (chunk: Buffer) => {
      out += chunk.toString();
      const match = /^listening on (http:\/\/127\.0\.0\.1:\d+)\n/.exec(out);
      if (match) {
        clearTimeout(timer);
        resolveOrigin(match[1]);
      }
    });
    child.stderr!.on("data", (chunk: Buffer) => {
      err += chunk.toString();
    });
    child.once("error", (error) => {
      clearTimeout(timer);
      reject(new Error(`rirozu-local-service could not be started (${binary}): ${error.message}`));
    });
    child.once("exit", (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`rirozu-local-service exited (${code ?? signal}) before listening. stderr: ${err.trim()}`));
    });
  });

  // Nothing of the child keeps the test process alive; the exit hook and stdin take it down.
  child.unref();
  for (const stream of [child.stdin, child.stdout, child.stderr]) {
    (stream as unknown as { unref?: () => void } | null)?.unref?.();
  }

  const port = Number(new URL(origin).port);

  async function control(path: string, body?: unknown, method = "POST"): Promise<unknown> {
    if (!options.control) {
      throw new Error(`startLocalService({control: true}) is needed for /__control/${path}.`);
    }
    const response = await fetch(`${origin}/__control/${path}`, {
      method,
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`/__control/${path} answered ${response.status}: ${text}`);
    return text ? JSON.parse(text) : undefined;
  }

  return {
    origin,
    port,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.kill("SIGTERM");
      const timer = setTimeout(() => child.kill("SIGKILL"), 3000);
      await exited;
      clearTimeout(timer);
    },
    async fault(rule) {
      return ((await control("fault", rule)) as { id: number }).id;
    },
    async clearFaults() {
      await control("faults/clear", {});
    },
    async reset() {
      await control("reset", {});
    },
    async signIn(account = "demo") {
      return (await control("session", { account })) as SessionGrant;
    },
    async revokeTokens() {
      await control("revoke-tokens", {});
    },
    async setDraftStepMs(ms) {
      await control("draft-step", { ms });
    },
    async patchProject(projectId, patch, account = "demo") {
      return control("project", { account, projectId, patch });
    },
    async setDraft(draftId, changes) {
      return control("draft", { draftId, ...changes });
    },
    async requests() {
      return ((await control("requests", undefined, "GET")) as { requests: RecordedRequest[] }).requests;
    },
    async clearRequests() {
      await control("requests/clear", {});
    },
    async authorize(a) {
      const form = new URLSearchParams({
        callback: a.callback ?? "rirozu://auth/callback",
        state: a.state,
        codeChallenge: a.codeChallenge,
        codeChallengeMethod: "S256",
        account: a.account ?? "demo",
        decision: a.cancel ? "cancel" : "approve",
      });
      const response = await fetch(`${origin}/${a.locale ?? "de"}/login`, {
        method: "POST",
        body: form,
        redirect: "manual",
      });
      const location = response.headers.get("location");
      if (response.status !== 303 || !location) {
        throw new Error(`login form answered ${response.status}: ${await response.text()}`);
      }
      return location;
    },
  };
}
