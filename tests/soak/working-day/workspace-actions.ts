// What the user does in the soaks, through the test build's WebDriver: pick a project, describe a
// change, and take a preview through consent to publishing.
import type { AutomatedHost } from "../../support/host-kit";
import type { LocalService } from "../../support/local-service";

type Driver = AutomatedHost["driver"];

// Weinstube keeps a contact draft pending; Trattoria gets the previews that are published.
export const POLLING_PROJECT = { name: "Weinstube am Markt", area: "contact_info:update" };
export const PUBLISHING_PROJECT = { name: "Trattoria Sole", area: "website_copy:update" };
/** How long the stand-in takes per step of a preview that is published. */
export const PREVIEW_STEP_MS = 300;

export async function selectProject(d: Driver, name: string): Promise<void> {
  await d.execute(
    `const item = [...document.querySelectorAll(".project-nav-item")].find((b) => b.textContent.includes(arguments[0]));
     if (!item) throw new Error("no project " + arguments[0]);
     item.click();`,
    name,
  );
  await d.waitFor(
    `document.querySelector(".workspace-header h1")?.textContent === ${JSON.stringify(name)}`,
    20_000,
    `project ${name}`,
  );
}

export async function requestDraft(d: Driver, area: string, prompt: string): Promise<void> {
  await d.execute(
    `const select = document.querySelector("#module");
     select.value = arguments[0];
     select.dispatchEvent(new Event("change", { bubbles: true }));`,
    area,
  );
  await d.waitFor(`document.querySelector("#module").value === ${JSON.stringify(area)}`, 5_000, `area ${area}`);
  await d.type("#prompt", prompt);
  await d.click(".prompt-panel .primary-button");
}

/** Switches to the publishing project, asks for a preview, consents and publishes it. */
export async function previewAndPublish(d: Driver, service: LocalService, n: number): Promise<void> {
  await service.setDraftStepMs(PREVIEW_STEP_MS);
  await selectProject(d, PUBLISHING_PROJECT.name);
  await requestDraft(d, PUBLISHING_PROJECT.area, `Begrüßungstext für den Tag ${n} neu schreiben`);
  await d.waitFor("document.querySelector('.diff-table [role=row] + [role=row]')", 30_000, "the preview");
  await d.click(".review-check input");
  await d.waitFor("!document.querySelector('.publish-button').disabled", 5_000, "the publish button");
  await d.click(".publish-button");
  await d.waitFor("document.querySelector('.published-message')", 30_000, "the published message");
}
