// One kit for every test and measurement of the real host.
export { artifactsDir } from "./artifacts";
export { PrivateDesktop, REPO_ROOT, type DesktopOptions } from "./desktop";
export { ProcessGroup, type Exit } from "./process-group";
export { descendants, mappedPssKiB, pssKiBByName, pssMiB, residentKiBByName } from "./process-tree";
export {
  startHost,
  startAutomatedHost,
  hostExecutable,
  HostProcess,
  AutomatedHost,
  type HostOptions,
} from "./real-host";
export { ScriptedBrowser, type BrowserMode, type BrowserStart } from "./scripted-browser";
export {
  activateAction,
  busNameOwned,
  openInApplication,
  waitForBusNameReleased,
  APPLICATION_PATH,
} from "./session-bus";
export { chooseArea, signInFromStart } from "./page-steps";
export { sleep, waitFor, waitForStandIn, freePort } from "./wait";
export { WebDriverSession, WebDriverError, type ElementRef } from "./webdriver";
export * from "./x11";
