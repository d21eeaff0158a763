// Desktop notifications of the real host under a window manager (openbox), through a stand-in
// org.freedesktop.Notifications on the test's session bus: a ready preview while another window has the focus
// gives exactly one, in the page's language; none while our window is active; focusing our window withdraws it;
// a click brings the window forward; a foreign page cannot ask for one; the body reaches a server that reads markup
// escaped; "show-project" from elsewhere on the bus is taken only for a project the page notified about.
import { afterAll, beforeAll, expect, test } from "vitest";
import { spawn, type ChildProcess } from "node:child_process";
import { createServer, type Server } from "node:http";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { translate } from "../../../page/workspace/catalogue";
import { startLocalService, type LocalService } from "../../support/local-service";
import {
  activateAction,
  APPLICATION_PATH,
  artifactsDir,
  capture,
  chooseArea,
  MAIN_WINDOW_TITLE,
  signInFromStart,
  sleep,
  startAutomatedHost,
  tool,
  waitFor,
  waitForStandIn,
  waitForWindow,
  type AutomatedHost,
} from "../../support/host-kit";
import { ASSET_PAGE, call, pageReady, QUIET_MS } from "../bridge/bridge-call";

const here = dirname(fileURLToPath(import.meta.url));
const origin = process.env.RIROZU_SERVICE_ORIGIN ?? "http://127.0.0.1:47821";
const artifacts = artifactsDir("host-window");
const OTHER_TITLE = "Another Application";

interface Call {
  method: string;
  args: { summary?: string; body?: string; id?: number; replaces?: number; hints?: Record<string, string> };
}

let service: LocalService;
let windowManager: ChildProcess;
let standIn: ChildProcess;
let other: ChildProcess;
let host: AutomatedHost;
let ours: string;
let theirs: string;
let foreign: Server;
let foreignOrigin: string;
const calls: Call[] = [];

const activeWindow = () => Number(tool("xprop", ["-root", "_NET_ACTIVE_WINDOW"]).match(/# (0x[0-9a-f]+)/)?.[1] ?? 0);
const activate = async (id: string) => {
  tool("xdotool", ["windowactivate", "--sync", id]);
  await waitFor(`window ${id} to be active`, () => activeWindow() === Number(id));
};
const notifies = () => calls.filter((c) => c.method === "Notify");

/** Requests a preview of the selected project and waits until the page shows it. */
async function previewReady(): Promise<void> {
  const d = host.driver;
  await d.execute("document.querySelector('.diff-table')?.setAttribute('data-seen', '')");
  await d.click(".prompt-panel .primary-button");
  await d.waitFor(
    "document.querySelector('.diff-table:not([data-seen]) [role=row] + [role=row]')",
    30_000,
    "a preview",
  );
}

/** Starts the stand-in notification server (again), advertising body markup when asked. */
async function startStandIn(options: { markup?: boolean } = {}): Promise<void> {
  standIn = spawn(
    "/usr/bin/python3",
    [join(here, "notification-service.py"), ...(options.markup ? ["--markup"] : [])],
    {
      stdio: ["ignore", "pipe", "inherit"],
    },
  );
  let ready = false;
  let buffered = "";
  standIn.stdout!.on("data", (chunk: Buffer) => {
    buffered += chunk.toString();
    const lines = buffered.split("\n");
    buffered = lines.pop()!;
    for (const line of lines) {
      if (line === "ready") ready = true;
      else if (line) calls.push(JSON.parse(line) as Call);
    }
  });
  await waitForStandIn("the stand-in notification service", standIn, () => ready);
}

async function stopStandIn(): Promise<void> {
  if (standIn.exitCode !== null) return;
  const exited = new Promise((resolve) => standIn.once("exit", resolve));
  standIn.kill();
  await exited;
}

beforeAll(async () => {
  service = await startLocalService({ port: Number(new URL(origin).port), control: true, draftStepMs: 200 });
  foreign = createServer((_, response) => {
    response.writeHead(200, { "content-type": "text/html" });
    response.end("<!doctype html><title>foreign</title><p>foreign</p>");
  });
  await new Promise<void>((resolve) => foreign.listen(0, "127.0.0.1", resolve));
  foreignOrigin = `http://127.0.0.1:${(foreign.address() as { port: number }).port}`;

  windowManager = spawn("openbox", ["--sm-disable"], { stdio: "ignore" });
  await waitFor("openbox", () =>
    /_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(tool("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"])),
  );
  await startStandIn();

  host = await startAutomatedHost({
    browserMode: "approve",
    env: { GNOTIFICATION_BACKEND: "freedesktop", RIROZU_TEST_FOREIGN_ORIGIN: foreignOrigin },
  });
  const d = host.driver;
  await signInFromStart(d);
  await chooseArea(d, "o.value.startsWith('website_copy')");
  await d.type("#prompt", "Neuer Begrüßungstext für die Startseite");
  ours = await waitForWindow(MAIN_WINDOW_TITLE);
  other = spawn("/usr/bin/python3", [join(here, "../trust/other-window.py"), OTHER_TITLE], {
    env: host.env,
    stdio: "ignore",
  });
  theirs = await waitForWindow(OTHER_TITLE);
});

afterAll(async () => {
  other?.kill();
  await host?.stop();
  if (standIn) await stopStandIn();
  windowManager?.kill();
  foreign?.close();
  await service?.stop();
});

test("a preview ready while another window has the focus gives exactly one notification, in German", async () => {
  await activate(theirs);
  await previewReady();
  await waitFor("the notification", () => notifies().length > 0);
  await sleep(QUIET_MS);
  capture(join(artifacts, "notification-sent.png"), { window: "root" });
  expect(notifies()).toHaveLength(1);
  const [shown] = notifies();
  expect(shown.args.summary).toBe(translate("de", "notifyDraftReady"));
  expect(shown.args.body).toContain(translate("de", "notifyDraftReadyBody"));
  expect(shown.args.hints?.["desktop-entry"]).toContain("com.rirozu.Control");

  // Coming back to the window withdraws it.
  await activate(ours);
  await waitFor("the notification to be withdrawn", () =>
    calls.some((c) => c.method === "CloseNotification" && c.args.id === shown.args.id),
  );
});

test("a preview ready while our window is active gives none", async () => {
  await activate(ours);
  const before = calls.length;
  await previewReady();
  await sleep(QUIET_MS * 2);
  expect(calls.slice(before).filter((c) => c.method === "Notify")).toEqual([]);
});

test("a click on the notification brings the window forward", async () => {
  await activate(theirs);
  const before = notifies().length;
  await previewReady();
  await waitFor("the notification", () => notifies().length > before);
  standIn.kill("SIGUSR1");
  await waitFor("our window to be active", () => activeWindow() === Number(ours), 20_000);
});

test("a foreign page cannot ask for a notification; the application's page can", async () => {
  const d = host.driver;
  await activate(theirs);
  const before = notifies().length;
  await d.navigate(`${foreignOrigin}/foreign.html`);
  const forged = await d.execute(`
    window.__answers = [];
    document.addEventListener('rirozu-bridge-response', (e) => __answers.push(e.detail));
    document.dispatchEvent(new CustomEvent('rirozu-bridge-request', { detail: JSON.stringify(
      { id: 1, cmd: 'notify', args: { title: 'Forged', body: 'forged', project: '1' } }) }));
    return typeof window.hostBridge;`);
  expect(forged).toBe("undefined");
  await sleep(QUIET_MS);
  expect(await d.execute("return __answers")).toEqual([]);
  expect(notifies()).toHaveLength(before);

  await d.navigate(ASSET_PAGE);
  await pageReady(d);
  expect(await call(d, "notify", { title: "Own", body: "own", project: "1" })).toEqual({ ok: true, value: true });
  await waitFor("the page's own notification", () => notifies().length === before + 1);
  expect(notifies().at(-1)!.args.summary).toBe("Own");
  expect(await call(d, "notify", { title: "x".repeat(201), body: "", project: "1" })).toMatchObject({ ok: false });
});

test("the body reaches a server that reads markup escaped, and one that does not as it is", async () => {
  const d = host.driver;
  const body = 'Müller & Söhne: <a href="https://example.com/">Angebot</a>';
  await pageReady(d);
  for (const { markup, shown } of [
    {
      markup: true,
      shown: "Müller &amp; Söhne: &lt;a href=&quot;https://example.com/&quot;&gt;Angebot&lt;/a&gt;",
    },
    { markup: false, shown: body },
  ]) {
    // The host asks a server that appears what it reads.
    await stopStandIn();
    const asked = calls.filter((c) => c.method === "GetCapabilities").length;
    await startStandIn({ markup });
    await waitFor(
      "the host to ask the new server",
      () => calls.filter((c) => c.method === "GetCapabilities").length > asked,
    );
    await sleep(QUIET_MS);
    await activate(theirs);
    const before = notifies().length;
    expect(await call(d, "notify", { title: "Müller & Söhne", body, project: "42" })).toEqual({
      ok: true,
      value: true,
    });
    await waitFor("the notification", () => notifies().length > before);
    expect(notifies().at(-1)!.args, `markup ${markup}`).toMatchObject({ summary: "Müller & Söhne", body: shown });
  }
});

test("show-project from elsewhere on the bus is taken only for a project the page notified about", async () => {
  const d = host.driver;
  await pageReady(d);
  await d.run(`
    window.__activated = [];
    await hostBridge.call('listen', { event: 'notification-activated', target: { kind: 'Any' },
      handler: hostBridge.addCallback((e) => __activated.push(e.payload)) });`);
  await activate(theirs);
  expect(await call(d, "notify", { title: "Vorschau", body: "", project: "17" })).toEqual({ ok: true, value: true });

  for (const forged of ["18", "1".repeat(100_000), "17 ", ""]) {
    activateAction("show-project", APPLICATION_PATH, `[<'${forged}'>]`);
    await sleep(QUIET_MS);
    expect(activeWindow(), `show-project ${forged.slice(0, 20)}`).toBe(Number(theirs));
  }
  expect(await d.execute("return __activated")).toEqual([]);

  activateAction("show-project", APPLICATION_PATH, "[<'17'>]");
  await waitFor("our window to be active", () => activeWindow() === Number(ours), 20_000);
  expect(await d.execute("return __activated")).toEqual([["17"]]);
});
