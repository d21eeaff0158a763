import { render } from "preact";
import "./style/index.css";

// Placeholder until the workspace controller mounts here.
render(<p>Rirozu Control</p>, document.getElementById("root")!);
