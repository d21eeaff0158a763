import { useCallback, useSyncExternalStore } from "preact/compat";
import type { WorkspaceController } from "../controller";
import { SignInScreen } from "./sign-in-screen";
import { WorkspaceScreen } from "./workspace-screen";

/** The root view: renders the controller's current state, nothing of its own. */
export function App({ controller }: { controller: WorkspaceController }) {
  const subscribe = useCallback((listener: () => void) => controller.subscribe(listener), [controller]);
  const state = useSyncExternalStore(subscribe, () => controller.getState());
  if (state.session === null) {
    return (
      <SignInScreen
        busy={state.signingIn}
        opening={state.openingBrowser}
        error={state.errorText}
        onSignIn={() => void controller.signIn()}
        locale={state.locale}
        onLocale={controller.setLocale}
      />
    );
  }
  return <WorkspaceScreen state={state} controller={controller} />;
}
