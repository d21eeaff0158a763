import { render } from "preact";
import { useEffect, useState } from "preact/hooks";
import "./style/index.css";
import { translate } from "./workspace/catalogue";
import { WorkspaceController } from "./workspace/controller";

function Workspace({ controller }: { controller: WorkspaceController }) {
  const [state, setState] = useState(controller.getState());
  useEffect(() => {
    setState(controller.getState());
    return controller.subscribe(() => setState(controller.getState()));
  }, [controller]);
  const t = (key: Parameters<typeof translate>[1]) => translate(state.locale, key);
  if (state.session === null) {
    return (
      <main class="sign-in-screen">
        {state.errorText !== null && <div class="error-banner" role="alert"><span>{state.errorText}</span></div>}
        <button type="button" class="primary-button sign-in-button" disabled={state.signingIn} onClick={controller.signIn}>
          {t(state.signingIn ? "waitingBrowser" : "signInBrowser")}
        </button>
      </main>
    );
  }
  return (
    <main class="workspace">
      {state.errorText !== null && <div class="error-banner" role="alert"><span>{state.errorText}</span></div>}
      <ul>
        {state.projects.map((project) => (
          <li key={String(project.id)}>
            <button type="button" onClick={() => controller.selectProject(project.id)}>{project.name}</button>
          </li>
        ))}
      </ul>
      <button type="button" onClick={controller.signOut}>{t("signOut")}</button>
    </main>
  );
}

const controller = new WorkspaceController();
controller.start();
render(<Workspace controller={controller} />, document.getElementById("root")!);
