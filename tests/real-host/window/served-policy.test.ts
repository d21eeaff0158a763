// A host built around a small probe page: the policy it serves, computed from that page's files,
// as WebKit enforces it; the zoom keys; and the Edit menu acting on the web view. What the policy
// refuses on the product page (eval, inline scripts made at run time, foreign origins) is checked
// in tests/e2e/security.e2e.test.ts.
import { afterAll, beforeAll, expect, test } from "vitest";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  focusPage,
  MAIN_WINDOW_TITLE,
  pressKeys,
  REPO_ROOT,
  startAutomatedHost,
  waitFor,
  waitForWindow,
  type AutomatedHost,
} from "../../support/host-kit";
import { testServiceOrigin as serviceOrigin } from "../../support/service-origin";

const fixture = join(REPO_ROOT, "host/tests/fixtures/policy-page");
let host: AutomatedHost;

beforeAll(async () => {
  host = await startAutomatedHost({ hostExe: process.env.RIROZU_POLICY_HOST });
});

afterAll(async () => {
  await host?.stop();
});

const sha256 = (text: string | Buffer) => `'sha256-${createHash("sha256").update(text).digest("base64")}'`;

function expectedDocumentPolicy(): string {
  const subdomains = `https://*.${new URL(serviceOrigin).hostname}`;
  const html = readFileSync(join(fixture, "index.html"), "utf8");
  const inline = html.match(/<script>([\s\S]*?)<\/script>/)![1];
  return [
    "default-src 'self'",
    `connect-src 'self' ${serviceOrigin} ${subdomains}`,
    `img-src 'self' data: blob: ${serviceOrigin} ${subdomains}`,
    "style-src 'self' 'unsafe-inline'",
    "font-src 'self'",
    "frame-src 'none'",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
    `script-src 'self' ${sha256(readFileSync(join(fixture, "assets", "probe.js")))} ${sha256(inline)}`,
  ].join("; ");
}

interface Probe {
  inlineWithHash: boolean;
  moduleRan: boolean;
  handlerRan: boolean;
  document: unknown;
  script: unknown;
  unknown: unknown;
  location: string;
  violations: { directive: string; blocked: string }[];
}

test("the served policy runs the module and the hashed inline script, refuses the handler attribute, and lets the service through", async () => {
  const d = host.driver;
  await d.navigate("rirozu-app://localhost/projects/42?x=1");
  await d.waitFor("Boolean(window.probe)", 20_000, "the probe");
  const hostName = new URL(serviceOrigin).hostname;
  const result = await d.run<Probe>(
    `const [service, subdomain] = args;
    const head = async (path) => {
      const r = await fetch(path, { cache: "no-store" });
      return { status: r.status, type: r.headers.get("content-type"), csp: r.headers.get("content-security-policy") };
    };
    const out = {
      inlineWithHash: window.inlineWithHash === true,
      moduleRan: window.probe.moduleRan === true,
      handlerRan: window.handlerRan === true,
      document: await head("/index.html"),
      script: await head("/assets/probe.js"),
      unknown: await head("/projects/42"),
      location: location.href,
    };
    await window.probe.fetch(service);
    await window.probe.fetch(subdomain);
    await new Promise((r) => setTimeout(r, 300));
    out.violations = window.probe.violations;
    return out;`,
    `${serviceOrigin}/api/ping`,
    `https://api.${hostName}/ping`,
  );

  expect(result.location).toBe("rirozu-app://localhost/projects/42?x=1");
  expect(result.moduleRan, "the module script from the asset origin runs").toBe(true);
  expect(result.inlineWithHash, "an inline script whose hash the build listed runs").toBe(true);
  expect(result.handlerRan, "an event-handler attribute in the document is refused").toBe(false);

  const policy = expectedDocumentPolicy();
  expect(result.document).toEqual({ status: 200, type: "text/html", csp: policy });
  expect(result.unknown).toEqual({ status: 200, type: "text/html", csp: policy });
  expect(result.script).toEqual({ status: 200, type: "text/javascript", csp: null });

  const blocked = result.violations.map((v) => `${v.directive} ${v.blocked}`);
  expect(
    blocked.some((b) => b.startsWith("script-src")),
    blocked.join(", "),
  ).toBe(true);
  expect(
    blocked.some((b) => b.includes(new URL(serviceOrigin).host) || b.includes(`api.${hostName}`)),
    `fetches to the service must not be refused by the policy: ${blocked.join(", ")}`,
  ).toBe(false);
});

test("the zoom keys reach the page and change nothing; Ctrl+A selects the page's text", async () => {
  const d = host.driver;
  const before = await d.execute("return [window.innerWidth, window.devicePixelRatio]");
  const id = await waitForWindow(MAIN_WINDOW_TITLE);
  await focusPage(d, id);
  pressKeys(id, ["ctrl+plus", "ctrl+equal", "ctrl+minus"]);
  const keys = await waitFor(
    "the keys",
    async () => {
      const seen = await d.execute<string[]>("return window.probe.keys");
      return seen.length >= 3 ? seen : null;
    },
    10_000,
  );
  expect(keys).toEqual(["ctrl++", "ctrl+=", "ctrl+-"]);
  expect(await d.execute("return [window.innerWidth, window.devicePixelRatio]")).toEqual(before);

  expect(await d.execute("return getSelection().toString()")).toBe("");
  pressKeys(id, ["ctrl+a"]);
  const selected = await waitFor("the selection", () => d.execute<string>("return getSelection().toString()"), 10_000);
  expect(selected).toMatch(/policy probe/);
});
