// A preview of a thousand changes in the real host: a screen reader reaches every row and its
// three cells through AT-SPI, the last ones far below the fold too.
import { execFile } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { afterAll, beforeAll, expect, test } from "vitest";
import { translate } from "../../../page/workspace/catalogue";
import { startLocalService, type LocalService } from "../../support/local-service";
import { chooseArea, signInFromStart, sleep, startAutomatedHost, type AutomatedHost } from "../../support/host-kit";
import { testServiceOrigin as origin } from "../../support/service-origin";

const ROWS = 1000;
const tableName = translate("de", "proposedChanges");
const counter = join(dirname(fileURLToPath(import.meta.url)), "atspi-table-rows.py");
const exec = promisify(execFile);

interface TableCount {
  rows: number;
  cells: number;
  lastCells: string[];
}

async function countTable(pid: number): Promise<TableCount | null> {
  // Debian's pyatspi lives in the system Python, whatever python3 comes first on PATH.
  const { stdout } = await exec("/usr/bin/python3", [counter, String(pid), tableName], { timeout: 120_000 });
  return JSON.parse(stdout) as TableCount | null;
}

let service: LocalService;
let host: AutomatedHost;

beforeAll(async () => {
  service = await startLocalService({ port: Number(new URL(origin).port), control: true });
  host = await startAutomatedHost({ browserMode: "approve" });
  const d = host.driver;
  await signInFromStart(d);
  await chooseArea(d, "o.value.startsWith('website_copy')");
  // The service answers the new draft with a ready preview of a thousand changes.
  const diff = Array.from({ length: ROWS }, (_, i) => ({ field: `field_${i}`, before: `alt ${i}`, after: `neu ${i}` }));
  const draft = {
    id: "long-diff-1",
    projectId: 101,
    moduleId: "website_copy",
    action: "update",
    prompt: "Alle Texte neu",
    status: "pending_approval",
    diff,
    createdAt: new Date().toISOString(),
    publishedAt: null,
  };
  await service.fault({ method: "POST", path: "/api/desktop-control/drafts", status: 201, body: { draft }, times: 1 });
  await d.type("#prompt", "Alle Texte neu");
  await d.click(".prompt-panel .primary-button");
  await d.waitFor(
    `document.querySelectorAll('.diff-table [role=row]:not(.diff-header)').length === ${ROWS}`,
    30_000,
    "the long preview",
  );
}, 180_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

test("exposes every row of a thousand-row preview with its three cells", async () => {
  const pid = host.hostPid();
  const deadline = Date.now() + 90_000;
  let found: TableCount | null = null;
  // The page's tree reaches the bus a moment after the DOM.
  while (Date.now() < deadline) {
    found = await countTable(pid);
    if (found && found.rows === ROWS + 1 && found.cells === 3 * ROWS) break;
    await sleep(1000);
  }
  expect(found, "the preview table on the accessibility bus").not.toBeNull();
  expect(found!.rows, "rows, the header row included").toBe(ROWS + 1);
  expect(found!.cells).toBe(3 * ROWS);
  expect(found!.lastCells).toEqual([`Field ${ROWS - 1}`, `alt ${ROWS - 1}`, `neu ${ROWS - 1}`]);
}, 200_000);
