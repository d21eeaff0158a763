// The menu photo and the e-mail panel by keyboard and by drop or paste, against the stand-in: what the photo field
// takes and says, what it refuses before anything is sent, that a refused request keeps the preview on show, and
// where focus lands after a connect, read from Chromium's accessibility tree.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { localeTexts, translate } from "../../page/workspace/catalogue";
import { startHarness, type AppPage, type Harness } from "./harness";
import { AccessibilityTree, type FocusedNode } from "./harness/focus";
import { TINY_PNG } from "./panels-fixtures";

let harness: Harness;
let app: AppPage;
let page: Page;
let tree: AccessibilityTree;

const de = (key: Parameters<typeof translate>[1]) => translate("de", key);
const texts = localeTexts("de");
const GIF = Buffer.from("GIF89a\x01\x00\x01\x00\x00\x00\x00;", "latin1");

beforeAll(async () => {
  harness = await startHarness();
  await harness.service.reset();
  app = await harness.openApp({ storedLocale: "de" });
  page = app.page;
  tree = await AccessibilityTree.open(page);
  await app.signIn({ formOnly: true });
  await page.locator("#menu-photo").waitFor();
});

afterAll(async () => {
  await harness?.close();
});

async function focusIs(expected: Partial<FocusedNode>): Promise<FocusedNode> {
  const matches = (node: FocusedNode) =>
    Object.entries(expected).every(([key, value]) => node[key as keyof FocusedNode] === value);
  return tree.waitForFocus(matches);
}

const note = () => page.locator("#menu-photo-note").textContent();
const heldName = () =>
  page.locator("#menu-photo").evaluate((input: HTMLInputElement) => input.files?.[0]?.name ?? null);
const menuUploads = async () => (await harness.service.requests()).filter((r) => r.target.includes("menu"));

/** Hands `file` to the request panel as a drop on `target` or a paste into it, as the browser would. */
async function offer(how: "drop" | "paste", target: string, file: { name: string; type: string; bytes: Buffer }) {
  await page.locator(target).evaluate(
    (element, { how, name, type, bytes }) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], name, { type }));
      const event =
        how === "drop"
          ? new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true })
          : new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
      element.dispatchEvent(event);
    },
    { how, name: file.name, type: file.type, bytes: [...file.bytes] },
  );
}

describe("the photo field", () => {
  it("refuses what is no photo beside the field, in German, and sends nothing", async () => {
    await harness.service.clearRequests();
    const cases = [
      { name: "animation.jpg", mimeType: "image/jpeg", buffer: GIF, problem: texts.photoProblems.notImage },
      {
        name: "menu.",
        mimeType: "application/octet-stream",
        buffer: Buffer.alloc(0),
        problem: texts.photoProblems.empty,
      },
    ];
    for (const { problem, ...file } of cases) {
      await page.locator("#menu-photo").setInputFiles(file);
      await expect.poll(note).toBe(problem);
      expect(await heldName(), "the field holds nothing").toBeNull();
      await page.locator("#menu-photo").focus();
      await focusIs({ name: texts.menuPhoto, description: problem });
    }
    expect(await page.locator(".prompt-footer .primary-button").isDisabled(), "nothing to send").toBe(true);
    expect(await menuUploads()).toEqual([]);
  });

  it("names the photo it took, typed by its content, when the field is reached", async () => {
    await page
      .locator("#menu-photo")
      .setInputFiles({ name: "wochenkarte.jpg", mimeType: "image/jpeg", buffer: TINY_PNG });
    await expect.poll(note).toBe(texts.photoChosen("wochenkarte.jpg"));
    await page.locator("#prompt").focus();
    await page.keyboard.press("Tab");
    await focusIs({ name: texts.menuPhoto, description: texts.photoChosen("wochenkarte.jpg") });
    expect(await heldName()).toBe("wochenkarte.jpg");
  });

  it("takes a photo dropped anywhere on the request panel, and one pasted while focus is in it", async () => {
    await offer("drop", ".prompt-panel h2", { name: "abendkarte.png", type: "image/png", bytes: TINY_PNG });
    await expect.poll(note).toBe(texts.photoChosen("abendkarte.png"));
    expect(await heldName()).toBe("abendkarte.png");

    await page.locator("#prompt").fill("Neue Preise");
    await page.locator("#prompt").focus();
    // A pasted image from the clipboard has no name of its own.
    await offer("paste", "#prompt", { name: "", type: "image/png", bytes: TINY_PNG });
    await focusIs({ name: texts.menuPhoto, description: texts.photoChosen("photo.png") });
    expect(await page.locator("#prompt").inputValue(), "the request text is left alone").toBe("Neue Preise");

    await offer("drop", ".prompt-panel", { name: "notes.txt", type: "text/plain", bytes: Buffer.from("hello") });
    await expect.poll(note).toBe(texts.photoProblems.notImage);
  });
});

describe("a refused request", () => {
  it("keeps the preview on show and is read on the create button", async () => {
    await page.locator("#prompt").fill("Neue Preise fuer die Woche");
    await page.locator("#menu-photo").setInputFiles({ name: "karte.png", mimeType: "image/png", buffer: TINY_PNG });
    await expect.poll(note).toBe(texts.photoChosen("karte.png"));
    // A preview first, from the text alone.
    await page.locator("#module").selectOption({ index: 2 });
    await page.locator(".prompt-footer .primary-button").click();
    await page.locator(".preview-panel .diff-row:not(.diff-header)").first().waitFor({ timeout: 30_000 });
    const shown = await page.locator(".preview-panel").innerText();

    const refusal = "The photo must be a JPEG, PNG or WebP image.";
    await harness.service.fault({
      method: "POST",
      path: "*menu*",
      status: 415,
      body: { error: refusal, code: "unsupported_image" },
    });
    try {
      await page.locator("#module").selectOption({ index: 0 });
      await page.locator("#menu-photo").setInputFiles({ name: "karte.png", mimeType: "image/png", buffer: TINY_PNG });
      await expect.poll(note).toBe(texts.photoChosen("karte.png"));
      await page.locator(".prompt-footer .primary-button").focus();
      await page.keyboard.press("Enter");
      await focusIs({ name: de("createPreview"), description: refusal });
      expect(await page.locator(".preview-panel").innerText(), "the preview on show before").toBe(shown);
    } finally {
      await harness.service.clearFaults();
    }
  });
});

describe("the e-mail panel", () => {
  const field = () => page.locator("#mailerlite-api-key");
  const connect = () => page.locator(".integration-form .primary-button");

  it("keeps focus on the busy connect button, then reads a refusal on it; Shift+Tab reaches the field", async () => {
    await harness.service.fault({ method: "POST", path: "*mailerlite*", delayMs: 1_500, times: 1 });
    await field().fill("mlk_short");
    await connect().focus();
    await page.keyboard.press("Enter");
    await expect.poll(() => connect().getAttribute("aria-disabled")).toBe("true");
    expect(await connect().evaluate((button) => button === document.activeElement)).toBe(true);
    const refusal = "MailerLite did not accept this API key.";
    await focusIs({ name: de("connectMailerLite"), description: refusal });
    expect(await connect().isDisabled(), "it can be pressed again").toBe(false);

    await page.keyboard.press("Shift+Tab");
    await focusIs({ name: de("apiKey") });
    await page.keyboard.press("Control+A");
    await page.keyboard.type("mlk_demo_1234567890abcdef");
    expect(await field().inputValue()).toBe("mlk_demo_1234567890abcdef");
  });

  it("moves to the success line once connected, off the button that the empty key disables", async () => {
    await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
    await focusIs({ role: "region", name: de("mailerLiteConnected") });
    expect(await connect().isDisabled()).toBe(true);
    // Back past the disabled button to the emptied field.
    await page.keyboard.press("Shift+Tab");
    await focusIs({ name: de("apiKey") });
  });
});
