import type { ControllerDeps } from "../controller-deps";
import type { WorkspaceSnapshot, WorkspaceState } from "../controller-state";

/** What a flow reaches of the controller: the outside world, the state record and its one writer. */
export interface FlowHost {
  readonly deps: ControllerDeps;
  /** The state record as it stands now. */
  state(): WorkspaceState;
  /** The record with its derived values. */
  view(): WorkspaceSnapshot;
  update(patch: Partial<WorkspaceState>): void;
}
