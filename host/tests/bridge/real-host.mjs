// Drives the real host under WebKitWebDriver, with a fake default browser that records every URL it is given.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync, chmodSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

export const HOST = process.env.RIROZU_HOST;
export const BUILD_DIR = process.env.RIROZU_BUILD_DIR;

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function waitFor(what, probe, timeoutMs = 30000, stepMs = 25) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(stepMs);
  }
}

// A private XDG environment whose default handler for http, https, mailto and tel is a script that appends
// each URL it receives, NUL-terminated, to a log.
export function makeDesktopEnvironment() {
  const root = mkdtempSync(join(tmpdir(), 'rirozu-bridge-'));
  const dirs = {
    root,
    data: join(root, 'data'),
    config: join(root, 'config'),
    cache: join(root, 'cache'),
    runtime: join(root, 'runtime'),
    log: join(root, 'browser.log'),
  };
  for (const dir of [dirs.config, dirs.cache, join(dirs.data, 'applications'), join(root, 'bin')]) {
    mkdirSync(dir, { recursive: true });
  }
  mkdirSync(dirs.runtime, { recursive: true, mode: 0o700 });
  writeFileSync(dirs.log, '');
  const browser = join(root, 'bin', 'fake-browser');
  writeFileSync(browser, `#!/bin/sh\nfor url in "$@"; do printf '%s\\0' "$url" >> '${dirs.log}'; done\n`);
  chmodSync(browser, 0o755);
  const schemes = ['http', 'https', 'mailto', 'tel'];
  writeFileSync(
    join(dirs.data, 'applications', 'fake-browser.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Fake Browser',
      `Exec=${browser} %u`,
      `MimeType=${schemes.map((s) => `x-scheme-handler/${s};`).join('')}`,
      '',
    ].join('\n'),
  );
  writeFileSync(
    join(dirs.config, 'mimeapps.list'),
    ['[Default Applications]', ...schemes.map((s) => `x-scheme-handler/${s}=fake-browser.desktop`), ''].join('\n'),
  );
  dirs.env = {
    ...process.env,
    XDG_DATA_HOME: dirs.data,
    XDG_CONFIG_HOME: dirs.config,
    XDG_CACHE_HOME: dirs.cache,
    XDG_RUNTIME_DIR: dirs.runtime,
    GSK_RENDERER: 'cairo',
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    LIBGL_ALWAYS_SOFTWARE: '1',
  };
  dirs.browserLog = () => readFileSync(dirs.log, 'utf8').split('\0').slice(0, -1);
  dirs.remove = () => rmSync(root, { recursive: true, force: true });
  return dirs;
}

function killGroup(child) {
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    // Already ended.
  }
}

export class WebDriverSession {
  static async start({ host = HOST, args = [], env }) {
    const port = await freePort();
    // Its own process group: the host and WebKit's helpers inherit its pipes, and all of them end with it.
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
    let driverErrors = '';
    driver.stderr.on('data', (d) => (driverErrors += d));
    const base = `http://127.0.0.1:${port}`;
    await waitFor('WebKitWebDriver', async () => {
      try {
        return (await fetch(`${base}/status`)).ok;
      } catch {
        return false;
      }
    });
    const response = await fetch(`${base}/session`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        capabilities: {
          alwaysMatch: { 'webkitgtk:browserOptions': { binary: host, args: ['--automation', ...args] } },
        },
      }),
    });
    const body = await response.json();
    if (!response.ok) {
      killGroup(driver);
      throw new Error(`session not created: ${JSON.stringify(body)} ${driverErrors}`);
    }
    const session = new WebDriverSession(base, body.value.sessionId, driver);
    return session;
  }

  constructor(base, id, driver) {
    this.base = base;
    this.id = id;
    this.driver = driver;
  }

  async command(method, path, body) {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  url() {
    return this.command('GET', '/url');
  }
  navigate(url) {
    return this.command('POST', '/url', { url });
  }
  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }
  // `script` is the body of an async function; its resolved value is the result.
  run(script, args = []) {
    return this.command('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
        (async (...args) => {
${script}
})(...Array.prototype.slice.call(arguments, 0, -1))
          .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
      args,
    });
  }
  find(css) {
    return this.command('POST', '/element', { using: 'css selector', value: css });
  }
  click(element) {
    return this.command('POST', `/element/${Object.values(element)[0]}/click`, {});
  }
  switchToFrame(element) {
    return this.command('POST', '/frame', { id: element });
  }
  switchToTop() {
    return this.command('POST', '/frame', { id: null });
  }
  screenshot() {
    return this.command('GET', '/screenshot');
  }

  async stop() {
    try {
      await this.command('DELETE', '');
    } catch {
      // The host may already be gone.
    }
    killGroup(this.driver);
  }
}

// Starts another instance of the host with `args`, as the desktop would; it hands them to the running one.
export function launchAgain(env, ...args) {
  return new Promise((resolve, reject) => {
    const child = spawn(HOST, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let errors = '';
    child.stderr.on('data', (d) => (errors += d));
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`second launch exited ${code}: ${errors}`))));
  });
}

export { execFileSync, existsSync, sleep };

// Real X input (WebDriver's input actions are not available for this host): a click at a point of the page,
// with modifier keys (xdotool names) held. `calibrate` learns where the page sits on the screen.
export class ScreenPointer {
  constructor(session, title) {
    this.session = session;
    this.title = title;
  }

  window() {
    const id = execFileSync('xdotool', ['search', '--name', `^${this.title}$`]).toString().trim().split('\n')[0];
    const geometry = execFileSync('xdotool', ['getwindowgeometry', id]).toString();
    const [, x, y] = geometry.match(/Position: (\d+),(\d+)/);
    const [, w, h] = geometry.match(/Geometry: (\d+)x(\d+)/);
    return { x: +x, y: +y, w: +w, h: +h };
  }

  // Clicks the middle of the window once; the page must ignore that click.
  async calibrate() {
    await this.session.execute(
      "window.__pointerProbe = null; window.addEventListener('click', (e) => { __pointerProbe = [e.clientX, e.clientY]; }, { capture: true });",
    );
    const win = this.window();
    const target = [win.x + Math.round(win.w / 2), win.y + Math.round(win.h / 2)];
    execFileSync('xdotool', ['mousemove', String(target[0]), String(target[1]), 'click', '1']);
    const [cx, cy] = await waitFor('the calibration click', () => this.session.execute('return window.__pointerProbe'));
    this.offset = [target[0] - cx, target[1] - cy];
  }

  clickAt(x, y, modifiers = []) {
    execFileSync('xdotool', [
      ...modifiers.flatMap((m) => ['keydown', m]),
      'mousemove', String(x + this.offset[0]), String(y + this.offset[1]),
      'click', '1',
      ...modifiers.flatMap((m) => ['keyup', m]),
    ]);
  }
}
