import { computed, effect, signal, untracked, type ReadonlySignal, type Signal } from "@preact/signals-core";

export type Cleanup = () => void;

export interface StoreEffect<View> {
  name: string;
  /** The values whose change fires the effect; an empty list fires only at start. */
  trigger(view: View): readonly unknown[];
  /** May change the state; its cleanup runs before it runs again and when the store is disposed. */
  run(view: View): Cleanup | void;
}

function sameValues(last: readonly unknown[] | undefined, next: readonly unknown[]): boolean {
  return last !== undefined && last.length === next.length && last.every((value, i) => Object.is(value, next[i]));
}

/**
 * A state record in a signal, its derived view, effects run in their declared order after each
 * change, and subscribers told once the effects have settled. No view library, no DOM.
 */
export class Store<State extends object, View> {
  private readonly state: Signal<State>;
  private readonly view: ReadonlySignal<View>;
  private readonly listeners = new Set<() => void>();
  /** The view the subscribers were last told of. */
  private told: View;
  /** Nesting of changes in progress; subscribers are told when the outermost one ends. */
  private depth = 0;
  private started = false;
  private disposed = false;
  private stopEffects: Cleanup | null = null;

  constructor(initial: State, derive: (state: State) => View) {
    this.state = signal(initial);
    this.view = computed(() => derive(this.state.value));
    this.told = this.view.peek();
  }

  /** The current view, without subscribing the caller to it. */
  get(): View {
    return this.view.peek();
  }

  /** The state record as it stands now. */
  current(): State {
    return this.state.peek();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** Applies the fields of `patch` that differ; effects and subscribers see the change at once. */
  update(patch: Partial<State>): void {
    if (this.disposed) return;
    const now = this.state.peek();
    let next: State | null = null;
    for (const key of Object.keys(patch) as (keyof State)[]) {
      if (!Object.is(now[key], patch[key])) {
        next ??= { ...now };
        next[key] = patch[key] as State[keyof State];
      }
    }
    if (next === null) return;
    const changed = next;
    this.settle(() => {
      this.state.value = changed;
    });
  }

  /**
   * Runs every effect once, in order, then again whenever its trigger values move. One signal effect
   * walks the table, because signal effects on their own run in subscription order, not declared order.
   */
  start(effects: readonly StoreEffect<View>[]): void {
    if (this.started || this.disposed) return;
    this.started = true;
    const lastTriggers: (readonly unknown[] | undefined)[] = effects.map(() => undefined);
    const cleanups: (Cleanup | void)[] = effects.map(() => undefined);
    this.settle(() => {
      const stop = effect(() => {
        // Read to re-run after every change, including the changes the effects below make.
        void this.view.value;
        untracked(() => {
          effects.forEach((entry, index) => {
            if (this.disposed) return;
            // Read afresh for each effect, so that a later one sees what an earlier one changed.
            const view = this.view.peek();
            const trigger = entry.trigger(view);
            if (sameValues(lastTriggers[index], trigger)) return;
            lastTriggers[index] = trigger;
            cleanups[index]?.();
            cleanups[index] = entry.run(view);
          });
        });
      });
      this.stopEffects = () => {
        stop();
        for (const cleanup of cleanups) cleanup?.();
      };
    });
  }

  /** Stops the effects (running their cleanups) and forgets the subscribers; later changes are ignored. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.stopEffects?.();
    this.stopEffects = null;
    this.listeners.clear();
  }

  private settle(change: () => void): void {
    this.depth += 1;
    try {
      change();
    } finally {
      this.depth -= 1;
    }
    if (this.depth === 0) this.tell();
  }

  private tell(): void {
    const view = this.view.peek();
    if (Object.is(view, this.told)) return;
    this.told = view;
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch (error) {
        // A failing view must not break the store; the error still surfaces.
        queueMicrotask(() => {
          throw error;
        });
      }
    }
  }
}
