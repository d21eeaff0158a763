// What a screen reader finds in the real host, read through AT-SPI: the sign-in screen, the
// workspace with its projects, panels, preview table and error banner, and the photo field.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { translate } from "../../../page/workspace/catalogue";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { startLocalService, type LocalService } from "../../support/local-service";
import { artifactsDir, chooseArea, startAutomatedHost, type AutomatedHost } from "../../support/host-kit";
import { accessibleTree, allText, findAll, outline, pageDocument, type AccessibleNode } from "./accessible-tree";
import { testServiceOrigin as origin } from "../../support/service-origin";

const artifacts = artifactsDir("host-accessibility");
const t = (key: Parameters<typeof translate>[1]) => translate("de", key);
const isButton = (n: AccessibleNode) => n.role === "push button" || n.role === "toggle button";
const isAlert = (n: AccessibleNode) => n.attributes["xml-roles"] === "alert";
// WebKit names some nodes by their rendered text, which the style sheet sets in capitals.
const sameText = (a: string, b: string) => a.trim().toLocaleUpperCase("de") === b.trim().toLocaleUpperCase("de");

let service: LocalService;
let host: AutomatedHost;
let pid: number;

beforeAll(async () => {
  service = await startLocalService({ port: Number(new URL(origin).port), control: true, draftStepMs: 200 });
  host = await startAutomatedHost({ browserMode: "approve" });
  await host.driver.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 30_000, "the sign-in screen");
  pid = host.hostPid();
});

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

describe("the sign-in screen", () => {
  let document: AccessibleNode;

  beforeAll(async () => {
    document = await pageDocument(
      pid,
      (d) => findAll(d, (n) => n.role === "heading").length > 0,
      "the sign-in screen's heading",
    );
    // The whole application as a screen reader meets it, for people to read.
    writeFileSync(join(artifacts, "sign-in-tree.txt"), outline((await accessibleTree(pid))!));
  });

  test("exposes its heading and the sign-in button by name", () => {
    expect(findAll(document, (n) => n.role === "heading").map((n) => n.name)).toContain(t("hero"));
    expect(findAll(document, (n) => isButton(n) && n.name === t("signInBrowser"))).toHaveLength(1);
  });

  test("exposes the language group with its two buttons, the current one pressed, also after a switch", async () => {
    const languageButtons = (doc: AccessibleNode, locale: "de" | "en") =>
      findAll(
        doc,
        (n) => n.attributes["xml-roles"] === "group" && n.name === translate(locale, "language"),
      )[0]?.children.filter(isButton);
    const pressed = (buttons: AccessibleNode[] | undefined) => buttons?.map((b) => b.states.includes("pressed"));
    const buttons = languageButtons(document, "de");
    expect(buttons, "a group named after the language").toBeDefined();
    expect(buttons!.map((b) => b.name)).toEqual(["DE", "EN"]);
    expect(pressed(buttons), "DE is the current language").toEqual([true, false]);

    await host.driver.click(".language-switcher button:last-child");
    const english = await pageDocument(pid, (doc) => pressed(languageButtons(doc, "en"))?.[1] === true, "EN pressed");
    expect(pressed(languageButtons(english, "en"))).toEqual([false, true]);
    await host.driver.click(".language-switcher button:first-child");
    await pageDocument(pid, (doc) => pressed(languageButtons(doc, "de"))?.[0] === true, "DE pressed again");
  });

  test("leaves the decorative aside out, while the card's texts are there", () => {
    const text = allText(document);
    expect(text).toContain(t("heroDetail"));
    for (const key of ["builtInBoundary", "weeklyMenu", "monthlyMenu", "everythingElse"] as const) {
      expect(text, key).not.toContain(t(key));
    }
  });
});

describe("the workspace", () => {
  beforeAll(async () => {
    const d = host.driver;
    await d.click(".sign-in-button");
    await d.waitFor("document.querySelectorAll('.project-nav-item').length > 0", 30_000, "the workspace");
  });

  test("lists the projects as named items and the panels by their headings", async () => {
    const projects = await host.driver.execute<string[]>(
      "return [...document.querySelectorAll('.project-nav-item strong')].map((e) => e.textContent)",
    );
    const headings = await host.driver.execute<string[]>(
      "return [...document.querySelectorAll('main h1, .panel h2')].map((e) => e.textContent)",
    );
    expect(projects.length).toBeGreaterThan(1);
    expect(headings.length).toBeGreaterThan(1);
    const document = await pageDocument(
      pid,
      (doc) => findAll(doc, (n) => n.name === t("yourProjects")).length > 0,
      "the project navigation",
    );
    const [nav] = findAll(document, (n) => n.attributes["xml-roles"] === "navigation" && n.name === t("yourProjects"));
    expect(nav, "the project navigation, named").toBeDefined();
    // The projects are the options of one listbox: a single keyboard stop whose options WebKit exposes as list items.
    const items = findAll(nav, (n) => n.role === "list item").map((n) => n.name);
    expect(items).toHaveLength(projects.length);
    projects.forEach((project, i) => expect(items[i]).toContain(project));
    const exposed = findAll(document, (n) => n.role === "heading").map((n) => n.name);
    for (const heading of headings) expect(exposed).toContain(heading);
  });

  test("exposes the sidebar's labels and the prompt counter, texts laid out as grid or flex items", async () => {
    const counter = await host.driver.execute<string>(
      "return document.querySelector('.prompt-footer > span').textContent",
    );
    const document = await pageDocument(
      pid,
      (doc) => findAll(doc, (n) => n.name === t("yourProjects")).length > 0,
      "the project navigation",
    );
    writeFileSync(join(artifacts, "workspace-tree.txt"), outline(document));
    for (const label of [t("signedIn"), t("projects"), counter]) {
      const spoken = findAll(document, (n) => sameText(n.name, label) || sameText(n.text, label));
      expect(spoken.length, `"${label}" on its own`).toBeGreaterThan(0);
    }
  });

  test("names the photo field after its label", async () => {
    const d = host.driver;
    await d.execute(`
      const select = document.querySelector('#module');
      select.value = [...select.options].find((o) => o.value.endsWith(':weekly')).value;
      select.dispatchEvent(new Event('change', { bubbles: true }));`);
    const label = await d.waitFor<string>(
      "document.querySelector('label[for=menu-photo]')?.textContent",
      10_000,
      "the photo field",
    );
    const photoField = (n: AccessibleNode) => n.attributes.tag === "input" && sameText(n.name, label);
    const document = await pageDocument(
      pid,
      (doc) => findAll(doc, photoField).length > 0,
      "an input named after the photo label",
    );
    expect(findAll(document, photoField)).toHaveLength(1);
  });

  test("exposes the preview as a table with its column headers", async () => {
    const d = host.driver;
    await chooseArea(d, "o.value.startsWith('website_copy')");
    await d.type("#prompt", "Neuer Begrüßungstext für die Startseite");
    await d.click(".prompt-panel .primary-button");
    await d.waitFor("document.querySelector('.diff-table [role=row] + [role=row]')", 30_000, "the preview");
    const document = await pageDocument(
      pid,
      (doc) => findAll(doc, (n) => n.name === t("proposedChanges")).length > 0,
      "the preview table",
    );
    const [table] = findAll(document, (n) => n.role === "table" && n.name === t("proposedChanges"));
    expect(table, "a table named after the proposed changes").toBeDefined();
    const headers = findAll(table, (n) => n.role === "column header").map((n) => n.name || n.text);
    expect(headers).toHaveLength(3);
    [t("field"), t("current"), t("proposed")].forEach((header, i) =>
      expect(sameText(headers[i], header), headers[i]).toBe(true),
    );
    expect(findAll(table, (n) => n.role === "table cell").length).toBeGreaterThanOrEqual(3);
  });

  test("announces the error banner as an alert", async () => {
    await service.fault({ method: "GET", path: "/api/desktop-control/projects", status: 200, cors: false, times: 1 });
    await host.driver.click(".header-actions .icon-button");
    await host.driver.waitFor("document.querySelector('.error-banner')", 20_000, "the error banner");
    const document = await pageDocument(pid, (doc) => findAll(doc, isAlert).length > 0, "a node with the alert role");
    const alerts = findAll(document, isAlert);
    expect(alerts).toHaveLength(1);
    expect(["alert", "notification"]).toContain(alerts[0].role);
  });

  test("the alert carries the banner's message", async () => {
    // The banner's text may reach the bus a moment after the banner itself.
    await pageDocument(
      pid,
      (doc) => findAll(doc, isAlert).some((n) => allText(n).includes(t("network"))),
      "an alert holding the network message",
    );
  });
});
