// Helpers for driving the real host under Xvfb: processes, X11 queries, a minimal WebDriver client.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

// Fresh XDG folders, so no run sees another run's storage.
export function isolatedEnv(extra = {}) {
  const root = mkdtempSync(join(tmpdir(), "rirozu-host-"));
  const env = { ...process.env, ...extra };
  for (const [name, dir] of [["XDG_DATA_HOME", "data"], ["XDG_CACHE_HOME", "cache"], ["XDG_CONFIG_HOME", "config"]]) {
    env[name] = join(root, dir);
    mkdirSync(env[name], { recursive: true });
  }
  return env;
}

// Each process gets its own process group, so stopping it also ends whatever it started
// (WebKit's helper processes, the browser a driver launched), which would otherwise hold our pipes.
export function startProcess(command, args, env) {
  const child = spawn(command, args, { env, stdio: ["ignore", "pipe", "pipe"], detached: true });
  const result = { child, stdout: "", stderr: "" };
  child.stdout.on("data", (d) => (result.stdout += d));
  child.stderr.on("data", (d) => (result.stderr += d));
  result.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  result.stop = async () => {
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {
      // already gone
    }
    child.stdout.destroy();
    child.stderr.destroy();
  };
  return result;
}

// Resolves with the exit, or with "still running" after `ms`.
export function exitWithin(proc, ms) {
  let timer;
  return Promise.race([
    proc.exited,
    new Promise((resolve) => (timer = setTimeout(() => resolve("still running"), ms))),
  ]).finally(() => clearTimeout(timer));
}

export async function waitFor(what, probe, timeoutMs = 60000, stepMs = 200) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(stepMs);
  }
}

export function run(command, args) {
  try {
    return execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  } catch {
    return "";
  }
}

// X11 window ids whose title is exactly `title`, for processes of `pid` when given.
export function windowsTitled(title, pid) {
  const args = ["search", "--all", "--onlyvisible", "--name", `^${title}$`];
  if (pid) args.splice(1, 0, "--pid", String(pid));
  const ids = run("xdotool", args).split("\n").filter(Boolean);
  return ids.length ? ids : null;
}

export function windowGeometry(id) {
  const info = run("xwininfo", ["-id", id]);
  const field = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))?.[1]);
  return { x: field("Absolute upper-left X"), y: field("Absolute upper-left Y"), width: field("Width"), height: field("Height") };
}

export function rootSize() {
  const info = run("xwininfo", ["-root"]);
  return { width: Number(info.match(/Width:\s+(\d+)/)[1]), height: Number(info.match(/Height:\s+(\d+)/)[1]) };
}

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

// Starts WebKitWebDriver and a session whose browser is `binary --automation`.
export async function startWebDriverSession(binary, env) {
  const port = await freePort();
  const driver = startProcess("WebKitWebDriver", [`--port=${port}`], env);
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const response = await fetch(base + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  };
  await waitFor("WebKitWebDriver", async () => {
    try {
      return (await call("GET", "/status")).ready;
    } catch {
      return false;
    }
  });
  const created = await call("POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
  });
  const session = `/session/${created.sessionId}`;
  return {
    navigate: (url) => call("POST", `${session}/url`, { url }),
    execute: (script, args = []) => call("POST", `${session}/execute/sync`, { script, args }),
    executeAsync: (script, args = []) => call("POST", `${session}/execute/async`, { script, args }),
    async stop() {
      await call("DELETE", session).catch(() => {});
      await driver.stop();
    },
  };
}
