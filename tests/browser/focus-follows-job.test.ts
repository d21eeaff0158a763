// The whole job by keyboard alone, as a screen-reader user goes through it: after every step the
// focused element and its name and description in Chromium's accessibility tree say what happened.
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { catalogue, translate } from "../../page/workspace/catalogue";
import { startHarness, type AppPage, type Harness } from "./harness";
import { AccessibilityTree, type FocusedNode } from "./harness/focus";
import { photo } from "./panels-fixtures";

let harness: Harness;
let app: AppPage;
let page: Page;
let tree: AccessibilityTree;

const de = (key: Parameters<typeof translate>[1]) => translate("de", key);

beforeAll(async () => {
  harness = await startHarness();
  await harness.service.reset();
  app = await harness.openApp({ storedLocale: "de" });
  page = app.page;
  tree = await AccessibilityTree.open(page);
});

afterAll(async () => {
  await harness?.close();
});

/** Waits until focus is on a node of this role, name and description. */
async function focusIs(expected: Partial<FocusedNode>): Promise<FocusedNode> {
  const matches = (node: FocusedNode) =>
    Object.entries(expected).every(([key, value]) => node[key as keyof FocusedNode] === value);
  return tree.waitForFocus(matches);
}

it("starts on the sign-in button, described by the intro", async () => {
  await focusIs({ tag: "button", name: de("signInBrowser"), description: `${de("hero")} ${de("heroDetail")}` });
});

it("says it waits for the browser, then lands on the project list and the selected project", async () => {
  await page.keyboard.press("Enter");
  const loginUrl = new URL(await app.waitForOpened(1));
  await focusIs({ tag: "button", name: de("waitingBrowser") });

  const callback = await harness.service.authorize({
    state: loginUrl.searchParams.get("state") ?? "",
    codeChallenge: loginUrl.searchParams.get("codeChallenge") ?? "",
    locale: "de",
  });
  await app.deliver([callback]);
  // The list first, while it loads; then the main area, named by the selected project.
  await focusIs({ tag: "main", role: "main", name: "Trattoria Sole" });
});

it("speaks the selected project as selected, current and described as such, the others not", async () => {
  const states = await page
    .locator(".project-nav-item")
    .evaluateAll((items) =>
      items.map((item) => [
        item.querySelector("strong")?.textContent,
        item.getAttribute("aria-selected"),
        item.getAttribute("aria-current"),
      ]),
    );
  expect(states[0]).toEqual(["Trattoria Sole", "true", "true"]);
  for (const other of states.slice(1)) expect(other.slice(1)).toEqual(["false", null]);

  await page.locator(".project-nav-item").first().focus();
  const count = states.length;
  await focusIs({ role: "option", selected: "true", description: `1 von ${count} ${de("currentProject")}` });
  // The list is one stop: the arrow key moves inside it.
  await page.keyboard.press("ArrowDown");
  await focusIs({ role: "option", selected: "false", description: `2 von ${count}` });
  await page.keyboard.press("ArrowUp");
});

it("tells apart two areas with one label, names the choice as written and ties help and quota to it", async () => {
  const options = await page.locator("#module option").allTextContents();
  expect(new Set(options).size).toBe(options.length);
  expect(options.filter((o) => o.startsWith("Kontaktdaten"))).toEqual([
    "Kontaktdaten · Bearbeiten",
    "Kontaktdaten · Aktualisieren",
  ]);

  await page.locator("#module").focus();
  const choice = await focusIs({ role: "combobox" });
  expect(choice.name).toBe(de("approvedArea"));
  expect(choice.description).toBe("Nur den Inhalt des Wochenmenüs ändern. 3/3 Veröffentlichungen heute übrig");
});

it("moves to the panel that builds the preview, then to the preview", async () => {
  await page.locator("#prompt").focus();
  await page.keyboard.type("Nächste Woche: Minestrone 6,90");
  await page.locator(".prompt-footer .primary-button").focus();
  await focusIs({ role: "button", name: de("createPreview") });
  await page.keyboard.press("Enter");
  await focusIs({ role: "region", name: de("buildingPreview"), description: de("buildingPreviewDetail") });
  await focusIs({ role: "region", name: de("reviewEvery") });
});

it("makes the changes one stop, in which the arrow keys reach each change, named by the field and described by the current and the proposed value", async () => {
  const rows = await page
    .locator(".diff-row:not(.diff-header)")
    .evaluateAll((list) => list.map((row) => [...row.children].map((cell) => cell.textContent ?? "")));
  expect(rows.length).toBeGreaterThan(1);
  // Names and descriptions are read with white space collapsed, as the cells show them.
  const flat = (text: string) => text.replace(/\s+/g, " ").trim();
  const spoken = ([field, before, after]: string[]) => ({
    role: "row",
    name: flat(field),
    description: flat(`${de("current")}: ${before} , ${de("proposed")}: ${after}`),
  });
  await page.keyboard.press("Tab");
  expect(await tree.focused()).toMatchObject(spoken(rows[0]));
  for (const row of rows.slice(1)) {
    await page.keyboard.press("ArrowDown");
    expect(await tree.focused()).toMatchObject(spoken(row));
  }
  await page.keyboard.press("Home");
  expect(await tree.focused()).toMatchObject(spoken(rows[0]));
  await page.keyboard.press("End");
  expect(await tree.focused()).toMatchObject(spoken(rows[rows.length - 1]));
  // Tab leaves the table for what follows it.
  await page.keyboard.press("Tab");
  expect((await tree.focused()).role).not.toBe("row");
  await page.keyboard.press("Shift+Tab");
  expect(await tree.focused()).toMatchObject(spoken(rows[rows.length - 1]));
});

it("lands on the published state after consent and publish", async () => {
  await page.locator(".review-check input").focus();
  await page.keyboard.press("Space");
  await page.keyboard.press("Tab");
  await focusIs({ role: "button", name: de("publishChanges") });
  await page.keyboard.press("Enter");
  await focusIs({ role: "region", name: de("published"), description: de("publishedDetail") });
});

it("after a switch to English keeps the place on the language button and the typed text, with no German name left", async () => {
  const typed = await page.locator("#prompt").inputValue();
  await page.locator("#menu-photo").setInputFiles(photo("wochenkarte.png"));
  await page.locator("#menu-photo-note").waitFor();
  await page.locator('.header-actions .language-switcher button[data-active="false"]').focus();
  await page.keyboard.press("Enter");
  await focusIs({ role: "button", name: "EN", pressed: "true" });
  await page.locator(".control-layout").waitFor();
  expect(await page.locator("#prompt").inputValue()).toBe(typed);
  expect(await page.locator("#menu-photo").evaluate((input: HTMLInputElement) => input.files?.[0]?.name)).toBe(
    "wochenkarte.png",
  );

  const german = new Set(
    Object.entries(catalogue.de)
      .filter(([key, text]) => catalogue.en[key as keyof typeof catalogue.en] !== text)
      .map(([, text]) => text),
  );
  const left = (await tree.texts()).filter((n) => german.has(n.name) || german.has(n.description));
  expect(left).toEqual([]);
});

it("moves to the retry button, described by the error, when the projects cannot be loaded, and to the project when retry loads them", async () => {
  await harness.service.fault({ method: "GET", path: "/api/desktop-control/projects", status: 503, times: 1 });
  await page.locator(".workspace-header .icon-button").focus();
  await page.keyboard.press("Enter");
  const retry = await focusIs({ role: "button", name: translate("en", "retry") });
  expect(retry.description).toBe(await page.locator(".error-banner").innerText());
  expect(retry.description).not.toBe("");
  await page.keyboard.press("Enter");
  await focusIs({ tag: "main", role: "main", name: "Trattoria Sole" });
});

it("returns to the sign-in button after signing out", async () => {
  await page.locator(".sidebar-footer .quiet-button").focus();
  await page.keyboard.press("Enter");
  await focusIs({ tag: "button", name: translate("en", "signInBrowser") });
});
