// The product page's defences in the real engine: what its served policy refuses and allows, and
// secrets that must leave no trace in files, logs, storage or the browser's environment after a
// whole session. URLs that try to become shell words or options on their way to the browser are
// checked with the opener, in tests/real-host/bridge/opener.test.ts.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { spawn, type ChildProcess } from "node:child_process";
import { createServer, type Server } from "node:http";
import {
  closeSync,
  existsSync,
  mkdtempSync,
  openSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  artifactsDir,
  startAutomatedHost,
  waitFor,
  type AutomatedHost,
  type WebDriverSession,
} from "../support/host-kit";
import { testServiceOrigin as origin } from "../support/service-origin";

const serviceExe = process.env.RIROZU_LOCAL_SERVICE ?? "";
const artifacts = artifactsDir("e2e");
const MAILERLITE_KEY = "mlk-audit-5c1e7a9b2d-77f0";
const LOCALE_KEY = "zavere-zuzezod-uzuroz";
const PNG_1x1 = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
  "base64",
);

// Everything the host, its driver and the stand-in print goes to these files, which the audit reads.
const logs = mkdtempSync(join(tmpdir(), "rirozu-security-logs-"));
const serviceLog = join(logs, "local-service.log");
const hostLog = join(logs, "host.log");

let service: ChildProcess;
let host: AutomatedHost;
let d: WebDriverSession;
// A server on another loopback port: an origin the policy does not name, which counts what reaches it.
let foreign: Server;
let foreignOrigin: string;
const foreignHits: string[] = [];

beforeAll(async () => {
  foreign = createServer((request, response) => {
    foreignHits.push(request.url ?? "");
    response.setHeader("Access-Control-Allow-Origin", "*");
    if (request.url?.startsWith("/pixel.png")) {
      response.setHeader("Content-Type", "image/png");
      response.end(PNG_1x1);
    } else {
      response.setHeader("Content-Type", "text/html");
      response.end("<!doctype html><title>foreign</title><p>foreign</p>");
    }
  });
  await new Promise<void>((done) => foreign.listen(0, "127.0.0.1", done));
  foreignOrigin = `http://127.0.0.1:${(foreign.address() as { port: number }).port}`;

  service = await startLoggedService();
  host = await startAutomatedHost({ browserMode: "approve", log: hostLog });
  d = host.driver;
  await d.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 20_000, "the sign-in screen");
});

afterAll(async () => {
  await host?.stop();
  service?.kill("SIGTERM");
  foreign?.close();
  rmSync(logs, { recursive: true, force: true });
});

async function startLoggedService(): Promise<ChildProcess> {
  const out = openSync(serviceLog, "a");
  const port = new URL(origin).port;
  const child = spawn(serviceExe, ["--port", port, "--control", "--draft-step-ms", "300", "--exit-on-stdin-close"], {
    stdio: ["pipe", out, out],
  });
  closeSync(out);
  await waitFor("the stand-in", () => readFileSync(serviceLog, "utf8").includes(`listening on ${origin}`), 10_000, 50);
  return child;
}

async function control(path: string, body: unknown = {}): Promise<unknown> {
  const response = await fetch(`${origin}/__control/${path}`, {
    method: path === "requests" ? "GET" : "POST",
    headers: { "Content-Type": "application/json" },
    body: path === "requests" ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`/__control/${path}: ${response.status}`);
  return response.json().catch(() => null);
}

function filesUnder(dir: string): { path: string; content: string }[] {
  if (!existsSync(dir)) return [];
  return readdirSync(dir, { recursive: true, encoding: "utf8" })
    .map((name) => join(dir, name))
    .filter((path) => statSync(path).isFile())
    .map((path) => ({ path, content: readFileSync(path).toString("latin1") }));
}

describe("the product page under its served policy, in the real engine", () => {
  test("the served policy says what the page may do, and nothing more", async () => {
    const policy = await d.run<string>(
      `const r = await fetch("/index.html", { cache: "no-store" }); return r.headers.get("content-security-policy");`,
    );
    const directives = new Map(
      policy.split("; ").map((directive) => {
        const [name, ...sources] = directive.split(" ");
        return [name, sources] as const;
      }),
    );
    expect(directives.get("style-src")).toEqual(["'self'", "'unsafe-inline'"]);
    expect(directives.get("frame-src")).toEqual(["'none'"]);
    expect(directives.get("object-src")).toEqual(["'none'"]);
    expect(directives.get("script-src")?.[0]).toBe("'self'");
    expect(
      directives
        .get("script-src")
        ?.slice(1)
        .every((s) => /^'sha256-[A-Za-z0-9+/]+=*'$/.test(s)),
    ).toBe(true);
    expect(directives.get("connect-src")).toContain(origin);
    expect(policy).not.toContain("unsafe-eval");
    expect(policy).not.toContain(foreignOrigin);
  });

  test("inline script, handler attributes, eval, new Function and string timers are refused; style attributes apply", async () => {
    const result = await d.run<Record<string, unknown>>(`
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(e.effectiveDirective));
      const evalError = (f) => { try { f(); return "ran"; } catch (e) { return e.name; } };
      const script = document.createElement("script");
      script.textContent = "window.__inlineRan = true";
      document.body.append(script);
      const img = document.createElement("img");
      img.setAttribute("onerror", "window.__handlerRan = true");
      img.src = "data:,";
      document.body.append(img);
      setTimeout("window.__stringTimerRan = true", 0);
      const styled = document.createElement("div");
      styled.setAttribute("style", "color: rgb(1, 2, 3)");
      const sheet = document.createElement("style");
      sheet.textContent = "#__styled-by-sheet { color: rgb(4, 5, 6) }";
      const bySheet = document.createElement("div");
      bySheet.id = "__styled-by-sheet";
      document.body.append(styled, sheet, bySheet);
      const out = {
        eval: evalError(() => eval("1 + 1")),
        indirectEval: evalError(() => (0, eval)("1 + 1")),
        newFunction: evalError(() => new Function("return 1")),
        asyncFunction: evalError(() => new (Object.getPrototypeOf(async () => {}).constructor)("return 1")),
      };
      await new Promise((r) => setTimeout(r, 300));
      out.inlineRan = window.__inlineRan === true;
      out.handlerRan = window.__handlerRan === true;
      out.stringTimerRan = window.__stringTimerRan === true;
      out.styleAttribute = getComputedStyle(styled).color;
      out.styleElement = getComputedStyle(bySheet).color;
      // The engine names the refusals script-src, -elem or -attr; style never appears among them.
      out.refusedOnlyScripts = violations.length >= 3 && violations.every((v) => v.startsWith("script-src"));
      styled.remove(); sheet.remove(); bySheet.remove(); img.remove(); script.remove();
      return out;`);
    expect(result).toEqual({
      eval: "EvalError",
      indirectEval: "EvalError",
      newFunction: "EvalError",
      asyncFunction: "EvalError",
      inlineRan: false,
      handlerRan: false,
      stringTimerRan: false,
      styleAttribute: "rgb(1, 2, 3)",
      styleElement: "rgb(4, 5, 6)",
      refusedOnlyScripts: true,
    });
  });

  test("a foreign origin gets no fetch, image, font or frame request, while the service and data: images are allowed", async () => {
    foreignHits.length = 0;
    const result = await d.run<Record<string, unknown>>(
      `const [foreign, service] = args;
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(e.effectiveDirective));
      const fetched = async (url) => {
        try { const r = await fetch(url, { cache: "no-store" }); return r.status; } catch (e) { return e.name; }
      };
      const image = (src) => new Promise((done) => {
        const img = new Image();
        img.onload = () => done("loaded"); img.onerror = () => done("refused");
        img.src = src;
      });
      const font = new FontFace("ForeignProbe", "url(" + foreign + "/font.woff2)");
      const fontResult = await font.load().then(() => "loaded", () => "refused");
      const frame = document.createElement("iframe");
      frame.src = foreign + "/frame.html";
      document.body.append(frame);
      const out = {
        foreignFetch: await fetched(foreign + "/data.json"),
        serviceFetch: await fetched(service + "/api/desktop-control/projects"),
        foreignImage: await image(foreign + "/pixel.png"),
        dataImage: await image("data:image/png;base64,${PNG_1x1.toString("base64")}"),
        font: fontResult,
      };
      await new Promise((r) => setTimeout(r, 500));
      let frameReadable;
      try { frameReadable = frame.contentDocument?.body?.textContent ?? null; } catch { frameReadable = null; }
      out.frameHasForeignText = frameReadable === "foreign";
      frame.remove();
      out.violations = [...new Set(violations)].sort();
      return out;`,
      foreignOrigin,
      origin,
    );
    expect(result).toEqual({
      foreignFetch: "TypeError",
      serviceFetch: 401, // a real answer: the check above could have failed
      foreignImage: "refused",
      dataImage: "loaded",
      font: "refused",
      frameHasForeignText: false,
      violations: ["connect-src", "font-src", "frame-src", "img-src"],
    });
    expect(foreignHits).toEqual([]);
  });
});

describe("after sign-in, publish and MailerLite connect, secrets leave no trace", () => {
  test("no file of the app, no log and no artifact holds a secret; localStorage holds only the language", async () => {
    await d.click(".sign-in-button");
    await d.waitFor("document.querySelectorAll('.project-nav-item').length > 0", 20_000, "the workspace");
    await d.execute(`
      const select = document.querySelector('#module');
      const option = [...select.options].find((o) => o.value.startsWith('website_copy'));
      select.value = option.value;
      select.dispatchEvent(new Event('change', { bubbles: true }));`);
    await d.type("#prompt", "Neuer Begrüßungstext für die Startseite");
    await d.click(".prompt-panel .primary-button");
    await d.waitFor("document.querySelector('.review-check input')", 20_000, "the ready preview");
    await d.click(".review-check input");
    await d.click(".publish-button");
    await d.waitFor("document.querySelector('.published-message')", 20_000, "the published message");
    await d.type("#mailerlite-api-key", MAILERLITE_KEY);
    await d.click(".integration-form .primary-button");
    await d.waitFor("document.querySelector('.integration-message.success')", 10_000, "the connect result");
    // The language is switched once, so the one key the page may store exists.
    await d.click(".language-switcher button[data-active=false]");
    await d.waitFor(
      "document.querySelector('.language-switcher button[data-active=true]').textContent === 'EN'",
      5_000,
      "English",
    );
    writeFileSync(join(artifacts, "security-after-session.png"), await d.screenshot());

    const storage = await d.execute<Record<string, string>>(
      "return Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)]))",
    );
    expect(Object.keys(storage)).toEqual([LOCALE_KEY]);
    expect(storage[LOCALE_KEY]).toBe("en");
    expect(await d.execute("return sessionStorage.length")).toBe(0);

    const { requests } = (await control("requests")) as {
      requests: { method: string; target: string; body?: string; headers: Record<string, string> }[];
    };
    const exchange = requests.find(
      (r) => r.method === "POST" && r.target.startsWith("/api/desktop-control/auth/exchange"),
    )!;
    const { code, state, codeVerifier } = JSON.parse(exchange.body!) as Record<string, string>;
    const bearer = requests.find((r) => r.headers.authorization)!.headers.authorization.replace("Bearer ", "");
    const secrets = { bearer, codeVerifier, code, state, key: MAILERLITE_KEY };
    for (const value of Object.values(secrets)) expect(value.length).toBeGreaterThanOrEqual(16);
    const mailerlite = requests.find((r) => r.method === "POST" && r.target.includes("/integrations/mailerlite"))!;
    expect(mailerlite.body).toContain(MAILERLITE_KEY); // the key did travel, so its absence below means something

    // Only the protocol may carry them: the state went out in the login URL, the code came back in the callback.
    const login = host.desktop.browser.urls().find((url) => url.includes("/login?"))!;
    expect(login).toContain(state);
    expect(login).not.toContain(codeVerifier);

    await new Promise((r) => setTimeout(r, 300));
    // The browser's arguments carry the state by protocol; the environment it was started with must not.
    const browserEnvironments = host.desktop.browser.starts().map((start) => join(start.record, "environ"));
    expect(browserEnvironments.length).toBeGreaterThan(0);
    const audited = [
      ...(["data", "cache", "config"] as const).flatMap((dir) => filesUnder(host.desktop.dir(dir))),
      ...browserEnvironments.map((path) => ({ path, content: readFileSync(path).toString("latin1") })),
      ...filesUnder(logs),
      ...filesUnder(artifacts),
    ];
    expect(audited.some((f) => f.path === serviceLog)).toBe(true);
    expect(audited.some((f) => f.path === hostLog)).toBe(true);
    expect(audited.some((f) => f.path.startsWith(host.desktop.dir("data")))).toBe(true);
    const leaks = audited.flatMap((file) =>
      Object.entries(secrets)
        .filter(([, value]) => file.content.includes(value))
        .map(([name]) => `${name} in ${file.path}`),
    );
    expect(leaks).toEqual([]);
  });
});
