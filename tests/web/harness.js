// The built page in headless Chromium, driven with real pointer and key events, and the native
// programs to compare its downloads with. Paths come from scripts/web-test.sh:
//   DUNMARROW_PAGE     the built page (build-web/dunmarrow-<version>.html)
//   DUNMARROW_BIN      the native programs (build/bin)
//   DUNMARROW_SAMPLES  the native sample set (build/samples)
//   CHROMIUM           the browser; otherwise `chromium` on the PATH
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync, spawnSync} = require('node:child_process');
const {pathToFileURL} = require('node:url');
const {chromium} = require('playwright-core');

function need(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; run the tests through scripts/web-test.sh`);
  return value;
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no chromium on the PATH; set CHROMIUM');
}

const pageFile = () => need('DUNMARROW_PAGE');
const pageUrl = () => pathToFileURL(pageFile()).href;
const sample = (name) => path.join(need('DUNMARROW_SAMPLES'), name);
const program = (name) => path.join(need('DUNMARROW_BIN'), name);

function scratch() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'dunmarrow-web-'));
}

// The browser's own background traffic is switched off: the machine's network may be closed,
// and the tests count only the page's requests. The sandbox cannot start as root, so it is
// turned off only then.
function browserArgs() {
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}
async function launch() {
  return chromium.launch({executablePath: chromiumPath(), args: browserArgs()});
}
// A browser with a profile of its own in a fresh folder, as a user's is: what is installed and
// kept offline needs one (a context of launch() is a private window).
async function launchProfile(options = {}) {
  return chromium.launchPersistentContext(scratch(), {executablePath: chromiumPath(), args: browserArgs(), ...options});
}

// A fresh page on the built file, in a context of its own (`options` as newContext takes them:
// a viewport, touch). Every request is recorded; none but the page's own file, data and blob
// URLs is let through.
async function openPage(browser, options = {}) {
  const context = await browser.newContext({viewport: {width: 1500, height: 1800}, acceptDownloads: true, ...options});
  const requests = [];
  context.on('request', (r) => requests.push(r.url()));
  const own = pageUrl();
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url === own || url.startsWith('data:') || url.startsWith('blob:')) return route.continue();
    return route.abort();
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(own);
  await page.waitForSelector('body[data-ready=true]');
  const foreign = () => requests.filter((u) => u !== own && !u.startsWith('data:') && !u.startsWith('blob:'));
  return {context, page, requests, foreign, errors};
}

// The bytes of the download that `action` starts.
async function downloaded(page, action) {
  const [download] = await Promise.all([page.waitForEvent('download'), action()]);
  return {name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path())};
}

// The downloads a list of links offers, by file name.
async function downloadAll(page, listSelector) {
  const out = {};
  const links = await page.$$(`${listSelector} a`);
  for (const link of links) {
    const d = await downloaded(page, () => link.click());
    out[d.name] = d.bytes;
  }
  return out;
}

// Gives files to a file input, as a user picking them does, and waits until the page has read
// them and acted.
async function giveFiles(page, selector, files) {
  await page.setInputFiles(selector, files);
  await page.waitForFunction(() => document.body.dataset.busy === '0');
}

// Pointer positions: the centre of grid cell (column, row), row 0 under the wall bar.
async function cellPoint(page, column, row) {
  await page.locator('#grid').scrollIntoViewIfNeeded();
  const box = await page.locator('#grid').boundingBox();
  const cell = box.width / 32;
  return {x: box.x + (column + 0.5) * cell, y: box.y + (row + 1.5) * cell};
}

async function pointerDrag(page, from, to, {button = 'left', steps = 8} = {}) {
  const a = await cellPoint(page, from[0], from[1]);
  const b = await cellPoint(page, to[0], to[1]);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down({button});
  await page.mouse.move(b.x, b.y, {steps});
  await page.mouse.up({button});
}

async function pointerPath(page, cells) {
  const first = await cellPoint(page, cells[0][0], cells[0][1]);
  await page.mouse.move(first.x, first.y);
  await page.mouse.down();
  for (const [c, r] of cells.slice(1)) {
    const p = await cellPoint(page, c, r);
    await page.mouse.move(p.x, p.y, {steps: 3});
  }
  await page.mouse.up();
}

async function clickCell(page, column, row, options = {}) {
  const p = await cellPoint(page, column, row);
  await page.mouse.click(p.x, p.y, options);
}

// The level as the page holds it: the .lvl it downloads.
async function levelBytes(page) {
  return (await downloaded(page, () => page.click('#download-level'))).bytes;
}

// The cell byte of (column, row) in a level file: after the 11 header bytes, row by row.
const cellOffset = (column, row) => 11 + row * 32 + column;

function run(name, args, input) {
  const result = spawnSync(program(name), args, {input, encoding: 'latin1'});
  if (result.status !== 0) {
    throw new Error(`${name} ${args.join(' ')} exited ${result.status}: ${result.stdout}${result.stderr}`);
  }
  return result.stdout;
}

// A native program's run that may fail: its exit status and what it wrote.
function runRaw(name, args) {
  return spawnSync(program(name), args, {encoding: 'latin1'});
}

module.exports = {
  execFileSync, fs, path, launch, launchProfile, openPage, downloaded, giveFiles, downloadAll, cellPoint, pointerDrag,
  pointerPath, clickCell, levelBytes, cellOffset, run, runRaw, sample, scratch, pageFile, pageUrl,
};

// Fingers on the page through the browser's own touch input (CDP), as a touch screen gives
// them: each call says where every finger now is; an empty list lifts them all.
async function touchscreen(page) {
  const client = await page.context().newCDPSession(page);
  let down = 0;
  const send = (type, points) => client.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, id) => ({x: p.x, y: p.y, id, radiusX: 1, radiusY: 1, force: 1})),
  });
  return {
    async to(points) {
      if (!points.length) { await send('touchEnd', []); down = 0; return; }
      await send(points.length > down ? 'touchStart' : 'touchMove', points);
      down = points.length;
    },
    // One finger along cells of the grid, lifted at the end.
    async path(cells, steps = 3) {
      let last = null;
      for (const [c, r] of cells) {
        const p = await cellPoint(page, c, r);
        if (!last) await this.to([p]);
        else for (let k = 1; k <= steps; ++k) await this.to([{x: last.x + (p.x - last.x) * k / steps, y: last.y + (p.y - last.y) * k / steps}]);
        last = p;
      }
      await this.to([]);
    },
  };
}

module.exports.touchscreen = touchscreen;
