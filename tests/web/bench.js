// The browser page's figures, printed: its size, the time from opening it to the first painted
// grid, one stroke's pointer and touch moves with their repaint, the frames while the session is
// written, a budget update, the 117 thumbnails, restoring a session of 117 edited mazes, and the
// core's decoding and packing in Chromium against the native build. No figure is a pass or fail.
// The shipped page gives the first three; the rest are steps inside the page, which bench.js
// reaches through the benchmark's variant of it (web/bench/page_hooks.js).
//   node bench.js PAGE BENCH_PAGE NATIVE_WORKLOAD
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {execFileSync} = require('node:child_process');
const {pathToFileURL} = require('node:url');
const {launch} = require('./harness');

const [pageFile, benchPageFile, nativeWorkload] = process.argv.slice(2);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(3)} ms`;

// Maze 42 of the sample set open at zoom 1, as a user opens it.
async function openMaze42(browser, file) {
  const page = await browser.newPage({viewport: {width: 1500, height: 1800}});
  await page.goto(pathToFileURL(file).href);
  await page.waitForSelector('body[data-ready=true]');
  await page.click('#sample-set');
  await page.click('#maze-42');
  await page.selectOption('#zoom', '1');
  return page;
}

// Pointer moves of one stroke: the page's own handler with its repaint, each move to a new cell.
// With `touch`, the finger is put down through the browser's touch input and the moves are of
// its pointer.
async function stroke(page, touch = false) {
  const box = await page.locator('#grid').boundingBox();
  let client = null;
  if (touch) {
    await page.evaluate(() => document.getElementById('grid').addEventListener('pointerdown', (e) => {
      document.body.dataset.benchPointer = String(e.pointerId);
    }, {once: true}));
    client = await page.context().newCDPSession(page);
    await client.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x: box.x + 24, y: box.y + 40}]});
  } else {
    await page.mouse.move(box.x + 24, box.y + 40);
    await page.mouse.down();
  }
  const moves = await page.evaluate((kind) => {
    const pointerId = Number(document.body.dataset.benchPointer || 1);
    const grid = document.getElementById('grid');
    const rect = grid.getBoundingClientRect();
    const times = [];
    for (let i = 0; i < 400; ++i) {
      const column = 1 + (i % 29), row = 1 + Math.floor(i / 29) % 28;
      const event = new PointerEvent('pointermove', {
        bubbles: true, pointerId, pointerType: kind, isPrimary: true, buttons: 1,
        clientX: rect.left + (column + 0.5) * 16, clientY: rect.top + (row + 1.5) * 16,
      });
      const t = performance.now();
      grid.dispatchEvent(event);
      times.push(performance.now() - t);
    }
    return times;
  }, touch ? 'touch' : 'mouse');
  if (touch) await client.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  else await page.mouse.up();
  return moves;
}

// The frames while strokes are drawn with pauses in which the session is written: the gaps
// between animation frames, and the longest.
async function framesWhileSaving(page) {
  await page.evaluate(() => {
    window.benchFrames = [];
    let last = performance.now();
    const tick = (t) => { window.benchFrames.push(t - last); last = t; if (window.benchFrames.length < 100000) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  const box = await page.locator('#grid').boundingBox();
  const writes = () => page.evaluate(() => Number(document.body.dataset.sessionWrites || 0));
  const before = await writes();
  for (let k = 0; k < 6; ++k) {
    await page.mouse.move(box.x + 20, box.y + 40 + k * 48);
    await page.mouse.down();
    await page.mouse.move(box.x + 480, box.y + 40 + k * 48, {steps: 30});
    await page.mouse.up();
    await page.waitForTimeout(450);  // the session is written once the input settles
  }
  const frames = await page.evaluate(() => window.benchFrames.splice(0));
  return {frames, writes: (await writes()) - before};
}

// Every maze of the sample set edited (ten steps each), the session written, the page reloaded,
// and the session restored: the time from the click on Restore to every maze back.
async function restore117(page) {
  await page.evaluate(() => {
    const {page: p, remember} = window.dunmarrowBench;
    for (let n = 1; n <= 117; ++n) {
      if (!p.openMaze(n).ok) continue;
      p.setBrushTile(n % 64);
      for (let k = 0; k < 10; ++k) p.placeBrush(2 + k, 2 + (n % 20));
      remember(n);
    }
  });
  const write = await page.evaluate(() => new Promise((resolve) => {
    const before = Number(document.body.dataset.sessionWrites || 0);
    const t = performance.now();
    const check = () => (Number(document.body.dataset.sessionWrites || 0) > before
      ? resolve(performance.now() - t - 300) : setTimeout(check, 1));
    check();
  }));
  await page.reload();
  await page.waitForSelector('body[data-session=checked]');
  const restored = await page.evaluate(() => new Promise((resolve) => {
    const t = performance.now();
    document.getElementById('restore-yes').click();
    const check = () => (document.body.dataset.restored ? resolve({ms: performance.now() - t, mazes: Number(document.body.dataset.restored)})
      : setTimeout(check, 0));
    check();
  }));
  return {write, restored};
}

// A set kept as a zip archive of about 1 MiB, 30 members: the sample chips named as their roles
// and 26 others (noise, stored; zip deflates the chips), made by Info-ZIP's zip. The page's steps:
// the members listed, the deflated ones inflated by the browser, the roles found by the core.
async function openArchive30(page) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'dunmarrow-bench-'));
  const sample = path.join(path.dirname(nativeWorkload), '..', 'samples');
  fs.copyFileSync(path.join(sample, '10A.bin'), path.join(dir, 'dun-10a.bin'));
  fs.copyFileSync(path.join(sample, '10B.bin'), path.join(dir, 'dun-10b.bin'));
  fs.copyFileSync(path.join(sample, '6A.bin'), path.join(dir, 'dun-6a.bin'));
  fs.copyFileSync(path.join(sample, '6B.bin'), path.join(dir, 'dun-6b.bin'));
  const names = ['dun-10a.bin', 'dun-10b.bin', 'dun-6a.bin', 'dun-6b.bin'];
  for (let i = 0; i < 26; ++i) {
    fs.writeFileSync(path.join(dir, `snd${i}.bin`), crypto.randomBytes(i % 6 ? 32768 : 16384));
    names.push(`snd${i}.bin`);
  }
  execFileSync('zip', ['-q', '-9', 'set.zip', ...names], {cwd: dir});
  const archive = fs.readFileSync(path.join(dir, 'set.zip'));
  fs.rmSync(dir, {recursive: true});
  const figures = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const b = window.dunmarrowBench;
    const times = [];
    let deflated = 0;
    for (let i = 0; i < 9; ++i) {
      const t = performance.now();
      const listed = b.archiveDeflated('set.zip', bytes);
      const inflated = [];
      for (const m of listed.deflated) inflated.push(await b.inflateRaw(bytes.subarray(m.at, m.at + m.length), m.size));
      const checked = b.page.checkArchive('set.zip', bytes, inflated, []);
      times.push(performance.now() - t);
      if (!checked.ok) throw new Error(checked.message);
      deflated = listed.deflated.length;
    }
    return {times, deflated};
  }, archive.toString('base64'));
  return {...figures, size: archive.length};
}

(async () => {
  const bytes = fs.readFileSync(pageFile);
  const gzip = zlib.gzipSync(bytes, {level: 9}).length;
  console.log(`file size:            ${(bytes.length / 1024).toFixed(1)} KiB, ${(gzip / 1024).toFixed(1)} KiB with gzip -9`);

  const browser = await launch();
  const url = pathToFileURL(pageFile).href;

  // From the navigation's start to the first frame after the grid was painted, on fresh pages.
  const starts = [];
  for (let i = 0; i < 7; ++i) {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => performance.getEntriesByName('dunmarrow-first-grid').length);
    starts.push(await page.evaluate(() => performance.getEntriesByName('dunmarrow-first-grid')[0].startTime));
    await page.close();
  }
  console.log(`first painted grid:   ${ms(median(starts))} median of ${starts.length} (from navigation start)`);

  const shipped = await openMaze42(browser, pageFile);
  const moves = await stroke(shipped);
  console.log(`stroke pointer move:  ${ms(median(moves))} median, ${ms(Math.max(...moves))} worst of ${moves.length} (with repaint)`);
  await shipped.click('#tile-53');  // a tile the first stroke did not lay, so each move paints
  const touches = await stroke(shipped, true);
  console.log(`stroke touch move:    ${ms(median(touches))} median, ${ms(Math.max(...touches))} worst of ${touches.length} (with repaint)`);
  const {frames, writes} = await framesWhileSaving(shipped);
  const over = frames.filter((f) => f > 16.7 * 1.5).length;
  console.log(`frames while saving:  ${over} of ${frames.length} over 25 ms, longest ${ms(Math.max(...frames))}, ` +
              `median ${ms(median(frames))} (6 strokes, the session written ${writes} times between them)`);

  // The same maze after the same stroke, in the variant that lets the steps below be called.
  const page = await openMaze42(browser, benchPageFile);
  await page.waitForFunction(() => window.dunmarrowBench);
  await stroke(page);

  const budget = await page.evaluate(() => {
    const p = window.dunmarrowBench.page;
    const times = [];
    for (let i = 0; i < 100; ++i) {
      const t = performance.now();
      p.budget();
      times.push(performance.now() - t);
    }
    return times;
  });
  console.log(`budget update:        ${ms(median(budget))} median, ${ms(Math.max(...budget))} worst`);

  const thumbs = await page.evaluate(() => {
    const times = [];
    for (let i = 0; i < 9; ++i) {
      const t = performance.now();
      window.dunmarrowBench.showMazes();
      times.push(performance.now() - t);
    }
    return times;
  });
  console.log(`117 thumbnails:       ${ms(median(thumbs))} median of ${thumbs.length} (drawn and put on the page)`);

  const {write, restored} = await restore117(page);
  console.log(`session of 117 mazes: written in ${ms(write)}; restored in ${ms(restored.ms)} ` +
              `(${restored.mazes} mazes of 10 steps each, from the click to every maze back)`);
  await page.waitForFunction(() => window.dunmarrowBench);

  const opening = await openArchive30(page);
  console.log(`archive of 30 members: ${ms(median(opening.times))} median to open and find the roles ` +
              `(${(opening.size / 1024).toFixed(0)} KiB, ${opening.deflated} members inflated by the browser)`);

  const wasm = await page.evaluate(() => window.dunmarrowBench.workloadFigures(300));
  const [decode, pack] = execFileSync(nativeWorkload, ['300'], {encoding: 'utf8'}).trim().split(' ').map(Number);
  console.log(`decode all 117 mazes: ${ms(wasm.decodeAllMs)} wasm in Chromium, ${ms(decode)} native: ${(wasm.decodeAllMs / decode).toFixed(2)}x`);
  console.log(`pack one maze:        ${ms(wasm.packOneMs)} wasm in Chromium, ${ms(pack)} native: ${(wasm.packOneMs / pack).toFixed(2)}x`);
  await browser.close();
})();
