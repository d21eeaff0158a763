import { describe, expect, it } from "vitest";
import { foldName, matchingIndices, movedIndex, OVERSCAN_ROWS, rowWindow, typeAheadIndex } from "./list-keys";

describe("the rows drawn for a scroll position", () => {
  it.each([
    // count, pitch, offset, extent → first, end
    ["a short list, all of it", 5, 62, 0, 600, 0, 5],
    ["the top of a long list", 50_000, 62, 0, 620, 0, 11 + OVERSCAN_ROWS],
    ["the middle", 50_000, 62, 62 * 1000, 620, 1000 - OVERSCAN_ROWS, 1011 + OVERSCAN_ROWS],
    ["the very end", 50_000, 62, 62 * 49_990, 620, 49_989 - OVERSCAN_ROWS, 50_000],
    ["before the first layout: a screenful", 50_000, 62, 0, 0, 0, 16 + OVERSCAN_ROWS],
    ["an empty list", 0, 62, 0, 620, 0, 0],
  ])("%s", (_, count, pitch, offset, extent, first, end) => {
    expect(rowWindow(count, pitch, offset, extent)).toEqual({ first, end });
  });
});

describe("the keys that move the active row", () => {
  it.each([
    ["ArrowDown", 5, 6],
    ["ArrowUp", 5, 4],
    ["ArrowUp", 0, 0],
    ["ArrowDown", 49_999, 49_999],
    ["Home", 300, 0],
    ["End", 3, 49_999],
    ["PageDown", 0, 9],
    ["PageDown", 49_995, 49_999],
    ["PageUp", 20, 11],
    ["PageUp", 4, 0],
    ["ArrowRight", 5, null],
    ["a", 5, null],
  ])("%s from %i goes to %s", (key, from, to) => {
    expect(movedIndex(key, from, 50_000, 10)).toBe(to);
  });

  it("uses left and right in a list laid out as a strip", () => {
    expect(movedIndex("ArrowRight", 5, 10, 3, "horizontal")).toBe(6);
    expect(movedIndex("ArrowLeft", 5, 10, 3, "horizontal")).toBe(4);
    expect(movedIndex("ArrowDown", 5, 10, 3, "horizontal")).toBeNull();
  });

  it("moves nowhere in an empty list", () => {
    expect(movedIndex("End", 0, 0, 10)).toBeNull();
  });
});

describe("type-ahead and the filter", () => {
  const names = ["Café Alpenblick", "Bakery 1", "Bistro 2", "Bakery 3", "cafe nord"].map(foldName);

  it.each([
    ["a word finds the next name it starts, from the active row on", 0, "bi", 2],
    ["a longer word may stay on the active row", 1, "bak", 1],
    ["one letter moves on to the next name with it", 1, "b", 2],
    ["the same letter again steps on, round the end", 3, "bbb", 1],
    ["case and accents aside", 3, "CAFE", 4],
    ["a word no name starts", 0, "zz", -1],
  ])("%s", (_, from, word, found) => {
    expect(typeAheadIndex(names, from, word)).toBe(found);
  });

  it("keeps the names that contain the query, in list order; an empty query keeps every row", () => {
    expect(matchingIndices(names, "afe")).toEqual([0, 4]);
    expect(matchingIndices(names, "  BAKERY ")).toEqual([1, 3]);
    expect(matchingIndices(names, "café n")).toEqual([4]);
    expect(matchingIndices(names, "xyz")).toEqual([]);
    expect(matchingIndices(names, " ")).toBeNull();
  });
});
