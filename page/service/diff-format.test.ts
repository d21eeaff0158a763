import { describe, expect, it } from "vitest";
import { formatDiffValue, humanizeKey } from "./diff-format";

describe("formatDiffValue", () => {
  it.each<[string, unknown, string | null]>([
    ["absent", undefined, null],
    ["null", null, null],
    ["empty text", "", null],
    ["text as is", "Soup of the day", "Soup of the day"],
    ["white space is not empty", " ", " "],
    ["zero is a value", 0, "0"],
    ["false is a value", false, "false"],
    ["true", true, "true"],
    ["no trailing zeros", 12.5, "12.5"],
    ["whole number", 3, "3"],
    ["shortest round trip", 0.1 + 0.2, "0.30000000000000004"],
    ["negative", -4.25, "-4.25"],
    ["just below 1e21 stays plain", 999999999999999900000, "999999999999999900000"],
    ["1e21 in exponent form", 1e21, "1e+21"],
    ["large exponent", 1.5e300, "1.5e+300"],
    ["1e-6 stays plain", 0.000001, "0.000001"],
    ["below 1e-6 in exponent form", 1e-7, "1e-7"],
    ["small negative", -2.5e-8, "-2.5e-8"],
    ["empty object", {}, "{}"],
    ["empty array", [], "[]"],
  ])("%s", (_name, value, expected) => {
    expect(formatDiffValue(value)).toBe(expected);
  });

  it("writes objects and arrays as JSON indented by two spaces per level", () => {
    const value = JSON.parse('{"title":"Lunch","items":[{"name":"Soup","price":4.5},[]],"note":null,"tags":{}}');
    expect(formatDiffValue(value)).toBe(
      [
        "{",
        '  "title": "Lunch",',
        '  "items": [',
        "    {",
        '      "name": "Soup",',
        '      "price": 4.5',
        "    },",
        "    []",
        "  ],",
        '  "note": null,',
        '  "tags": {}',
        "}",
      ].join("\n"),
    );
  });

  it("puts array-index member names first in numeric order, others in text order", () => {
    const value = JSON.parse('{"b":1,"10":2,"a":3,"2":4,"01":5,"-1":6,"4294967295":7,"4294967294":8}');
    expect(formatDiffValue(value)).toBe(
      '{\n  "2": 4,\n  "10": 2,\n  "4294967294": 8,\n  "b": 1,\n  "a": 3,\n  "01": 5,\n  "-1": 6,\n  "4294967295": 7\n}',
    );
  });

  it("escapes strings the usual JSON way and leaves other characters as they are", () => {
    expect(formatDiffValue(['Ä "q" \\ \n\t€ 😀'])).toBe('[\n  "Ä \\"q\\" \\\\ \\n\\t€ 😀"\n]');
  });
});

describe("humanizeKey", () => {
  it.each([
    ["menu_items", "Menu Items"],
    ["opening-hours", "Opening Hours"],
    ["price__eur", "Price Eur"],
    ["a-_-b", "A B"],
    ["2nd_floor", "2nd Floor"],
    ["menuTitle", "MenuTitle"],
    ["_lead", " Lead"],
    ["über_uns", "üBer Uns"],
    ["ALREADY_UP", "ALREADY UP"],
    ["x.y z", "X.Y Z"],
    ["", ""],
  ])("%j → %j", (key, expected) => {
    expect(humanizeKey(key)).toBe(expected);
  });
});
