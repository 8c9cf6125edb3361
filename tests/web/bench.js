// The browser page's figures, printed: its size, the time from opening it to the first painted
// grid, one stroke's pointer move with its repaint, a budget update, the 117 thumbnails, and the
// core's decoding and packing in Chromium against the native build. No figure is a pass or fail.
// The shipped page gives the first three; the rest are steps inside the page, which bench.js
// reaches through the benchmark's variant of it (web/bench/page_hooks.js).
//   node bench.js PAGE BENCH_PAGE NATIVE_WORKLOAD
'use strict';

const fs = require('node:fs');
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
async function stroke(page) {
  const box = await page.locator('#grid').boundingBox();
  await page.mouse.move(box.x + 24, box.y + 40);
  await page.mouse.down();
  const moves = await page.evaluate(() => {
    const grid = document.getElementById('grid');
    const rect = grid.getBoundingClientRect();
    const times = [];
    for (let i = 0; i < 400; ++i) {
      const column = 1 + (i % 29), row = 1 + Math.floor(i / 29) % 28;
      const event = new PointerEvent('pointermove', {
        bubbles: true, pointerId: 1, isPrimary: true, buttons: 1,
        clientX: rect.left + (column + 0.5) * 16, clientY: rect.top + (row + 1.5) * 16,
      });
      const t = performance.now();
      grid.dispatchEvent(event);
      times.push(performance.now() - t);
    }
    return times;
  });
  await page.mouse.up();
  return moves;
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

  const moves = await stroke(await openMaze42(browser, pageFile));
  console.log(`stroke pointer move:  ${ms(median(moves))} median, ${ms(Math.max(...moves))} worst of ${moves.length} (with repaint)`);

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

  const wasm = await page.evaluate(() => window.dunmarrowBench.workloadFigures(300));
  const [decode, pack] = execFileSync(nativeWorkload, ['300'], {encoding: 'utf8'}).trim().split(' ').map(Number);
  console.log(`decode all 117 mazes: ${ms(wasm.decodeAllMs)} wasm in Chromium, ${ms(decode)} native: ${(wasm.decodeAllMs / decode).toFixed(2)}x`);
  console.log(`pack one maze:        ${ms(wasm.packOneMs)} wasm in Chromium, ${ms(pack)} native: ${(wasm.packOneMs / pack).toFixed(2)}x`);
  await browser.close();
})();
