// Desktop notifications through a real notification server: Debian's dunst, which reads the body as markup,
// activated on demand by the desktop's own bus (which activates nothing else) under openbox. A project name
// holding "&", "<b>" and a link shows literally, under a title in the page's language and with the app's icon
// (read back with `dunstctl history`, and seen on the screen); the default action (`dunstctl action`) brings the
// window forward on that project, also from minimised and after the user has moved to another project; a
// notification acted on is withdrawn, so no click on it is left that would do nothing.
import { afterAll, beforeAll, expect, test } from "vitest";
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { translate } from "../../../page/workspace/catalogue";
import { startLocalService, type LocalService } from "../../support/local-service";
import {
  artifactsDir,
  busNameOwned,
  capture,
  chooseArea,
  MAIN_WINDOW_TITLE,
  PrivateDesktop,
  signInFromStart,
  startAutomatedHost,
  tool,
  waitFor,
  waitForWindow,
  type AutomatedHost,
} from "../../support/host-kit";

const origin = process.env.RIROZU_SERVICE_ORIGIN ?? "http://127.0.0.1:47821";
const artifacts = artifactsDir("host-window");
const OTHER_TITLE = "Another Application";
const ODD_NAME = 'Müller & Söhne <b>fett</b> <a href="https://example.com/">Link</a>';
const ODD_PROJECT = 101;

let service: LocalService;
let windowManager: ChildProcess;
let other: ChildProcess;
let desktop: PrivateDesktop;
let host: AutomatedHost;
let ours: string;
let theirs: string;

interface HistoryEntry {
  summary: string;
  body: string;
  appname: string;
  icon_path: string;
  id: number;
}

const dunstctl = (...args: string[]) =>
  execFileSync("dunstctl", args, { env: desktop.env, encoding: "utf8", timeout: 10_000 }).trim();
const displayed = () => Number(dunstctl("count", "displayed"));
const history = (): HistoryEntry[] =>
  (JSON.parse(dunstctl("history")) as { data: Array<Array<Record<string, { data: string | number }>>> }).data[0].map(
    (entry) => Object.fromEntries(Object.entries(entry).map(([key, value]) => [key, value.data])) as never,
  );

const activeWindow = () => Number(tool("xprop", ["-root", "_NET_ACTIVE_WINDOW"]).match(/# (0x[0-9a-f]+)/)?.[1] ?? 0);
const activate = async (id: string) => {
  tool("xdotool", ["windowactivate", "--sync", id]);
  await waitFor(`window ${id} to be active`, () => activeWindow() === Number(id));
};
const minimised = (id: string) => /_NET_WM_STATE_HIDDEN/.test(tool("xprop", ["-id", id, "_NET_WM_STATE"]));
const selectedProject = () =>
  host.driver.execute<string>(
    "return document.querySelector('.project-nav-item[data-active=true] strong')?.textContent",
  );

/** Selects a project in the page by its name, as a click in the list does. */
async function selectProject(name: string): Promise<void> {
  await host.driver.execute(
    `[...document.querySelectorAll('.project-nav-item')].find((b) => b.querySelector('strong').textContent === ${JSON.stringify(name)}).click()`,
  );
  await waitFor(`${name} to be selected`, async () => (await selectedProject()) === name);
}

/** Requests a preview of the selected project while another window has the focus; dunst then shows one. */
async function notifiedInBackground(): Promise<void> {
  const d = host.driver;
  await chooseArea(d, "o.value.startsWith('website_copy')");
  await d.type("#prompt", "Neuer Text fuer die Startseite");
  await activate(theirs);
  await d.execute("document.querySelector('.diff-table')?.setAttribute('data-seen', '')");
  await d.click(".prompt-panel .primary-button");
  await d.waitFor(
    "document.querySelector('.diff-table:not([data-seen]) [role=row] + [role=row]')",
    30_000,
    "a preview",
  );
  // Asked only once dunst runs: dunstctl would start it, and the host's notification is to.
  await waitFor(
    "dunst to show the notification",
    () => busNameOwned("org.freedesktop.Notifications", desktop.env) && displayed() > 0,
    20_000,
  );
}

beforeAll(async () => {
  service = await startLocalService({ port: Number(new URL(origin).port), control: true, draftStepMs: 200 });
  await service.patchProject(ODD_PROJECT, { projectName: ODD_NAME });
  windowManager = spawn("openbox", ["--sm-disable"], { stdio: "ignore" });
  await waitFor("openbox", () =>
    /_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(tool("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"])),
  );
  // dunst is not running: the bus starts it for the first notification, as on a desktop without it at login.
  desktop = PrivateDesktop.create({ schemeHandler: process.env.RIROZU_HOST, busServices: ["dunst"] });
  // Debian's configuration (which reads the body as markup), with one change: dunst finds an icon name in its
  // theme (Adwaita, with hicolor under /usr/share) or in icon_path, and the app is registered in this home only,
  // so its user points icon_path there, as such a user would.
  mkdirSync(join(desktop.dir("config"), "dunst"), { recursive: true });
  writeFileSync(
    join(desktop.dir("config"), "dunst/dunstrc"),
    readFileSync("/etc/xdg/dunst/dunstrc", "utf8")
      .replace(/^\s*enable_recursive_icon_lookup\s*=.*$/m, "    enable_recursive_icon_lookup = false")
      .replace(/^\s*icon_path\s*=.*$/m, `    icon_path = ${join(desktop.dir("data"), "icons/hicolor/128x128/apps")}`),
  );
  host = await startAutomatedHost({ desktop, browserMode: "approve" });
  await signInFromStart(host.driver);
  ours = await waitForWindow(MAIN_WINDOW_TITLE);
  other = spawn(
    "/usr/bin/python3",
    [join(dirname(fileURLToPath(import.meta.url)), "../trust/other-window.py"), OTHER_TITLE],
    {
      env: host.env,
      stdio: "ignore",
    },
  );
  theirs = await waitForWindow(OTHER_TITLE);
});

afterAll(async () => {
  other?.kill();
  await host?.stop();
  desktop?.remove();
  windowManager?.kill();
  await service?.stop();
});

test("dunst shows a project's name with &, <b> and a link literally, under a German title, with the app's icon", async () => {
  await selectProject(ODD_NAME);
  await notifiedInBackground();
  capture(join(artifacts, "dunst-notification.png"), { window: "root" });
  // Closed as a user closes it, it lands in dunst's history with what dunst received.
  dunstctl("close");
  await waitFor("the notification in dunst's history", () => history().length > 0);
  const [shown] = history();
  expect(shown.summary).toBe(translate("de", "notifyDraftReady"));
  // dunst reads the body as markup: received escaped, it shows the name as it is.
  expect(shown.body).toBe(
    `${ODD_NAME.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")}: ` +
      translate("de", "notifyDraftReadyBody"),
  );
  expect(shown.icon_path).toMatch(/com\.rirozu\.Control\.png$/);
});

test("the default action brings the minimised window forward on that project, after the user moved on", async () => {
  await host.driver.click(".language-switcher button:last-child");
  await selectProject(ODD_NAME);
  await notifiedInBackground();
  // The user moves to another project, then minimises the window.
  const [, elsewhere] = await host.driver.execute<string[]>(
    "return [...document.querySelectorAll('.project-nav-item strong')].map((s) => s.textContent)",
  );
  await selectProject(elsewhere);
  tool("xdotool", ["windowminimize", "--sync", ours]);
  await waitFor("our window to be minimised", () => minimised(ours));

  dunstctl("action", "0");
  await waitFor("our window to be active", () => activeWindow() === Number(ours), 20_000);
  expect(minimised(ours)).toBe(false);
  await waitFor("the notified project to be selected", async () => (await selectedProject()) === ODD_NAME);
  capture(join(artifacts, "dunst-action-forward.png"), { window: ours });

  // Acted on, it is withdrawn: no notification is left whose click would do nothing. It was in the page's language.
  await waitFor("the notification to be withdrawn", () => displayed() === 0);
  expect(history()[0].summary).toBe(translate("en", "notifyDraftReady"));
});
