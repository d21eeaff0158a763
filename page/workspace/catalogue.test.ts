import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import type { Locale } from "../locale";
import { catalogue, catalogueKeys, translate } from "./catalogue";

// An independent copy of the texts: a typo on either side fails.
const fixture = JSON.parse(readFileSync(new URL("./catalogue.fixture.json", import.meta.url), "utf8")) as Record<
  Locale,
  Record<string, string>
>;

describe("catalogue", () => {
  it("has the same 100 keys in both locales, in the fixture's order", () => {
    const fixtureKeys = Object.keys(fixture.de);
    expect(Object.keys(fixture.en)).toEqual(fixtureKeys);
    expect(fixtureKeys).toHaveLength(100);
    expect(Object.keys(catalogue.de)).toEqual(fixtureKeys);
    expect(Object.keys(catalogue.en)).toEqual(fixtureKeys);
    expect([...catalogueKeys]).toEqual(fixtureKeys);
  });

  it.each<Locale>(["de", "en"])("holds exactly the fixture's texts for %s", (locale) => {
    expect(catalogue[locale]).toEqual(fixture[locale]);
    for (const key of catalogueKeys) expect(translate(locale, key)).toBe(fixture[locale]![key]);
  });

  it("keeps the typographic characters", () => {
    expect(translate("de", "waitingBrowser")).toBe("Warte auf den Browser \u2026");
    expect(translate("en", "waitingBrowser")).toBe("Waiting for browser\u2026");
    expect(translate("en", "promptPlaceholder")).toContain("week\u2019s");
    expect(translate("de", "pastDue")).toBe("Zahlung \u00fcberf\u00e4llig \u00b7 nur lesen");
  });
});
