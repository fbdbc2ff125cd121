// Outside input never gets in: nothing from another origin loads next to the bridge, so no page but the
// app's own can call a command or a service, and the window never leaves the app's page. Tried from the
// app's page itself, through the inspector: navigations of every kind and frames of every kind, each aimed
// at a local server that records what reaches it and whose page would call the bridge. Then the same with a
// development build whose page comes from a local http server: a second local origin (another host name or
// another port of the same machine) cannot get in either.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { once } from 'node:events';
import { join } from 'node:path';
import { existsSync } from 'node:fs';
import { startXvfb, launchApp, sleep, waitFor, BUILD } from './harness.mjs';

// The fixed address the development test build loads its page from (tests/e2e/tools/CMakeLists.txt).
const DEV_PORT = 19391;
const DEV_EXE = join(BUILD, 'tools', 'hoonk-dev-origin');

// A page that, if it ever ran, would call a command with a name that shows on the app's stdout.
const intruder = (marker) =>
  `<!doctype html><script>window.webkit.messageHandlers.invoke.postMessage({cmd:'play_sound',args:{name:'${marker}'}});` +
  `window.webkit.messageHandlers.invoke.postMessage({cmd:'plugin:dialog|message',args:{message:'${marker}'}});</script>`;

// Records every request by host and path; serves `page` for anything.
async function startServer(port = 0, page = intruder('FROM-ANOTHER-ORIGIN')) {
  const requests = [];
  const server = createServer((req, res) => {
    requests.push(`${req.headers.host}${req.url}`);
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end(page);
  });
  server.listen(port, '127.0.0.1');
  await Promise.race([once(server, 'listening'), once(server, 'error').then(([e]) => Promise.reject(e))]);
  return { port: server.address().port, requests, close: () => server.close() };
}

// Ways a page can try to get somewhere else, as page expressions of the target address.
const str = JSON.stringify;
const attempts = [
  ['location.href', (u) => `(location.href = ${str(u)}, 0)`],
  ['location.replace', (u) => `(location.replace(${str(u)}), 0)`],
  [
    'form post',
    (u) => `(() => { const f = document.createElement('form'); f.method = 'post'; f.action = ${str(u)};
      document.body.append(f); f.submit(); f.remove(); return 0; })()`,
  ],
  [
    'meta refresh',
    (u) => `(() => { const m = document.createElement('meta'); m.httpEquiv = 'refresh'; m.content = '0;url=' + ${str(u)};
      document.head.append(m); setTimeout(() => m.remove(), 1500); return 0; })()`,
  ],
  [
    'link to _top',
    (u) => `(() => { const a = document.createElement('a'); a.href = ${str(u)}; a.target = '_top';
      document.body.append(a); a.click(); a.remove(); return 0; })()`,
  ],
  ['window.open', (u) => `String(window.open(${str(u)}))`],
  [
    'iframe',
    (u) => `(() => { const f = document.createElement('iframe'); f.src = ${str(u)}; f.id = 'probe';
      document.body.append(f); return 0; })()`,
  ],
  [
    'nested iframe via srcdoc',
    (u) => `(() => { const f = document.createElement('iframe'); f.id = 'probe';
      f.srcdoc = '<iframe src="' + ${str(u)} + '"></iframe>'; document.body.append(f); return 0; })()`,
  ],
];
// Frames whose content is not fetched from a server: they would run right away if they loaded.
const inlineFrames = [
  ['data: iframe', `'data:text/html,' + encodeURIComponent(${str(intruder('FROM-DATA'))})`, 'FROM-DATA'],
  [
    'blob: iframe',
    `URL.createObjectURL(new Blob([${str(intruder('FROM-BLOB'))}], { type: 'text/html' }))`,
    'FROM-BLOB',
  ],
];

async function expectNothingGotIn(app, page, server, pageUrl, what) {
  await sleep(800);
  assert.equal(app.exited, null, `${what}: the app lives`);
  assert.equal(await page.evaluate('location.href'), pageUrl, `${what}: the window is still on its page`);
  assert.ok(Number.isInteger((await page.invoke('get_idle_time')).value), `${what}: the page still answers`);
  assert.deepEqual(server.requests, [], `${what}: nothing was fetched from the other origin`);
  const intruded = app.out().filter((l) => /FROM-/.test(l));
  assert.deepEqual(intruded, [], `${what}: no command came from another origin`);
  await page.evaluate(`(document.querySelectorAll('iframe').forEach((f) => f.remove()), 0)`);
}

async function tryEverything(app, page, server, pageUrl, targets) {
  for (const target of targets) {
    for (const [what, expression] of attempts) {
      const mark = app.mark();
      await page.evaluate(expression(target));
      await expectNothingGotIn(app, page, server, pageUrl, `${what} to ${target}`);
      // The frame that would hold the other origin's frame is refused itself.
      const refused = what.includes('srcdoc') ? 'about:srcdoc' : target;
      assert.ok(
        what === 'window.open' ||
          app.lines.slice(mark).some((l) => l.stream === 'err' && l.text.startsWith(`Refused to navigate to ${refused}`)),
        `${what} to ${target}: refused by the window's navigation policy`,
      );
    }
  }
  for (const [what, urlExpression] of inlineFrames) {
    await page.evaluate(
      `(() => { const f = document.createElement('iframe'); f.src = ${urlExpression}; document.body.append(f); return 0; })()`,
    );
    await expectNothingGotIn(app, page, server, pageUrl, what);
  }
  // A sandboxed frame has an origin of its own even with inline content.
  await page.evaluate(
    `(() => { const f = document.createElement('iframe'); f.sandbox = 'allow-scripts'; f.srcdoc = ${str(intruder('FROM-SANDBOX'))};
      document.body.append(f); return 0; })()`,
  );
  await expectNothingGotIn(app, page, server, pageUrl, 'sandboxed srcdoc iframe');
}

let xvfb;
before(async () => {
  xvfb = await startXvfb();
});
after(async () => {
  await xvfb?.stop();
});

test('the app page cannot navigate or frame its way to another origin', { timeout: 120000 }, async () => {
  const server = await startServer();
  const app = await launchApp(xvfb, { audio: 'dummy' });
  try {
    await app.waitViewable(true, 15000);
    const page = await app.connectInspector();
    const pageUrl = 'hoonk://localhost/index.html';
    assert.equal(await page.evaluate('location.href'), pageUrl);
    await tryEverything(app, page, server, pageUrl, [`http://127.0.0.1:${server.port}/`]);
  } finally {
    await app.stop();
    server.close();
  }
});

test('a development build answers its own page server only', { timeout: 120000 }, async (t) => {
  if (!existsSync(DEV_EXE)) return t.skip(`${DEV_EXE} was not built`);
  let devServer;
  try {
    devServer = await startServer(
      DEV_PORT,
      '<!doctype html><title>dev page</title><p>development page</p>',
    );
  } catch (error) {
    return t.skip(`port ${DEV_PORT} is taken (${error.code})`);
  }
  const other = await startServer();
  const app = await launchApp(xvfb, { audio: 'dummy', exe: DEV_EXE });
  try {
    const page = await app.connectInspector(15000);
    const pageUrl = `http://127.0.0.1:${DEV_PORT}/index.html`;
    await waitFor(async () => (await page.evaluate('document.readyState === "complete" && location.href')) === pageUrl, {
      what: 'the development page',
    });
    // The page of the development server is the app's page: its calls are answered.
    assert.ok(Number.isInteger((await page.invoke('get_idle_time')).value));
    assert.deepEqual(devServer.requests, [`127.0.0.1:${DEV_PORT}/index.html`]);
    // Another port of the same host, and the same port under another host name, are other origins.
    await tryEverything(app, page, other, pageUrl, [`http://127.0.0.1:${other.port}/`, `http://localhost:${DEV_PORT}/`]);
    assert.deepEqual(devServer.requests, [`127.0.0.1:${DEV_PORT}/index.html`], 'the dev server saw only the page itself');
  } finally {
    await app.stop();
    other.close();
    devServer.close();
  }
});
