import { render } from "preact";
import "./style/index.css";
import { WorkspaceController } from "./workspace/controller";
import { App } from "./workspace/views/app";

// One controller for the life of the page: it restores the language, listens for sign-in
// callbacks, tells the desktop of finished previews and chooses the screen.
const controller = new WorkspaceController();
controller.start();
render(<App controller={controller} />, document.getElementById("root")!);
