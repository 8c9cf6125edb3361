// The built page served over http from a local server, with the manifest, the service worker and
// the icons make web writes beside it: Chromium finds it installable, and once opened it opens
// again with the network gone. Opened as a file it asks for none of them (page.test.js). Saving
// in place, where a picker cannot be driven, is given files of the origin-private file system.
'use strict';

const {describe, test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const h = require('./harness');
const {fs, path} = h;

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png'};
let server, origin;
const served = [];

before(async () => {
  const dir = path.dirname(h.pageFile());
  server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname.slice(1));
    served.push(name);
    const file = path.join(dir, path.basename(name));
    if (!name || name.includes('/') || !fs.existsSync(file)) { response.writeHead(404).end(); return; }
    response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
});
after(async () => {
  await new Promise((resolve) => server.close(resolve));
});

describe('served over http', () => {
  test('the page is installable, and with the network gone it opens again and edits', async () => {
    const context = await h.launchProfile({viewport: {width: 1024, height: 768}});
    const requests = [];
    context.on('request', (r) => requests.push(r.url()));
    const page = context.pages()[0] || await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const url = `${origin}/${path.basename(h.pageFile())}`;
    await page.goto(url);
    await page.waitForSelector('body[data-ready=true]');
    await page.waitForSelector('body[data-offline=ready]');

    const client = await context.newCDPSession(page);
    const manifest = await client.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, [], 'the manifest reads cleanly');
    const {installabilityErrors} = await client.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'Chromium finds the page installable');
    for (const name of ['dunmarrow.webmanifest', 'dunmarrow-sw.js', 'dunmarrow-icon-192.png', 'dunmarrow-icon-512.png']) {
      assert.ok(served.includes(name), `${name} was asked for`);
    }

    // Offline: the page comes from the service worker's cache, and works.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await context.setOffline(true);
    const before = served.length;
    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    assert.equal(served.length, before, 'nothing reached the server');
    await page.click('#sample-set');
    await page.click('#maze-42');
    await page.click('#tile-0');
    await h.pointerPath(page, [[2, 2], [6, 2]]);
    const lvl = await h.levelBytes(page);
    for (let c = 2; c <= 6; ++c) assert.equal(lvl[h.cellOffset(c, 2)], 0);
    assert.deepEqual(requests.filter((u) => !u.startsWith(origin) && !/^(data|blob):/.test(u)), [],
      'no request beyond the server the page came from');
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('saving in place', () => {
  // The browser's picker stands for the user choosing files: it gives handles of the files the
  // test put into the origin-private file system, named in window.testPick.
  function pickerFromPrivateFiles() {
    window.showOpenFilePicker = async () => {
      const dir = await navigator.storage.getDirectory();
      return Promise.all(window.testPick.map((name) => dir.getFileHandle(name)));
    };
  }
  const put = (page, name, bytes) => page.evaluate(async ([n, b64]) => {
    const handle = await (await navigator.storage.getDirectory()).getFileHandle(n, {create: true});
    const w = await handle.createWritable();
    await w.write(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
    await w.close();
  }, [name, bytes.toString('base64')]);
  const read = async (page, name) => Buffer.from(await page.evaluate(async (n) => {
    const file = await (await (await navigator.storage.getDirectory()).getFileHandle(n)).getFile();
    return Array.from(new Uint8Array(await file.arrayBuffer()));
  }, name));
  const pick = async (page, names, input) => {
    await page.evaluate((n) => { window.testPick = n; }, names);
    await page.click(`label:has(${input})`);
  };

  test('chips, a level and an .atr opened from files are written back with the downloads\' bytes (Ctrl+S)', async () => {
    const context = await h.launchProfile({viewport: {width: 1440, height: 900}, acceptDownloads: true});
    await context.addInitScript(pickerFromPrivateFiles);
    const page = context.pages()[0] || await context.newPage();
    await page.goto(`${origin}/${path.basename(h.pageFile())}`);
    await page.waitForSelector('body[data-ready=true]');
    assert.equal(await page.isVisible('#save-in-place'), true, 'offered where the browser can');
    for (const name of ['10A.bin', '10B.bin', 'maze002.lvl']) await put(page, name, fs.readFileSync(h.sample(name)));
    await put(page, 'heroes.atr', Buffer.alloc(24, 255));

    await pick(page, ['10B.bin', '10A.bin'], '#set-files');
    await page.waitForSelector('#maze-42');
    await page.click('#maze-42');
    await page.click('#tile-0');
    await h.pointerPath(page, [[6, 2], [25, 2], [25, 3]]);  // clears more than it adds: it fits
    await page.click('#store');
    assert.equal(await page.textContent('#message'), '');
    const stored = await h.downloadAll(page, '#store-downloads');
    await page.evaluate(() => { document.getElementById('notice').textContent = ''; });
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.getElementById('notice').textContent || document.getElementById('message').textContent);
    assert.equal(await page.textContent('#message'), '');
    assert.equal(await page.textContent('#notice'), 'Saved in place: 10A.bin, 10B.bin');
    assert.ok((await read(page, '10A.bin')).equals(stored['new-10A.bin']), '10A written back');
    assert.ok((await read(page, '10B.bin')).equals(stored['new-10B.bin']), '10B written back');

    await pick(page, ['maze002.lvl'], '#level-file');
    await page.waitForFunction(() => document.getElementById('notice').textContent === 'maze002.lvl opened');
    await h.pointerPath(page, [[3, 5], [3, 9]]);
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.getElementById('notice').textContent === 'Saved in place: maze002.lvl');
    const level = await h.levelBytes(page);
    assert.ok((await read(page, 'maze002.lvl')).equals(level), 'the level written back');
    assert.ok(!level.equals(fs.readFileSync(h.sample('maze002.lvl'))));

    await pick(page, ['heroes.atr'], '#atr-file');
    await page.waitForSelector('#atr-in-place:not([hidden])');
    await page.selectOption('#hero-0', '3');
    await page.click('#atr-in-place');
    await page.waitForFunction(() => document.getElementById('notice').textContent === 'Saved in place: heroes.atr');
    const atr = await h.downloaded(page, () => page.click('#atr-save'));
    assert.ok((await read(page, 'heroes.atr')).equals(atr.bytes), 'the .atr written back');
    assert.equal((await read(page, 'heroes.atr'))[0], 3);
    await context.close();
  });
});
