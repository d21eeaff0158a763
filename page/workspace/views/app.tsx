import { useCallback, useSyncExternalStore } from "preact/compat";
import type { WorkspaceController } from "../controller";
import { SignInScreen } from "./sign-in-screen";
import { useFollowingFocus } from "./use-following-focus";
import { WorkspaceScreen } from "./workspace-screen";

/**
 * The root view: renders the controller's current state, nothing of its own. Each screen is keyed
 * on the language: a screen reader keeps the names it has read for nodes whose text changes in
 * place, so a language switch builds the tree anew and no name of the old language stays behind.
 */
export function App({ controller }: { controller: WorkspaceController }) {
  const subscribe = useCallback((listener: () => void) => controller.subscribe(listener), [controller]);
  const state = useSyncExternalStore(subscribe, () => controller.getState());
  useFollowingFocus(state);
  if (state.session === null) {
    return (
      <SignInScreen
        key={state.locale}
        busy={state.signingIn}
        opening={state.openingBrowser}
        error={state.errorText}
        onSignIn={() => void controller.signIn()}
        locale={state.locale}
        onLocale={controller.setLocale}
      />
    );
  }
  return <WorkspaceScreen key={state.locale} state={state} controller={controller} />;
}
