// A web process that dies (a crash, the out-of-memory killer) takes the page with it: the window loads the page
// again, so the sign-in screen is back within seconds, without the sign-in's callback from before the crash taken
// up again; an end right after that is loaded again after a pause; one more, and the window says so in its own
// language, with a button that brings the page back.
import { afterAll, beforeAll, expect, test } from "vitest";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { translate } from "../../../page/workspace/catalogue";
import { startLocalService, type LocalService } from "../../support/local-service";
import {
  artifactsDir,
  capture,
  descendants,
  MAIN_WINDOW_TITLE,
  signInFromStart,
  sleep,
  startAutomatedHost,
  waitFor,
  waitForWindow,
  windowsTitled,
  type AutomatedHost,
} from "../../support/host-kit";
import { accessibleTree, allText, findAll, outline, pageDocument } from "../accessibility/accessible-tree";
import { chromeNodes, press, waitForTexts } from "./chrome";

const artifacts = artifactsDir("host-window");
const signInHeading = (document: Parameters<typeof findAll>[0]) =>
  findAll(document, (n) => n.role === "heading").some((n) => n.name === translate("de", "hero"));
const origin = process.env.RIROZU_SERVICE_ORIGIN ?? "http://127.0.0.1:47821";
let service: LocalService;
let host: AutomatedHost;
let pid: number;

/** The tree, or none while a part of it is gone (a dead web process's objects can linger on the bus for a while). */
const treeIfWhole = () => accessibleTree(pid).catch(() => null);

/** Waits for a whole tree in which the page's document shows the sign-in screen. */
const signInScreen = (timeoutMs: number) =>
  waitFor(
    "the sign-in screen",
    async () => {
      const tree = await treeIfWhole();
      const document = tree && findAll(tree, (n) => n.role === "document web")[0];
      return document && signInHeading(document) ? document : null;
    },
    timeoutMs,
    100,
  );

const webProcesses = () =>
  descendants(pid)
    .filter((p) => p.name.startsWith("WebKitWebProces"))
    .map((p) => p.pid);

/** Kills the current web process and waits until the window has none or a new one. */
function killWebProcess(): number {
  const [killed] = webProcesses();
  expect(killed, "the web process").toBeTruthy();
  process.kill(killed, "SIGKILL");
  return killed;
}

/** The sign-in screen back, and after a while still no word of a failed sign-in. */
async function signInScreenWithoutError(what: string) {
  await signInScreen(30_000);
  // The page reads the delivered URLs as soon as it has loaded; give it time to show what it would.
  await sleep(3_000);
  const document = await signInScreen(10_000);
  capture(join(artifacts, `${what}.png`), { window: await waitForWindow(MAIN_WINDOW_TITLE, pid) });
  expect(allText(document)).not.toContain(translate("de", "authInvalid"));
}

beforeAll(async () => {
  service = await startLocalService({ port: Number(new URL(origin).port) });
  // As the other screen-reader checks do: the driver's start brings the accessibility bus up first.
  host = await startAutomatedHost({ browserMode: "approve" });
  pid = host.hostPid();
  await pageDocument(pid, signInHeading, "the sign-in screen");
  // Signed in through the browser and the rirozu:// callback, which the host delivered to the page.
  await signInFromStart(host.driver);
});

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

test("after a sign-in, a killed web process brings the sign-in screen back within 5 s, without an error", async () => {
  const start = Date.now();
  const killed = killWebProcess();
  // The old tree can linger on the bus for a moment: the heading counts once a new web process draws it.
  await waitFor("a new web process", () => webProcesses().some((other) => other !== killed), 20_000, 50);
  await signInScreen(20_000);
  const elapsed = Date.now() - start;
  expect(elapsed, "milliseconds from the kill to the sign-in screen").toBeLessThan(5_000);
  await signInScreenWithoutError("crash-recovered");
});

test("an end right after that loads the page again after a pause", async () => {
  const start = Date.now();
  const killed = killWebProcess();
  await waitFor("a new web process", () => webProcesses().some((other) => other !== killed), 30_000, 50);
  console.log(`a new web process ${Date.now() - start} ms after the second end`);
  await signInScreenWithoutError("crash-recovered-again");
});

test("one more shows a message in the page's language with a Neu laden button, which brings the page back", async () => {
  killWebProcess();
  const message = "Rirozu Control kann seine Seite nicht anzeigen: Sie wurde mehrmals kurz hintereinander beendet.";
  await waitForTexts(pid, [message, "Neu laden"], "the message and its button");
  const tree = await treeIfWhole();
  if (tree) writeFileSync(join(artifacts, "crash-message-tree.txt"), outline(tree));
  capture(join(artifacts, "crash-message.png"), { window: await waitForWindow(MAIN_WINDOW_TITLE, pid) });
  const nodes = (await chromeNodes(pid))!.filter((n) => n.states.includes("showing"));
  expect(nodes.filter((n) => n.role === "label" && n.text === message)).toHaveLength(1);
  const [button] = nodes.filter((n) => n.role === "push button" && n.name === "Neu laden");
  expect(button?.states).toEqual(expect.arrayContaining(["focusable", "focused"]));
  // No page starts by itself meanwhile.
  expect(webProcesses()).toEqual([]);

  await press(pid, "Neu laden");
  await signInScreenWithoutError("crash-reloaded-by-button");
  expect(windowsTitled(MAIN_WINDOW_TITLE, pid), "the window stays open").toHaveLength(1);
  expect((await chromeNodes(pid))!.filter((n) => n.name === "Neu laden" && n.states.includes("showing"))).toEqual([]);
});
