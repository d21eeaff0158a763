// What the engine would otherwise decide by its release's defaults is pinned by the host: the page cannot print,
// take the screen, lock the pointer or make the engine ask for a password; each is refused without a window,
// which is checked on the X server (under a window manager, which is what grants full screen).
import { afterAll, beforeAll, expect, test } from "vitest";
import { spawn, type ChildProcess } from "node:child_process";
import { createServer, type Server } from "node:http";
import { join } from "node:path";
import {
  artifactsDir,
  capture,
  MAIN_WINDOW_TITLE,
  rootSize,
  ScreenPointer,
  sleep,
  startAutomatedHost,
  tool,
  waitFor,
  waitForWindow,
  windowProperties,
  type AutomatedHost,
} from "../../support/host-kit";
import { accessibleTree, findAll } from "../accessibility/accessible-tree";
import { ASSET_PAGE, pageReady, QUIET_MS } from "../bridge/bridge-call";

const artifacts = artifactsDir("host-trust");
let windowManager: ChildProcess;
let host: AutomatedHost;
let server: Server;
let serverOrigin: string;
const served: string[] = [];

/** A tenth of a second of silence: 8 kHz, 8-bit mono PCM. */
const SILENT_WAV = (() => {
  const samples = 800;
  const wav = Buffer.alloc(44 + samples, 0x80);
  wav.write("RIFF", 0);
  wav.writeUInt32LE(36 + samples, 4);
  wav.write("WAVEfmt ", 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(8000, 24);
  wav.writeUInt32LE(8000, 28);
  wav.writeUInt16LE(1, 32);
  wav.writeUInt16LE(8, 34);
  wav.write("data", 36);
  wav.writeUInt32LE(samples, 40);
  return wav;
})();

/** Every visible window of the host's process, dialogs included. */
const hostWindows = () =>
  tool("xdotool", ["search", "--all", "--onlyvisible", "--pid", String(host.hostPid()), "--name", ""])
    .split("\n")
    .filter(Boolean);

beforeAll(async () => {
  windowManager = spawn("openbox", ["--sm-disable"], { stdio: "ignore" });
  await waitFor("openbox", () =>
    /_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(tool("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"])),
  );
  // A server whose origin the test build lets the window show: it asks for a password, as a misconfigured
  // service or a captive portal would.
  server = createServer((request, response) => {
    served.push(request.url ?? "");
    if (request.url === "/media") {
      // Every way a page starts media: elements in the markup (one playing by itself) and one made by script.
      response.writeHead(200, { "content-type": "text/html" });
      response.end(
        "<!doctype html><title>media</title>" +
          '<video src="/clip.webm" autoplay muted></video><audio src="/tone.wav" preload="auto"></audio>' +
          '<script>try { new Audio("/script-tone.wav").play().catch(() => {}); } catch {}</script>',
      );
      return;
    }
    if (/\.(wav|webm)$/.test(request.url ?? "")) {
      response.writeHead(200, { "content-type": request.url!.endsWith(".wav") ? "audio/wav" : "video/webm" });
      response.end(SILENT_WAV);
      return;
    }
    response.writeHead(401, { "content-type": "text/html", "www-authenticate": 'Basic realm="Rirozu"' });
    response.end("<!doctype html><title>refused</title><p>Sign in first.</p>");
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  serverOrigin = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
  host = await startAutomatedHost({ env: { RIROZU_TEST_FOREIGN_ORIGIN: serverOrigin } });
  await pageReady(host.driver);
  await waitForWindow(MAIN_WINDOW_TITLE, host.hostPid());
});

afterAll(async () => {
  await host?.stop();
  server?.close();
  windowManager?.kill();
});

test("window.print() from a real click opens no print dialog", async () => {
  const d = host.driver;
  expect(hostWindows()).toHaveLength(1);
  const pointer = new ScreenPointer(d, await waitForWindow(MAIN_WINDOW_TITLE, host.hostPid()));
  await pointer.calibrate();
  await d.execute(`
    window.__printed = [];
    const button = document.createElement('button');
    button.id = 'print';
    button.textContent = 'print';
    button.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:400px;z-index:99999;font:24px sans-serif';
    button.addEventListener('click', () => { __printed.push('called'); print(); __printed.push('returned'); });
    document.body.append(button);`);
  pointer.clickAt(200, 200);
  // GTK's print dialog takes a while to ask its print back ends.
  await sleep(3_000);
  capture(join(artifacts, "after-print.png"), { crop: { x: 0, y: 0, ...rootSize() } });
  expect(hostWindows()).toHaveLength(1);
  expect(await d.execute("return __printed")).toEqual(["called", "returned"]);
  await d.execute("document.getElementById('print').remove()");
});

test("a real click asking for full screen and pointer lock gets neither", async () => {
  const d = host.driver;
  const ours = await waitForWindow(MAIN_WINDOW_TITLE, host.hostPid());
  const pointer = new ScreenPointer(d, ours);
  await pointer.calibrate();
  await d.execute(`
    window.__asked = [];
    const button = document.createElement('button');
    button.id = 'take-over';
    button.textContent = 'take over';
    button.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:400px;z-index:99999;font:24px sans-serif';
    document.addEventListener('pointerlockchange', () => __asked.push('pointer lock'));
    document.addEventListener('pointerlockerror', () => __asked.push('pointer lock refused'));
    button.addEventListener('click', () => {
      __asked.push('clicked');
      button.requestPointerLock()?.catch?.(() => {});
      // Without the full screen API the request fails at once, as it would when refused.
      Promise.resolve()
        .then(() => document.documentElement.requestFullscreen())
        .then(() => __asked.push('full screen'), () => __asked.push('full screen refused'));
    });
    document.body.append(button);`);
  pointer.clickAt(200, 200);
  await waitFor("both answers", async () => (await d.execute<string[]>("return __asked")).length >= 3, 15_000);
  await sleep(QUIET_MS);
  expect((await d.execute<string[]>("return __asked")).sort()).toEqual([
    "clicked",
    "full screen refused",
    "pointer lock refused",
  ]);
  expect(await d.execute("return [document.fullscreenElement ?? null, document.pointerLockElement]")).toEqual([
    null,
    null,
  ]);
  expect(windowProperties(ours, "_NET_WM_STATE")).not.toMatch(/FULLSCREEN/);
  expect(hostWindows()).toHaveLength(1);
  await d.execute("document.getElementById('take-over').remove()");
});

test("a 401 with a Basic challenge is cancelled: no login dialog, no window, the page stays", async () => {
  const d = host.driver;
  await d.execute("window.__marker = 'still here'; location.href = arguments[0]", `${serverOrigin}/private`);
  await waitFor("the request", () => served.includes("/private"), 15_000);
  await sleep(2 * QUIET_MS);
  capture(join(artifacts, "basic-challenge.png"), { window: await waitForWindow(MAIN_WINDOW_TITLE, host.hostPid()) });
  expect(await d.url()).toBe(ASSET_PAGE);
  expect(await d.execute("return window.__marker")).toBe("still here");
  expect(
    served.filter((path) => path === "/private"),
    "asked once, never with a password",
  ).toHaveLength(1);
  expect(hostWindows()).toHaveLength(1);
  // WebKit's own login form would sit inside the view, so it is looked for where a screen reader finds it.
  const tree = await accessibleTree(host.hostPid());
  expect(findAll(tree!, (n) => n.role === "password text" || /authentication required/i.test(n.name))).toEqual([]);
});

test("the engine's doors the page never uses are shut: WebGL, Web Audio, media capture, MediaSource, media", async () => {
  const doors = await host.driver.run<Record<string, string>>(`
    const canvas = () => document.createElement("canvas");
    const capture = async () => {
      if (typeof navigator.mediaDevices?.getUserMedia !== "function") return "absent";
      try {
        await navigator.mediaDevices.getUserMedia({ audio: true, video: true });
        return "granted";
      } catch (error) {
        return "refused";
      }
    };
    const audio = () => {
      const Audio = window.AudioContext ?? window.webkitAudioContext;
      if (!Audio) return "absent";
      try {
        new Audio().close();
        return "made";
      } catch {
        return "refused";
      }
    };
    return {
      webgl: String(canvas().getContext("webgl") ?? canvas().getContext("experimental-webgl")),
      webgl2: String(canvas().getContext("webgl2")),
      audio: audio(),
      offlineAudio: typeof window.OfflineAudioContext,
      capture: await capture(),
      mediaSource: typeof window.MediaSource,
      managedMediaSource: typeof window.ManagedMediaSource,
      sourceBuffer: typeof window.SourceBuffer,
      mediaSourceInFrame: (() => {
        const frame = document.createElement("iframe");
        document.body.append(frame);
        const found = typeof frame.contentWindow.MediaSource;
        frame.remove();
        return found;
      })(),
      // No media element: the tags make unknown elements, which load nothing.
      videoElement: Object.prototype.toString.call(document.createElement("video")),
      audioElement: Object.prototype.toString.call(document.createElement("audio")),
      audioConstructor: typeof window.Audio,
      mediaInterfaces: typeof window.HTMLMediaElement + " " + typeof window.HTMLAudioElement,
      mediaCapabilities: typeof navigator.mediaCapabilities,
      mediaSession: typeof navigator.mediaSession,
      encryptedMedia: typeof navigator.requestMediaKeySystemAccess,
      webCodecs: typeof window.VideoDecoder + " " + typeof window.AudioDecoder,
      recorder: typeof window.MediaRecorder,
    };`);
  expect(doors).toEqual({
    webgl: "null",
    webgl2: "null",
    audio: "absent",
    offlineAudio: "undefined",
    capture: expect.stringMatching(/^(absent|refused)$/),
    mediaSource: "undefined",
    managedMediaSource: "undefined",
    sourceBuffer: "undefined",
    mediaSourceInFrame: "undefined",
    videoElement: "[object HTMLUnknownElement]",
    audioElement: "[object HTMLUnknownElement]",
    audioConstructor: "undefined",
    mediaInterfaces: "undefined undefined",
    mediaCapabilities: "undefined",
    mediaSession: "undefined",
    encryptedMedia: "undefined",
    webCodecs: "undefined undefined",
    recorder: "undefined",
  });
  // The canvas itself still draws: only its 3D context is gone.
  expect(await host.driver.execute("return !!document.createElement('canvas').getContext('2d')")).toBe(true);
});

test("a page with media elements and a script's Audio loads none of their media", async () => {
  const d = host.driver;
  await d.navigate(`${serverOrigin}/media`);
  await waitFor("the media page", () => served.includes("/media"), 15_000);
  await sleep(2 * QUIET_MS);
  expect(served.filter((path) => /\.(wav|webm)$/.test(path))).toEqual([]);
  const found = await d.execute<string[]>(
    "return [...document.querySelectorAll('video, audio')].map((e) => Object.prototype.toString.call(e))",
  );
  expect(found).toEqual(["[object HTMLUnknownElement]", "[object HTMLUnknownElement]"]);
});
