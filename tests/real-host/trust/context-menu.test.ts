// The web view's context menu, opened by a real right click and read the way a screen reader reads it
// (AT-SPI): editing items in a text field, and no menu at all on a link, an image or the page.
import { afterAll, beforeAll, expect, test } from "vitest";
import { join } from "node:path";
import {
  artifactsDir,
  capture,
  MAIN_WINDOW_TITLE,
  pressKeys,
  ScreenPointer,
  sleep,
  startAutomatedHost,
  waitForWindow,
  type AutomatedHost,
} from "../../support/host-kit";
import { accessibleTree, findAll, type AccessibleNode } from "../accessibility/accessible-tree";
import { pageReady } from "../bridge/bridge-call";

// The window speaks the page's language, German at first; WebKit's German catalogue leaves three items English.
const EDITING = [
  "Ausschneiden",
  "Kopieren",
  "Einfügen",
  "Paste As Plain Text",
  "Löschen",
  "Alles auswählen",
  "Ignore Spelling",
  "Learn Spelling",
  "Keine Vorschläge verfügbar",
];
const artifacts = artifactsDir("host-trust");
let host: AutomatedHost;
let window: string;
let pointer: ScreenPointer;

beforeAll(async () => {
  host = await startAutomatedHost();
  await pageReady(host.driver);
  await host.driver.execute(`
    document.body.insertAdjacentHTML('afterbegin', \`
      <div id="menu-targets" style="position:fixed;inset:0;z-index:99999;background:#fff;padding:24px;font:18px sans-serif">
        <p><input id="field" value="some text" style="font:18px sans-serif;width:300px"></p>
        <p><a id="link" href="https://example.com/menu">a link</a></p>
        <p><img id="image" alt="" width="64" height="64"
          src="data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='64' height='64'%3E%3Crect width='64' height='64' fill='%233b82f6'/%3E%3C/svg%3E"></p>
        <p id="plain" style="height:120px">the page</p>
      </div>\`);`);
  window = await waitForWindow(MAIN_WINDOW_TITLE);
  pointer = new ScreenPointer(host.driver, window);
  await pointer.calibrate();
});

afterAll(async () => {
  await host?.stop();
});

/** Names of the items of the popup menu on screen now, or null when none shows (the menu bar's menus aside). */
async function popupMenuItems(): Promise<string[] | null> {
  const tree = (await accessibleTree(host.hostPid())) as AccessibleNode;
  const inMenuBar = new Set(findAll(tree, (n) => n.role === "menu bar").flatMap((bar) => findAll(bar, () => true)));
  const popups = findAll(tree, (n) => n.role === "menu" && !inMenuBar.has(n) && n.states.includes("showing"));
  if (!popups.length) return null;
  return popups.flatMap((menu) => menu.children.filter((c) => c.role.includes("menu item")).map((c) => c.name));
}

/** Right-clicks the element; waits for a menu when one is expected, else gives one time to appear. */
async function rightClick(id: string, menuExpected: boolean): Promise<string[] | null> {
  const at = await host.driver.execute<{ x: number; y: number }>(
    "const r = document.getElementById(arguments[0]).getBoundingClientRect(); return { x: Math.round(r.x + Math.min(r.width / 2, 40)), y: Math.round(r.y + r.height / 2) };",
    id,
  );
  pointer.clickAt(at.x, at.y, [], 3);
  let items: string[] | null = null;
  for (let attempt = 0; attempt < (menuExpected ? 10 : 1) && !items; attempt++) {
    await sleep(menuExpected ? 300 : 1500);
    items = await popupMenuItems();
  }
  capture(join(artifacts, `context-menu-${id}.png`), { window: "root" });
  pressKeys(window, ["Escape"]);
  await sleep(300);
  return items;
}

test("a text field's menu offers editing only", async () => {
  await host.driver.execute("document.getElementById('field').select()");
  const items = await rightClick("field", true);
  expect(items, "a menu shows").not.toBeNull();
  expect(items).toEqual(expect.arrayContaining(["Kopieren", "Einfügen", "Alles auswählen"]));
  for (const name of items!) expect(EDITING, `item "${name}"`).toContain(name);
});

test("a link, an image and the page itself get no menu: nothing to navigate, download, open or inspect", async () => {
  for (const id of ["link", "image", "plain"]) expect(await rightClick(id, false), id).toBeNull();
});
