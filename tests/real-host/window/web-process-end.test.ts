// A web process that dies (a crash, the out-of-memory killer) takes the page with it: the window loads the page
// again, so the sign-in screen is back within seconds; when it dies again at once, the window says so in a plain
// message instead of starting one web process after another.
import { afterAll, beforeAll, expect, test } from "vitest";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { translate } from "../../../page/workspace/catalogue";
import {
  artifactsDir,
  capture,
  descendants,
  MAIN_WINDOW_TITLE,
  startAutomatedHost,
  waitFor,
  waitForWindow,
  windowsTitled,
  type AutomatedHost,
} from "../../support/host-kit";
import { accessibleTree, allText, findAll, outline, pageDocument } from "../accessibility/accessible-tree";

const artifacts = artifactsDir("host-window");
const signInHeading = (document: Parameters<typeof findAll>[0]) =>
  findAll(document, (n) => n.role === "heading").some((n) => n.name === translate("de", "hero"));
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

beforeAll(async () => {
  // As the other screen-reader checks do: the driver's start brings the accessibility bus up first.
  host = await startAutomatedHost();
  pid = host.hostPid();
  await pageDocument(pid, signInHeading, "the sign-in screen");
});

afterAll(async () => {
  await host?.stop();
});

test("a killed web process brings the sign-in screen back within 5 s", async () => {
  const [killed] = webProcesses();
  expect(killed, "the web process").toBeTruthy();
  const start = Date.now();
  process.kill(killed, "SIGKILL");
  // The old tree can linger on the bus for a moment: the heading counts once a new web process draws it.
  await waitFor("a new web process", () => webProcesses().some((other) => other !== killed), 20_000, 50);
  await signInScreen(20_000);
  const elapsed = Date.now() - start;
  capture(join(artifacts, "crash-recovered.png"), { window: await waitForWindow(MAIN_WINDOW_TITLE, pid) });
  expect(elapsed, "milliseconds from the kill to the sign-in screen").toBeLessThan(5_000);
});

test("a second end within 10 s shows a plain message in the window instead of loading once more", async () => {
  const [killed] = webProcesses();
  process.kill(killed, "SIGKILL");
  const message = /cannot show its page|kann seine Seite nicht anzeigen/;
  const tree = await waitFor(
    "the message",
    async () => {
      const found = await treeIfWhole();
      return found && message.test(allText(found)) ? found : null;
    },
    20_000,
    300,
  );
  writeFileSync(join(artifacts, "crash-message-tree.txt"), outline(tree));
  capture(join(artifacts, "crash-message.png"), { window: await waitForWindow(MAIN_WINDOW_TITLE, pid) });
  expect(findAll(tree, (n) => n.role === "label" && message.test(n.name + n.text))).toHaveLength(1);
  expect(windowsTitled(MAIN_WINDOW_TITLE, pid), "the window stays open").toHaveLength(1);
});
