import { render } from "preact";
import "./style/index.css";
import { WorkspaceController } from "./workspace/controller";
import { watchForNotifications } from "./workspace/notifications";
import { App } from "./workspace/views/app";

// One controller for the life of the page: it restores the language, listens for sign-in
// callbacks and chooses the screen.
const controller = new WorkspaceController();
controller.start();
watchForNotifications(controller);
render(<App controller={controller} />, document.getElementById("root")!);
