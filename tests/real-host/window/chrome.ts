// The window's own widgets (header bar, primary menu, dialogs) as AT-SPI exposes them, and the texts they should
// carry in each language, taken from the catalogues the host is built with.
import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { waitFor } from "../../support/host-kit";

export interface ChromeNode {
  role: string;
  name: string;
  text: string;
  states: string[];
  /** x, y, width, height on the screen */
  extents: [number, number, number, number] | null;
}

const here = dirname(fileURLToPath(import.meta.url));
const helper = join(here, "atspi-chrome.py");
const exec = promisify(execFile);

/** Every widget of the application outside the page's document, or null while it is not on the bus. */
export async function chromeNodes(pid: number): Promise<ChromeNode[] | null> {
  const { stdout } = await exec("/usr/bin/python3", [helper, String(pid)], { maxBuffer: 16 << 20, timeout: 60_000 });
  return JSON.parse(stdout) as ChromeNode[] | null;
}

/** The names and texts of the showing widgets. */
export async function chromeTexts(pid: number): Promise<string[]> {
  const nodes = (await chromeNodes(pid)) ?? [];
  return nodes
    .filter((n) => n.states.includes("showing"))
    .flatMap((n) => [n.name, n.text])
    .filter(Boolean);
}

/** Waits until a showing widget has the name, then does its first action (a click). */
export async function press(pid: number, name: string): Promise<void> {
  await waitFor(
    `a widget named "${name}" to press`,
    async () => (await exec("/usr/bin/python3", [helper, String(pid), "press", name])).stdout.trim() === "true",
    20_000,
    300,
  );
}

/** Waits until every one of `names` shows. */
export async function waitForTexts(pid: number, names: string[], what: string): Promise<string[]> {
  return waitFor(
    what,
    async () => {
      const texts = await chromeTexts(pid);
      return names.every((n) => texts.includes(n)) ? texts : null;
    },
    20_000,
    300,
  );
}

/** The German and English window texts of the host's catalogue, and those GTK gives its buttons. */
export function windowTexts(): { de: string[]; en: string[] } {
  const po = readFileSync(join(here, "../../../host/po/de.po"), "utf8");
  const pairs = [...po.matchAll(/^msgid "(.+)"\nmsgstr "(.+)"$/gm)].map(([, en, de]) => [en, de]);
  const own = pairs.map(([en, de]) => [en.replace("%s", "Rirozu Control"), de.replace("%s", "Rirozu Control")]);
  const toolkit = [
    ["Close", "Schließen"],
    ["Maximize", "Maximieren"],
    ["Minimize", "Minimieren"],
  ];
  const all = [...own, ...toolkit].filter(([en, de]) => en !== de);
  return { en: all.map(([en]) => en), de: all.map(([, de]) => de) };
}
