// A long preview in Chromium: every row stays in the document and reaches the accessibility
// tree with its three cells, also the rows far below the fold.
import { expect, it } from "vitest";
import type { Page } from "playwright-core";
import { useSignedInApp } from "./harness/signed-in";
import { ScriptedService, serverDraft, serverProject } from "./panels-fixtures";

const ROWS = 1000;
/** A few rows far down have no current value. */
const before = (i: number, empty: string) => (i % 250 === 100 ? empty : `old text ${i}`);

let page: Page;
let service: ScriptedService;
let projectId: string | number;

useSignedInApp({ storedLocale: "en" }, async (_harness, app) => {
  page = app.page;
  service = await ScriptedService.install(app);
  const project = serverProject();
  projectId = project.id;
  await service.showProjects(project);
  const diff = Array.from({ length: ROWS }, (_, i) => ({
    field: `field_${i}`,
    before: i % 250 === 100 ? null : `old text ${i}`,
    after: `new text ${i}`,
  }));
  service.draft = serverDraft(project.id, "pending_approval", { moduleId: "website_copy", diff });
  await page.locator("#prompt").fill("Rewrite every field");
  await page.locator(".prompt-footer .primary-button").click();
  await page.waitForFunction((n) => document.querySelectorAll(".diff-row:not(.diff-header)").length === n, ROWS, {
    timeout: 30_000,
  });
});

it("keeps every row in the document, in order, with its three cells", async () => {
  const rows = await page.locator(".diff-table [role=row]:not(.diff-header)").evaluateAll((list) =>
    list.map((row) =>
      [row, ...row.children]
        .map((e) => `${e.tagName.toLowerCase()}.${e.className}[${e.getAttribute("role")}]:${e.childElementCount}`)
        .concat([...row.children].map((cell) => cell.textContent ?? ""))
        .join("|"),
    ),
  );
  expect(rows).toHaveLength(ROWS);
  // The same elements in every row, whether drawn among the first rows or in a later group.
  rows.forEach((row, i) =>
    expect(row).toBe(
      `div.diff-row[row]:3|strong.[gridcell]:0|span.before[gridcell]:0|span.after[gridcell]:0|Field ${i}|${before(i, "Empty")}|new text ${i}`,
    ),
  );
});

it("keeps the main column beside the rail while the groups out of view are skipped", async () => {
  const widths = await page.evaluate(() => {
    const groups = [...document.querySelectorAll(".diff-rows")];
    const laidOut = groups.map((group) => group.classList.contains("laid-out"));
    // Every group skipped again, as right after the preview appears.
    groups.forEach((group) => group.classList.remove("laid-out"));
    const box = (selector: string) => document.querySelector(selector)!.getBoundingClientRect();
    const result = {
      skipped: groups.filter((group) => getComputedStyle(group).contentVisibility === "auto").length,
      main: box(".control-main").right,
      table: box(".diff-table").right,
      rail: box(".boundary-rail").left,
    };
    groups.forEach((group, i) => group.classList.toggle("laid-out", laidOut[i]));
    return result;
  });
  expect(widths.skipped).toBeGreaterThan(0);
  expect(widths.table).toBeLessThanOrEqual(widths.main);
  expect(widths.main).toBeLessThanOrEqual(widths.rail);
});

interface AXNode {
  ignored: boolean;
  role?: { value: string };
  name?: { value: string };
}

it("exposes every row and cell in the accessibility tree, the last ones too", async () => {
  const cdp = await page.context().newCDPSession(page);
  const exposed = (nodes: AXNode[], role: string) => nodes.filter((n) => !n.ignored && n.role?.value === role);
  let nodes: AXNode[] = [];
  // Rows below the fold join the tree in idle moments after the first paint.
  for (const deadline = Date.now() + 20_000; Date.now() < deadline; await page.waitForTimeout(200)) {
    nodes = ((await cdp.send("Accessibility.getFullAXTree")) as { nodes: AXNode[] }).nodes;
    if (exposed(nodes, "row").length === ROWS + 1) break;
  }
  await cdp.detach();
  expect(exposed(nodes, "row")).toHaveLength(ROWS + 1);
  const cells = exposed(nodes, "gridcell").map((n) => n.name?.value ?? "");
  expect(cells).toHaveLength(3 * ROWS);
  expect(cells.slice(-3)).toEqual([`Field ${ROWS - 1}`, `old text ${ROWS - 1}`, `new text ${ROWS - 1}`]);
});

it("is one stop in which End, Page Up and Home reach the rows, the last one too", async () => {
  await page.locator('.diff-row[tabindex="0"]').focus();
  expect(await page.locator('.diff-table [tabindex="0"]').count()).toBe(1);
  const at = () =>
    page.evaluate(() => {
      const row = document.activeElement as HTMLElement;
      return [row.dataset.row, row.getAttribute("aria-label"), row.tabIndex];
    });
  await page.keyboard.press("End");
  expect(await at()).toEqual([String(ROWS - 1), `Field ${ROWS - 1}`, 0]);
  await page.keyboard.press("PageUp");
  expect(await at()).toEqual([String(ROWS - 10), `Field ${ROWS - 10}`, 0]);
  expect(await page.locator('.diff-table [tabindex="0"]').count()).toBe(1);
  await page.keyboard.press("Home");
  expect(await at()).toEqual(["0", "Field 0", 0]);
});

it("draws every row again in the other language, none lost or doubled", async () => {
  await page.locator(".language-switcher button", { hasText: "DE" }).click();
  await page.locator(".diff-header [role=columnheader]", { hasText: "Feld" }).waitFor();
  const rows = await page
    .locator(".diff-table [role=row]:not(.diff-header)")
    .evaluateAll((list) => list.map((row) => [...row.children].map((cell) => cell.textContent).join("|")));
  expect(rows).toHaveLength(ROWS);
  rows.forEach((row, i) => expect(row).toBe(`Field ${i}|${before(i, "Leer")}|new text ${i}`));
});

it("keeps the rows beyond the first thousand in the document only near the view, and the keys reach the last", async () => {
  const LONG = 3000;
  service.draft = serverDraft(projectId, "pending_approval", {
    moduleId: "website_copy",
    diff: Array.from({ length: LONG }, (_, i) => ({ field: `field_${i}`, before: `old ${i}`, after: `new ${i}` })),
  });
  await page.locator(".prompt-footer .primary-button").click();
  await page.locator('.diff-table[aria-rowcount="3001"]').waitFor();
  const inDocument = () => page.locator(".diff-row[data-row]").count();
  await expect.poll(() => page.locator('.diff-row[data-row="999"]').count()).toBe(1);
  // At the top: the kept thousand, and none of the rows far below.
  expect(await inDocument()).toBeLessThan(1400);
  expect(await page.locator('.diff-row[data-row="2999"]').count()).toBe(0);

  await page.locator('.diff-row[tabindex="0"]').focus();
  await page.keyboard.press("End");
  const focused = () =>
    page.evaluate(() => {
      const row = document.activeElement as HTMLElement;
      return [row.dataset.row, row.getAttribute("aria-label"), row.getAttribute("aria-rowindex")];
    });
  expect(await focused()).toEqual([String(LONG - 1), `Field ${LONG - 1}`, String(LONG + 1)]);
  // Scrolled there, the rows around the last are in the document, those in between are not.
  await expect.poll(() => page.locator('.diff-row[data-row="2950"]').count()).toBe(1);
  expect(await page.locator('.diff-row[data-row="1500"]').count()).toBe(0);
  await page.keyboard.press("PageUp");
  expect((await focused())[0]).toBe(String(LONG - 10));
  expect(await page.locator('.diff-table [tabindex="0"]').count()).toBe(1);
});
