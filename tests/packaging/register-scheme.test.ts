// scripts/register-scheme under folders holding the characters that the Desktop Entry format reserves or
// xdg-open's generic parser cannot take: the entry is valid, and the URL reaches the registered program through
// `gio open` and through xdg-open's generic mode (a desktop it does not recognise), or the script fails with
// nothing registered.
import { afterEach, beforeEach, expect, test } from "vitest";
import { execFileSync, spawnSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

const SCRIPT = resolve("scripts/register-scheme");
const URL = "rirozu://auth/callback?code=a&state=b%20c";
let root: string;

beforeEach(() => {
  root = mkdtempSync(join(tmpdir(), "rirozu-register-"));
});

afterEach(() => {
  rmSync(root, { recursive: true, force: true });
});

/** A stand-in for the host in `folder`: it writes the arguments it was started with, one a line. */
function handlerIn(folder: string): { exe: string; heard: string } {
  mkdirSync(folder, { recursive: true });
  const exe = join(folder, "rirozu-control");
  const heard = join(root, "heard");
  // Written aside and then moved, so that a reader never sees half of it.
  writeFileSync(exe, `#!/bin/sh\nprintf '%s\\n' "$@" > '${heard}.part' && mv '${heard}.part' '${heard}'\n`);
  chmodSync(exe, 0o755);
  return { exe, heard };
}

function desktopEnv(dataHome: string): NodeJS.ProcessEnv {
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: join(root, "home"),
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: join(root, "config"),
    XDG_DATA_DIRS: "/usr/share",
    // xdg-open's generic mode hands a scheme to a handler only with a display (the suite runs under Xvfb).
  };
  for (const name of ["XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION"]) delete env[name];
  return env;
}

/** What the handler heard when `opener` handed it the URL; null when it was not started. */
async function handOff(opener: string[], env: NodeJS.ProcessEnv, heard: string): Promise<string | null> {
  rmSync(heard, { force: true });
  spawnSync(opener[0], [...opener.slice(1), URL], { env, stdio: "ignore", timeout: 20_000 });
  // GIO and xdg-open start the handler in the background.
  for (let waited = 0; !existsSync(heard) && waited < 5_000; waited += 100) await sleep(100);
  return existsSync(heard) ? readFileSync(heard, "utf8") : null;
}

const GIO = ["gio", "open"];
const XDG_OPEN_GENERIC = ["xdg-open"];
const FOLDERS = ["a&b", "50%", "back\\slash", "with space", 'q"uote', "it's", "do$lar", "back`tick", "semi;colon"];

test.each(FOLDERS)("a program under '%s' registered in a plain data folder is reached both ways", async (name) => {
  const { exe, heard } = handlerIn(join(root, name, "bin"));
  const dataHome = join(root, "data");
  execFileSync(SCRIPT, [exe, dataHome], { env: desktopEnv(dataHome), stdio: "pipe" });
  const entry = join(dataHome, "applications", "com.rirozu.Control.desktop");
  expect(spawnSync("desktop-file-validate", [entry], { encoding: "utf8" }).stdout).toBe("");
  expect(await handOff(GIO, desktopEnv(dataHome), heard)).toBe(`${URL}\n`);
  expect(await handOff(XDG_OPEN_GENERIC, desktopEnv(dataHome), heard)).toBe(`${URL}\n`);
});

test.each(FOLDERS)(
  "registered in a data folder under '%s' too: a valid entry that GIO starts, or a refusal",
  async (name) => {
    const { exe, heard } = handlerIn(join(root, name, "bin"));
    const dataHome = join(root, name, "data");
    const run = spawnSync(SCRIPT, [exe, dataHome], { env: desktopEnv(dataHome), encoding: "utf8" });
    const entry = join(dataHome, "applications", "com.rirozu.Control.desktop");
    if (name.includes("%")) {
      // GIO looks the program up before it reads "%%" as "%": no entry can name it.
      expect(run.status).toBe(1);
      expect(run.stderr).toMatch(/^register-scheme: neither .* can be named in a desktop entry$/m);
      expect(existsSync(entry)).toBe(false);
      return;
    }
    expect(run.status, run.stderr).toBe(0);
    expect(spawnSync("desktop-file-validate", [entry], { encoding: "utf8" }).stdout).toBe("");
    expect(readFileSync(entry, "utf8")).toMatch(/^Exec=".*" %u$/m);
    expect(await handOff(GIO, desktopEnv(dataHome), heard)).toBe(`${URL}\n`);
    if (/^[\w ]+$/.test(name) === false)
      expect(run.stderr).toMatch(/has characters that xdg-open's generic mode cannot start/);
  },
);
