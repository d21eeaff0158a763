// The product's main path as a user walks it, against the local stand-in of the service:
// describe a weekly menu change with a photo, watch the preview being built, review, consent,
// publish; then connect MailerLite; and see refusals of the service as the interface's texts.
import { expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { AppPage, Harness } from "./harness";
import { useSignedInApp } from "./harness/signed-in";
import { photo } from "./panels-fixtures";

let harness: Harness;
let app: AppPage;
let page: Page;

useSignedInApp({ storedLocale: "en", resetService: true, expectNoProblems: false }, (started, signedIn) => {
  harness = started;
  app = signedIn;
  page = app.page;
});

const quotaLine = () => page.locator(".prompt-panel p.field-help", { hasText: "publishes left today" });
const createButton = () => page.locator(".prompt-footer .primary-button");
const publishButton = () => page.locator(".publish-button");

it("describe, preview, review, consent and publish a weekly menu with a photo", async () => {
  await page.locator(".control-layout").waitFor();
  expect(await page.locator(".workspace-header h1").innerText()).toBe("Trattoria Sole");

  await page.locator("#module").selectOption({ label: "Weekly menu" });
  expect(await quotaLine().innerText()).toBe("3/3 publishes left today");
  await page.locator(".prompt-panel input[type=file]").setInputFiles(photo("wochenkarte.png"));
  await page.locator("#menu-photo-note").waitFor();
  await page.locator("#prompt").fill("Next week: Minestrone 6.90, Saltimbocca 16.50, Tiramisu 5.50.");
  expect(await createButton().isDisabled()).toBe(false);

  const menuUpload = page.waitForRequest((r) => r.url().endsWith("/api/client-control/menu-ai"));
  await createButton().click();
  expect((await menuUpload).method()).toBe("POST");

  // The service builds the preview; the panel waits with a turning spinner, then shows the diff.
  const pending = page.locator(".control-main > .processing");
  await pending.waitFor();
  expect(await pending.locator(":scope > svg.spin").count()).toBe(1);
  expect(await pending.innerText()).toContain("Building your preview");
  await page.locator(".preview-panel").waitFor({ timeout: 20_000 });
  expect(await page.locator(".control-main > .processing").count()).toBe(0);

  const badge = page.locator(".preview-panel .status-badge");
  expect(await badge.innerText()).toBe("READY FOR APPROVAL");
  expect(await page.locator(".diff-table [role=row]").count()).toBeGreaterThan(1);

  expect(await publishButton().isDisabled()).toBe(true);
  await page.locator(".review-check").click();
  expect(await page.locator(".review-check input").isChecked()).toBe(true);
  expect(await publishButton().isDisabled()).toBe(false);
  await publishButton().click();

  await page.locator(".published-message").waitFor();
  expect(await page.locator(".published-message").innerText()).toContain("Published");
  expect(await badge.innerText()).toBe("PUBLISHED");
  expect(await page.locator(".publish-bar").count()).toBe(0);
  // The reloaded project shows one publish fewer for today.
  await expect.poll(() => quotaLine().innerText()).toBe("2/3 publishes left today");
  await expect.poll(() => publishButton().count()).toBe(0);
  expect(app.problems).toEqual([]);
});

it("connects MailerLite and never shows the key again", async () => {
  const panel = page.locator(".integration-panel");
  expect(await panel.locator(".status-badge").innerText()).toBe("READY TO CONNECT");
  await page.locator("#mailerlite-api-key").fill("ml-live-2c5f0a41f");
  await panel.locator(".integration-form .primary-button").click();

  await panel.locator(".integration-message.success").waitFor();
  expect(await panel.locator(".integration-message").innerText()).toBe("MailerLite was connected securely.");
  expect(await page.locator("#mailerlite-api-key").inputValue()).toBe("");
  expect(await panel.locator(".status-badge").innerText()).toBe("CONNECTED");
  expect(await panel.locator(".integration-form .primary-button").innerText()).toBe("Update connection");
  const hint = await panel.locator(".integration-hint").innerText();
  expect(hint).toMatch(/^Saved key: \S+/);
  expect(hint).not.toContain("ml-live-2c5f0a41f");
  expect(await panel.innerText()).not.toContain("ml-live-2c5f0a41f");
});

it("shows the service's 402 and 403 refusals as the interface's texts", async () => {
  const panel = page.locator(".integration-panel");
  const message = panel.locator(".integration-message");
  const cases = [
    {
      status: 402,
      text: "Publishing is paused because this subscription is not active. You can still review your project.",
    },
    { status: 403, text: "This change is outside your approved access. Nothing was changed." },
  ];
  for (const { status, text } of cases) {
    await harness.service.fault({
      method: "POST",
      path: "/api/desktop-control/integrations/mailerlite",
      status,
      body: { error: "refused by the service" },
      times: 1,
    });
    await page.locator("#mailerlite-api-key").fill("ml-second-key");
    await panel.locator(".integration-form .primary-button").click();
    await panel.locator(".integration-message.error").waitFor();
    expect(await message.innerText()).toBe(text);
    // A refused key stays in the field so that it can be corrected; the banner stays clear.
    expect(await page.locator("#mailerlite-api-key").inputValue()).toBe("ml-second-key");
    expect(await page.locator(".error-banner").count()).toBe(0);
  }

  // A refused publish shows in the workspace's banner and leaves the draft ready to try again.
  await page.locator("#module").selectOption({ label: "Monthly menu" });
  await page.locator("#prompt").fill("December: Rehragout 21.00");
  await createButton().click();
  await page.locator(".preview-panel").waitFor({ timeout: 20_000 });
  await page.locator(".review-check").click();
  await harness.service.fault({ method: "POST", path: "/api/desktop-control/drafts/*/publish", status: 402, times: 1 });
  await publishButton().click();
  await page.locator(".error-banner").waitFor();
  expect(await page.locator(".error-banner").innerText()).toBe(cases[0].text);
  expect(await page.locator(".preview-panel .status-badge").innerText()).toBe("READY FOR APPROVAL");
  expect(await page.locator(".review-check input").isChecked()).toBe(true);
  expect(await publishButton().isDisabled()).toBe(false);
});
