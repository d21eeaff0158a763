// The bridge in the real host: the page's commands, the fake default browser, second launches, the installed
// desktop entry, link interception with real clicks, and pages that must not reach the bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdirSync, writeFileSync, readFileSync, existsSync, mkdtempSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { execFileSync } from 'node:child_process';
import { WebDriverSession, ScreenPointer, makeDesktopEnvironment, launchAgain, waitFor, sleep } from './real-host.mjs';

const ASSET_PAGE = 'rirozu-app://localhost/index.html';
const STARTED_WITH = 'rirozu://auth/callback?code=started&state=s0';
const artifacts = process.env.RIROZU_TEST_ARTIFACTS ?? mkdtempSync(join(tmpdir(), 'rirozu-bridge-artifacts-'));
const QUIET_MS = 800; // how long "nothing else happens" is watched for

let desktop;
let session;
let foreignServer;
let foreignOrigin;

async function call(cmd, args) {
  return session.run('return await hostBridge.call(args[0], args[1]);', [cmd, args]);
}

async function screenshot(name) {
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(join(artifacts, `${name}.png`), Buffer.from(await session.screenshot(), 'base64'));
}

before(async () => {
  assert.ok(process.env.RIROZU_HOST, 'RIROZU_HOST names the host executable');
  desktop = makeDesktopEnvironment();
  foreignServer = createServer((request, response) => {
    response.setHeader('content-type', 'text/html');
    response.end(
      request.url.startsWith('/foreign')
        ? `<!doctype html><title>foreign</title><iframe id="own" src="${ASSET_PAGE}"></iframe>`
        : 'not found',
    );
  });
  await new Promise((resolve) => foreignServer.listen(0, '127.0.0.1', resolve));
  foreignOrigin = `http://127.0.0.1:${foreignServer.address().port}`;
  session = await WebDriverSession.start({ env: desktop.env, args: [STARTED_WITH] });
  await waitFor('the page', async () => (await session.execute('return document.readyState')) === 'complete');
});

after(async () => {
  await session?.stop();
  foreignServer?.close();
  desktop?.remove();
  // A host started without a session bus has been seen to leave this file behind, which then turns off
  // WebKit's sandbox for every later run.
  assert.equal(existsSync('/.flatpak-info'), false, '/.flatpak-info must not exist');
});

test('hostBridge is in the page, the message handler is not', async () => {
  const found = await session.execute(
    `return [typeof window.hostBridge, typeof hostBridge.call, typeof hostBridge.addCallback,
             typeof hostBridge.dropListener, typeof (window.webkit && window.webkit.messageHandlers &&
             window.webkit.messageHandlers.rirozuBridge)]`,
  );
  assert.deepEqual(found, ['object', 'function', 'function', 'function', 'undefined']);
});

test('the URL that started the application is in launch_urls', async () => {
  assert.deepEqual(await call('launch_urls'), { ok: true, value: [STARTED_WITH] });
});

test('open_external hands an https URL to the default browser exactly once and unchanged', async () => {
  const url = 'https://example.com/login?state=a%20b&redirect=rirozu%3A%2F%2Fauth&x=\u00fc#top';
  assert.deepEqual(await call('open_external', { url }), { ok: true, value: null });
  await waitFor('the fake browser', () => desktop.browserLog().length > 0);
  await sleep(QUIET_MS);
  assert.deepEqual(desktop.browserLog(), [url]);
});

test('URLs outside the scope, or naming an application, are refused with the exact text', async () => {
  const before = desktop.browserLog().length;
  const refused = [
    [{ url: 'HTTPS://example.com/' }, 'HTTPS://example.com/'],
    [{ url: 'ftp://example.com/file' }, 'ftp://example.com/file'],
    [{ url: 'file:///etc/passwd' }, 'file:///etc/passwd'],
    [{ url: 'https://example.com/', with: 'firefox' }, 'https://example.com/'],
    [{ url: 'https://example.com/', with: '' }, 'https://example.com/'],
  ];
  for (const [args, url] of refused) {
    assert.deepEqual(await call('open_external', args), { ok: false, error: `Not allowed to open url ${url}` });
  }
  const other = await call('set_title', { title: 'x' });
  assert.equal(other.ok, false);
  assert.match(other.error, /not allowed/);
  const badName = await call('listen', { event: 'url opened', target: { kind: 'Any' }, handler: 1 });
  assert.deepEqual(badName, {
    ok: false,
    error: "only alphanumeric, '-', '/', ':', '_' permitted for event names: url opened",
  });
  const notJson = await session.run('try { await hostBridge.call("listen", { handler: 1n }); } catch (e) { return String(e); }');
  assert.match(notJson.value, /not JSON/);
  const huge = await call('open_external', { url: `https://example.com/${'a'.repeat(2 * 1024 * 1024)}` });
  assert.deepEqual(huge, { ok: false, error: 'bridge message too large' });
  await sleep(QUIET_MS);
  assert.equal(desktop.browserLog().length, before);
});

test('a second launch with a rirozu URL reaches the listeners once, then is in launch_urls', async () => {
  await session.run(`
    window.__heard = []; window.__dropped = [];
    // A listener that throws must not keep the emission from the others.
    await hostBridge.call('listen', { event: 'url-opened', target: { kind: 'Any' },
      handler: hostBridge.addCallback(() => { throw new Error('listener failure'); }) });
    const handler = hostBridge.addCallback((e) => __heard.push(e));
    window.__id = await hostBridge.call('listen', { event: 'url-opened', target: { kind: 'Any' }, handler });
    const dropped = await hostBridge.call('listen', { event: 'url-opened', target: { kind: 'Any' },
      handler: hostBridge.addCallback((e) => __dropped.push(e)) });
    hostBridge.dropListener('url-opened', dropped);  // page-side record gone, host-side one still there`);
  const url = 'rirozu://auth/callback?code=second&state=s1';
  await launchAgain(desktop.env, url);
  await waitFor('url-opened', async () => (await session.execute('return __heard.length')) > 0);
  await sleep(QUIET_MS);
  const { heard, dropped, id } = await session.execute('return { heard: __heard, dropped: __dropped, id: __id }');
  assert.deepEqual(heard, [{ event: 'url-opened', id, payload: [url] }]);
  assert.deepEqual(dropped, []);
  assert.deepEqual(await call('launch_urls'), { ok: true, value: [url] });
  assert.deepEqual(await call('launch_urls'), { ok: true, value: [url] }, 'reading does not empty the store');
});

test('a burst of launches: every URL arrives once, and the store holds the last list delivered', async () => {
  await session.execute('__heard.length = 0');
  const urls = [1, 2, 3, 4, 5].map((n) => `rirozu://auth/callback?code=burst${n}&state=s`);
  await Promise.all(urls.map((url) => launchAgain(desktop.env, url)));
  await waitFor('every url-opened', async () => (await session.execute('return __heard.length')) >= urls.length);
  await sleep(QUIET_MS);
  const payloads = await session.execute('return __heard.map((e) => e.payload)');
  assert.deepEqual(payloads.flat().sort(), [...urls].sort());
  assert.ok(payloads.every((p) => p.length === 1));
  assert.deepEqual(await call('launch_urls'), { ok: true, value: payloads.at(-1) });
});

test('the installed desktop entry routes rirozu URLs from gio open to the running application', async () => {
  const build = process.env.RIROZU_BUILD_DIR;
  assert.ok(build, 'RIROZU_BUILD_DIR names the build tree');
  const prefix = join(desktop.root, 'prefix');
  execFileSync('cmake', ['--install', build, '--prefix', prefix, '--component', 'desktop'], { stdio: 'ignore' });
  const desktopFile = join(prefix, 'share/applications/com.rirozu.Control.desktop');
  const entry = readFileSync(desktopFile, 'utf8');
  assert.ok(entry.split('\n').includes(`Exec=${prefix}/bin/rirozu-control %u`), entry);
  assert.match(entry, /^MimeType=x-scheme-handler\/rirozu;$/m);
  execFileSync('desktop-file-validate', [desktopFile]);
  for (const size of ['32x32', '128x128', '256x256']) {
    assert.ok(existsSync(join(prefix, `share/icons/hicolor/${size}/apps/com.rirozu.Control.png`)), size);
  }
  assert.match(readFileSync(join(prefix, 'share/applications/mimeinfo.cache'), 'utf8'), /x-scheme-handler\/rirozu=/);

  const env = { ...desktop.env, XDG_DATA_DIRS: `${join(prefix, 'share')}:/usr/share` };
  await session.execute('__heard.length = 0');
  const url = 'rirozu://auth/callback?code=a&state=b';
  execFileSync('gio', ['open', url], { env, stdio: 'ignore' });
  await waitFor('url-opened from gio open', async () => (await session.execute('return __heard.length')) > 0);
  await sleep(QUIET_MS);
  assert.deepEqual(await session.execute('return __heard.map((e) => e.payload)'), [[url]]);
});

test('link interception hands external link clicks to the browser and leaves the rest alone', async () => {
  await session.execute(`
    document.body.insertAdjacentHTML('afterbegin', \`
      <div id="links" style="position:fixed;inset:0;z-index:99999;background:#fff;padding:8px;font:16px sans-serif">
        <p><a id="blank" target="_blank" href="https://example.com/blank">blank</a></p>
        <p><a id="ctrl" href="https://example.com/ctrl">ctrl</a></p>
        <p><a id="shift" href="https://example.com/shift">shift</a></p>
        <p><a id="plain" href="https://example.com/plain">plain</a></p>
        <p><a id="alt" target="_blank" href="https://example.com/alt">alt</a></p>
        <p><a id="prevented" target="_blank" href="https://example.com/prevented">prevented</a></p>
        <p><a id="ftp" target="_blank" href="ftp://example.com/ftp">ftp</a></p>
        <p><span id="shadow-host"></span></p>
      </div>\`);
    const root = document.getElementById('shadow-host').attachShadow({ mode: 'open' });
    root.innerHTML = '<a target="_blank" href="https://example.com/shadow"><b id="inner">shadow</b></a>';
    document.getElementById('prevented').addEventListener('click', (e) => e.preventDefault());
    // Registered after the interception: whatever it left alone stays in the page.
    window.__leftAlone = [];
    window.addEventListener('click', (e) => {
      if (!e.defaultPrevented) { __leftAlone.push(e.composedPath()[0].id || e.composedPath()[0].textContent); e.preventDefault(); }
    });`);
  const pointer = new ScreenPointer(session, 'Rirozu Control');
  await pointer.calibrate();
  await session.execute('__leftAlone.length = 0');
  const before = desktop.browserLog().length;
  const clicks = [
    ['#blank', []],
    ['#ctrl', ['ctrl']],
    ['#shift', ['shift']],
    ['#plain', []],
    ['#alt', ['alt']],
    ['#prevented', []],
    ['#ftp', []],
    ['shadow', []],
  ];
  for (const [selector, keys] of clicks) {
    const rect = await session.execute(
      `const el = arguments[0] === 'shadow' ? document.getElementById('shadow-host').shadowRoot.getElementById('inner')
                                            : document.querySelector(arguments[0]);
       const r = el.getBoundingClientRect(); return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };`,
      [selector],
    );
    pointer.clickAt(rect.x, rect.y, keys);
  }
  await screenshot('link-interception');
  const expected = ['blank', 'ctrl', 'shift', 'shadow'].map((n) => `https://example.com/${n}`);
  await waitFor('the intercepted links', () => desktop.browserLog().length >= before + expected.length);
  await sleep(QUIET_MS);
  assert.deepEqual(desktop.browserLog().slice(before).sort(), expected.sort());
  assert.deepEqual((await session.execute('return __leftAlone')).sort(), ['alt', 'ftp', 'plain']);
  assert.equal(await session.url(), ASSET_PAGE, 'the page stays where it is');
});

test('a foreign page, and the asset page inside its frame, cannot reach the bridge', async () => {
  const before = desktop.browserLog().length;
  const stored = await call('launch_urls');
  await session.navigate(`${foreignOrigin}/foreign.html`);
  // A forged request, as the page's own hostBridge would send it; nothing may answer it.
  const forge = `
    window.__answers = [];
    document.addEventListener('rirozu-bridge-response', (e) => __answers.push(e.detail));
    document.dispatchEvent(new CustomEvent('rirozu-bridge-request',
      { detail: JSON.stringify({ id: 1, cmd: 'open_external', args: { url: 'https://example.com/forged' } }) }));
    return [typeof window.hostBridge,
            typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.rirozuBridge)];`;
  assert.deepEqual(await session.execute(forge), ['undefined', 'undefined']);

  const frame = await session.find('#own');
  await waitFor('the framed asset page', async () => {
    await session.switchToFrame(frame);
    const href = await session.execute('return location.href');
    await session.switchToTop();
    return href === ASSET_PAGE;
  });
  await session.switchToFrame(frame);
  assert.deepEqual(await session.execute(forge), ['undefined', 'undefined']);
  await sleep(QUIET_MS);
  assert.deepEqual(await session.execute('return __answers'), []);
  await session.switchToTop();
  assert.deepEqual(await session.execute('return __answers'), []);
  assert.equal(desktop.browserLog().length, before, 'nothing was opened');

  // Back on the asset origin the bridge works again, and the store outlived the page.
  await session.navigate(ASSET_PAGE);
  assert.deepEqual(await call('launch_urls'), stored);
});
