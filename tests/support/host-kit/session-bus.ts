// The host on the session bus: its application name, and the actions GtkApplication exports there
// (the same ones its menu items trigger).
import { execFileSync } from "node:child_process";
import { waitFor } from "./wait";

export const APPLICATION_ID = "com.rirozu.Control";
export const APPLICATION_PATH = "/com/rirozu/Control";

/** A call on the session bus of `env` (a desktop's own bus, when it has one), by default the test session's. */
function gdbusCall(env: NodeJS.ProcessEnv | undefined, dest: string, path: string, method: string, ...args: string[]) {
  return execFileSync(
    "gdbus",
    ["call", "--session", "--dest", dest, "--object-path", path, "--method", method, ...args],
    { encoding: "utf8", timeout: 10_000, env },
  );
}

export function busNameOwned(name = APPLICATION_ID, env?: NodeJS.ProcessEnv): boolean {
  return gdbusCall(
    env,
    "org.freedesktop.DBus",
    "/org/freedesktop/DBus",
    "org.freedesktop.DBus.NameHasOwner",
    name,
  ).includes("true");
}

/**
 * Waits until no process owns the application's name, so that the next host starts as the
 * primary instance instead of handing its start over to one that is still closing.
 */
export async function waitForBusNameReleased(
  name = APPLICATION_ID,
  timeoutMs = 10_000,
  env?: NodeJS.ProcessEnv,
): Promise<void> {
  await waitFor(`${name} to leave the session bus`, () => !busNameOwned(name, env), timeoutMs, 100);
}

/**
 * Activates an action of the application (`path` = APPLICATION_PATH) or of a window (`…/window/<n>`), with its
 * parameter as a GVariant text in a list (e.g. `[<'7'>]`) when it takes one.
 */
export function activateAction(name: string, path = APPLICATION_PATH, parameter = "[]", env?: NodeJS.ProcessEnv): void {
  gdbusCall(env, APPLICATION_ID, path, "org.gtk.Actions.Activate", name, parameter, "{}");
}

/**
 * Hands URLs to the running application as the desktop's route does (GApplication's Open), straight over the
 * bus and past the launcher; `platformData` is a GVariant text (e.g. a startup id).
 */
export function openInApplication(urls: string | string[], env?: NodeJS.ProcessEnv, platformData = "{}"): void {
  const quoted = [urls]
    .flat()
    .map((url) => `'${url.replace(/[\\']/g, (c) => `\\${c}`)}'`)
    .join(", ");
  execFileSync(
    "gdbus",
    [
      "call",
      "--session",
      "--dest",
      APPLICATION_ID,
      "--object-path",
      APPLICATION_PATH,
      "--method",
      "org.gtk.Application.Open",
      `[${quoted}]`,
      "",
      platformData,
    ],
    { env, timeout: 10_000 },
  );
}
