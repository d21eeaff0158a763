import { describe, expect, it } from "vitest";
import { Store, type StoreEffect } from "./store";

interface State {
  a: number;
  b: number;
  log: string;
}

function makeStore() {
  const store = new Store<State, State & { sum: number }>({ a: 0, b: 0, log: "" }, (s) => ({ ...s, sum: s.a + s.b }));
  const runs: string[] = [];
  const effects: StoreEffect<State & { sum: number }>[] = [
    // Declared first but reads the value the second one writes: it must still run first in each pass.
    { name: "first", trigger: (v) => [v.b], run: (v) => void runs.push(`first b=${v.b}`) },
    {
      name: "second",
      trigger: (v) => [v.a],
      run: (v) => {
        runs.push(`second a=${v.a}`);
        store.update({ b: v.a * 10 });
        return () => runs.push(`stop second a=${v.a}`);
      },
    },
    { name: "third", trigger: (v) => [v.b], run: (v) => void runs.push(`third b=${v.b}`) },
  ];
  return { store, runs, effects };
}

describe("Store", () => {
  it("runs changed effects in declared order; later ones see earlier changes, earlier ones the next pass", () => {
    const { store, runs, effects } = makeStore();
    store.start(effects);
    expect(runs).toEqual(["first b=0", "second a=0", "third b=0"]);

    runs.length = 0;
    store.update({ a: 2 });
    expect(runs).toEqual(["stop second a=0", "second a=2", "third b=20", "first b=20"]);
    expect(store.get()).toMatchObject({ a: 2, b: 20, sum: 22 });
  });

  it("tells subscribers once per settled change, never for a patch that changes nothing", () => {
    const { store, effects } = makeStore();
    const seen: number[] = [];
    store.subscribe(() => seen.push(store.get().sum));
    store.start(effects);
    store.update({ a: 1 });
    store.update({ a: 1, log: "" });
    store.update({ log: "x" });
    expect(seen).toEqual([11, 11]);
  });

  it("changes state before start without running effects, and ignores everything after dispose", () => {
    const { store, runs, effects } = makeStore();
    store.update({ a: 3 });
    expect(runs).toEqual([]);
    store.start(effects);
    expect(runs).toEqual(["first b=0", "second a=3", "third b=30", "first b=30"]);

    runs.length = 0;
    store.dispose();
    expect(runs).toEqual(["stop second a=3"]);
    store.update({ a: 4 });
    expect(store.get().a).toBe(3);
    expect(runs).toEqual(["stop second a=3"]);
  });
});
