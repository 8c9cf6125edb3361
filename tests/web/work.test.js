// The page as people work in it on every device: nothing lost (the discard question, the session
// kept in the browser and offered back), touch, mouse and keyboard alike, and what a screen
// reader is told. Real pointer, touch (CDP) and key events at a phone's, a tablet's and a
// desktop's size.
'use strict';

const {describe, test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const {fs, path} = h;

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

const kSizes = [
  {name: 'phone', viewport: {width: 390, height: 844}, hasTouch: true},
  {name: 'tablet', viewport: {width: 1024, height: 768}, hasTouch: true},
  {name: 'desktop', viewport: {width: 1440, height: 900}},
];
const at = (lvl, column, row) => lvl[h.cellOffset(column, row)];

function finish(session) {
  assert.deepEqual(session.errors, [], 'no script error');
  assert.deepEqual(session.foreign(), [], 'no request beyond the page itself');
  return session.context.close();
}

async function sampleMaze(number, options = {}) {
  const session = await h.openPage(browser, options);
  await session.page.click('#sample-set');
  await session.page.click(`#maze-${number}`);
  return session;
}

// Waits until the page has written its session after the last edit.
async function sessionWritten(page, after) {
  await page.waitForFunction((n) => Number(document.body.dataset.sessionWrites || 0) > n, after);
}
const writes = (page) => page.evaluate(() => Number(document.body.dataset.sessionWrites || 0));

describe('nothing lost', () => {
  // Each way to open something over an edit asks first; kept, everything is as it was.
  const openers = [
    {name: 'the sample button', open: (page) => page.click('#sample-set')},
    {name: 'a set chosen', open: (page) => page.setInputFiles('#set-files', [h.sample('10A.bin'), h.sample('10B.bin')])},
    {name: 'a level chosen', open: (page) => page.setInputFiles('#level-file', h.sample('maze002.lvl')), only: 'maze 42'},
  ];

  test('opening over edits not yet stored asks, naming them; kept, nothing changes; discarded, it opens', async () => {
    const session = await sampleMaze(43);
    const {page} = session;
    await page.click('#tile-53');
    await h.pointerPath(page, [[2, 2], [9, 2]]);
    await page.click('#maze-42');
    await h.pointerPath(page, [[2, 3], [9, 3]]);
    const edited = await h.levelBytes(page);
    for (const o of openers) {
      await o.open(page);
      await page.waitForSelector('#discard-dialog[open]');
      assert.equal(await page.textContent('#discard-text'), `Discard the edits to ${o.only || 'mazes 42 and 43'}?`, o.name);
      await page.click('#discard-no');
      await page.waitForFunction(() => document.body.dataset.busy !== '1');
      assert.ok((await h.levelBytes(page)).equals(edited), `${o.name}: the level is as it was`);
      assert.equal(await page.textContent('#pending'), 'Edited, not yet stored: maze 42, 43', o.name);
      assert.match(await page.getAttribute('#maze-43', 'aria-label'), /^Maze 43, edited$/);
    }
    await page.click('#sample-set');
    await page.click('#discard-yes');
    await page.waitForFunction(() => document.getElementById('pending').textContent === 'No maze edited.');
    assert.equal(await page.getAttribute('#maze-43', 'aria-label'), 'Maze 43');
    await finish(session);
  });

  test('a reload offers the session back with its history; let go, it is not offered again; ' +
       'a second tab keeps its own', async () => {
    const session = await sampleMaze(42);
    const {page} = session;
    await page.click('#tile-0');
    await h.pointerPath(page, [[2, 2], [9, 2]]);
    const oneStroke = await h.levelBytes(page);
    await page.click('#tile-53');
    await h.pointerPath(page, [[2, 4], [9, 4]]);
    const two = await h.levelBytes(page);
    assert.ok(!two.equals(oneStroke));
    await page.click('#maze-43');
    let n = await writes(page);
    await h.pointerPath(page, [[3, 3], [3, 9]]);
    const maze43 = await h.levelBytes(page);
    await page.click('#maze-42');
    await sessionWritten(page, n);

    // A second tab, while the first lives, is offered nothing and keeps a session of its own.
    const other = await session.context.newPage();
    await other.goto(h.pageUrl());
    await other.waitForSelector('body[data-session=checked]');
    assert.equal(await other.isHidden('#restore'), true, 'a live tab\'s session is not offered');
    await other.click('#sample-set');
    await other.click('#maze-50');
    n = await writes(other);
    await h.pointerPath(other, [[1, 1], [4, 1]]);
    await sessionWritten(other, n);

    await page.reload();
    await page.waitForSelector('body[data-session=checked]');
    assert.match(await page.textContent('#restore-text'), /^Restore the session of \d\d:\d\d: mazes 42 and 43 edited\?$/);
    await page.click('#restore-yes');
    await page.waitForFunction(() => document.body.dataset.restored === '2');
    assert.equal(await page.textContent('#editor-maze'), 'maze 42', 'the maze open then is open again');
    assert.ok((await h.levelBytes(page)).equals(two));
    await page.click('#undo');
    assert.ok((await h.levelBytes(page)).equals(oneStroke), 'its history came back too');
    await page.click('#maze-43');
    assert.ok((await h.levelBytes(page)).equals(maze43));
    assert.equal(await page.textContent('#pending'), 'Edited, not yet stored: maze 42, 43');

    // The other tab's session is its own: its maze 50, never this one's.
    await other.reload();
    await other.waitForSelector('body[data-session=checked]');
    assert.match(await other.textContent('#restore-text'), /: maze 50 edited\?$/);
    await other.click('#restore-no');
    await other.waitForFunction(() => document.getElementById('notice').textContent === 'The last session was let go.');
    await other.reload();
    await other.waitForSelector('body[data-session=checked]');
    assert.equal(await other.isHidden('#restore'), true, 'let go, it is not offered again');
    await finish(session);
  });

  test('a browser that refuses storage is told once and editing goes on', async () => {
    const session = await h.openPage(browser);
    const {page} = session;
    await page.addInitScript(() => {
      Object.defineProperty(window, 'indexedDB', {get() { throw new DOMException('refused', 'SecurityError'); }});
    });
    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    await page.click('#sample-set');
    await page.click('#maze-42');
    const said = /^The browser keeps no copy of this session \(SecurityError\): the work on screen is safe/;
    await page.waitForSelector('#storage:not([hidden])');
    assert.match(await page.textContent('#storage'), said);
    await page.click('#tile-0');
    await h.pointerPath(page, [[2, 2], [9, 2]]);
    await page.waitForTimeout(600);  // past the moment the session would be written
    assert.match(await page.textContent('#storage'), said, 'said once, and it stays');
    assert.doesNotMatch(await page.textContent('#message'), /session/, 'not said again');
    const lvl = await h.levelBytes(page);
    for (let c = 2; c <= 9; ++c) assert.equal(at(lvl, c, 2), 0);
    assert.deepEqual(session.foreign(), []);
    await session.context.close();
  });
});

describe('every device', () => {
  for (const size of kSizes) {
    test(`${size.name} (${size.viewport.width}x${size.viewport.height}): no horizontal scrolling, the grid fits, ` +
         'every control named', async () => {
      const session = await sampleMaze(42, size);
      const {page} = session;
      // The maze chosen with the pointer brings the grid it opened into view.
      const top = await page.evaluate(() => document.getElementById('grid').getBoundingClientRect().top);
      assert.ok(top >= 0 && top <= size.viewport.height / 2, `the grid's top at ${top}`);
      await h.pointerPath(page, [[2, 2], [5, 2]]);
      const fits = await page.evaluate(() => ({
        document: document.documentElement.scrollWidth, window: innerWidth,
        grid: document.getElementById('grid').getBoundingClientRect(),
        box: document.getElementById('grid-box').getBoundingClientRect(),
      }));
      assert.ok(fits.document <= fits.window, `document ${fits.document} wide in ${fits.window}`);
      assert.ok(fits.grid.width <= fits.box.width + 0.5, 'the grid fits its box');
      assert.ok(fits.grid.width >= Math.min(fits.box.width, size.viewport.height) * 0.5, 'and fills much of it');
      assert.ok(fits.grid.height <= Math.max(size.viewport.height, 512), 'the whole grid in view');
      if (fits.box.width >= 512 && size.viewport.height >= 540) {
        assert.equal(fits.grid.width % 512, 0, 'a whole zoom where one fits');
      }
      const shots = process.env.DUNMARROW_SCREENS;
      if (shots) {
        fs.mkdirSync(shots, {recursive: true});
        await page.screenshot({path: path.join(shots, `${size.name}.png`)});
        await page.screenshot({path: path.join(shots, `${size.name}-full.png`), fullPage: true});
      }

      // What a screen reader is told: every control has a name; mazes are buttons with theirs.
      const client = await page.context().newCDPSession(page);
      const {nodes} = await client.send('Accessibility.getFullAXTree');
      const kControls = new Set(['button', 'checkbox', 'radio', 'combobox', 'spinbutton', 'textbox', 'link', 'slider']);
      const unnamed = nodes.filter((n) => !n.ignored && kControls.has(n.role?.value) && !(n.name?.value || '').trim());
      assert.deepEqual(unnamed.map((n) => n.role.value), [], 'no unnamed control');
      const names = nodes.filter((n) => n.role?.value === 'button').map((n) => n.name.value);
      assert.ok(names.includes('Maze 42, edited') && names.some((n) => /^Maze 117\b/.test(n)), 'mazes are buttons with names');
      await finish(session);
    });
  }

  test('a phone: a Store that refuses brings its reason into view', async () => {
    const session = await sampleMaze(42, kSizes[0]);
    const {page} = session;
    const box = await page.locator('#grid').boundingBox();
    await page.touchscreen.tap(box.x + box.width * 0.3, box.y + box.height * 0.5);  // one wall too many
    await page.tap('#store');
    const message = await page.evaluate(() => {
      const m = document.getElementById('message');
      return {text: m.textContent, top: m.getBoundingClientRect().top, bottom: m.getBoundingClientRect().bottom};
    });
    assert.match(message.text, /nothing stored/);
    assert.ok(message.top >= -1 && message.bottom <= 845, `the reason at ${message.top}`);  // within a pixel
    await finish(session);
  });

  test('360 px: nothing scrolls sideways', async () => {
    const session = await sampleMaze(42, {viewport: {width: 360, height: 740}, hasTouch: true});
    const {page} = session;
    await page.click('#help');
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth));
    await page.keyboard.press('Escape');
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth));
    await finish(session);
  });

  test('two fingers pan and zoom and change no cell; one finger uses every tool; a long press picks', async () => {
    const session = await sampleMaze(42, kSizes[0]);
    const {page} = session;
    const touch = await h.touchscreen(page);
    const original = await h.levelBytes(page);
    const width = async () => (await page.locator('#grid').boundingBox()).width;

    // One finger down paints its cell, the second puts it back: the two pinch apart and zoom.
    await page.click('#tile-0');
    const before = await width();
    const p = await h.cellPoint(page, 10, 10), q = await h.cellPoint(page, 14, 12);
    await touch.to([p]);
    await touch.to([p, q]);
    for (let k = 1; k <= 6; ++k) {
      await touch.to([{x: p.x - 8 * k, y: p.y - 4 * k}, {x: q.x + 8 * k, y: q.y + 4 * k}]);
    }
    await touch.to([]);
    assert.ok(await width() > before * 1.3, 'zoomed in');
    assert.ok((await h.levelBytes(page)).equals(original), 'no cell changed');
    // Two fingers moving together pan the grid's box.
    const c = await h.cellPoint(page, 12, 12), d = await h.cellPoint(page, 14, 14);
    const scrolled = await page.evaluate(() => document.getElementById('grid-box').scrollLeft);
    await touch.to([c]);
    await touch.to([c, d]);
    for (let k = 1; k <= 5; ++k) await touch.to([{x: c.x - 10 * k, y: c.y}, {x: d.x - 10 * k, y: d.y}]);
    await touch.to([]);
    assert.ok(await page.evaluate(() => document.getElementById('grid-box').scrollLeft) > scrolled, 'panned');
    assert.ok((await h.levelBytes(page)).equals(original), 'no cell changed');
    await page.selectOption('#zoom', 'fit');

    // Every tool by one finger.
    await touch.path([[3, 2], [8, 2]]);                                   // stroke of floor
    let lvl = await h.levelBytes(page);
    for (let col = 3; col <= 8; ++col) assert.equal(at(lvl, col, 2), 0, `stroke ${col}`);
    await page.click('#tile-53');
    await page.click('#tool-1');
    await touch.path([[20, 24], [23, 26]]);                               // rectangle
    lvl = await h.levelBytes(page);
    for (let r = 24; r <= 26; ++r) for (let col = 20; col <= 23; ++col) assert.equal(at(lvl, col, r), 53, `rectangle ${col},${r}`);
    await page.click('#tile-2');
    await page.click('#tool-2');
    const region = at(lvl, 1, 28);
    await touch.path([[1, 28]]);                                          // fill
    lvl = await h.levelBytes(page);
    assert.notEqual(region, 2);
    assert.equal(at(lvl, 1, 28), 2, 'filled');
    await page.click('#tool-3');
    await touch.path([[20, 24]]);                                         // pick
    assert.equal(await page.getAttribute('#tile-53', 'aria-checked'), 'true', 'picked');
    assert.equal(await page.getAttribute('#tool-2', 'aria-pressed'), 'true', 'back to the tool painted with last');
    await page.click('#tool-4');
    await touch.path([[20, 24], [21, 25]]);                               // take a 2 x 2 stamp
    assert.equal(await page.getAttribute('#tool-5', 'aria-pressed'), 'true', 'the stamp is put down next');
    await touch.path([[10, 20]]);                                         // put it down
    lvl = await h.levelBytes(page);
    for (let r = 19; r <= 20; ++r) for (let col = 9; col <= 10; ++col) assert.equal(at(lvl, col, r), 53, `stamp ${col},${r}`);
    await page.click('#mirror-x');
    await page.click('#undo');
    assert.notEqual(at(await h.levelBytes(page), 9, 19), 53, 'undo by the tool bar');
    await page.click('#redo');

    // A long press picks the tile under the finger and paints nothing.
    await page.click('#tile-0');
    lvl = await h.levelBytes(page);
    const hold = await h.cellPoint(page, 22, 25);
    await touch.to([hold]);
    await page.waitForTimeout(800);
    await touch.to([]);
    assert.equal(await page.getAttribute('#tile-53', 'aria-checked'), 'true', 'the long press picked');
    assert.ok((await h.levelBytes(page)).equals(lvl), 'and painted nothing');
    await finish(session);
  });

  test('Ctrl+wheel zooms about the pointer, the wheel scrolls, a middle-button drag pans; none paints', async () => {
    const session = await sampleMaze(42, kSizes[2]);
    const {page} = session;
    const original = await h.levelBytes(page);
    const p = await h.cellPoint(page, 16, 16);
    await page.mouse.move(p.x, p.y);
    const before = (await page.locator('#grid').boundingBox()).width;
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -600);
    await page.keyboard.up('Control');
    await page.waitForFunction((w) => document.getElementById('grid').getBoundingClientRect().width > w, before);
    // The cell under the pointer stays under it.
    await page.mouse.move(p.x + 1, p.y);
    assert.match(await page.textContent('#status'), /Pointer: row 17, column 16/);
    const left = await page.evaluate(() => document.getElementById('grid-box').scrollLeft);
    await page.mouse.down({button: 'middle'});
    await page.mouse.move(p.x - 120, p.y, {steps: 4});
    await page.mouse.up({button: 'middle'});
    assert.ok(await page.evaluate(() => document.getElementById('grid-box').scrollLeft) > left, 'panned');
    assert.ok((await h.levelBytes(page)).equals(original), 'no cell changed');
    await finish(session);
  });
});

describe('keyboard and screen readers', () => {
  test('Tab from the top reaches Store within 15 stops; the keyboard marks a rectangle, fills, ' +
       'picks, takes and puts a stamp; ? lists every shortcut; the budget is announced', async () => {
    const session = await h.openPage(browser, kSizes[1]);
    const {page} = session;
    const focused = () => page.evaluate(() => document.activeElement.id);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'sample-set');
    assert.equal(await page.isDisabled('#store'), true, 'no set: Store is disabled');
    await page.keyboard.press('Enter');
    // From the top of the page again, as after a load.
    await page.evaluate(() => { document.body.tabIndex = -1; document.body.focus(); document.body.removeAttribute('tabindex'); });
    let stops = 0;
    while (await focused() !== 'store') {
      await page.keyboard.press('Tab');
      assert.ok(++stops <= 15, `Store is ${stops} Tabs from the top`);
    }

    // Back to the grid: its cursor starts at the top left cell.
    await page.focus('#grid');
    await page.keyboard.press('4');
    assert.equal(await page.getAttribute('#tool-3', 'aria-pressed'), 'true', 'digits choose the tool');
    await page.keyboard.press('1');
    const original = await h.levelBytes(page);
    // The keys go to the grid (a download takes the focus away); its cursor stays where it was.
    const press = async (...keys) => { await page.focus('#grid'); for (const k of keys) await page.keyboard.press(k); };
    // K picks the wall at (0, 0)'s row below, then Shift+arrows mark 3 x 2 cells: Space fills them.
    await press('ArrowDown', 'ArrowDown', 'ArrowRight', 'ArrowRight');  // (2, 2)
    await page.click('#tile-0');
    await page.focus('#grid');
    await press('Shift+ArrowRight', 'Shift+ArrowRight', 'Shift+ArrowDown', 'Space');
    let lvl = await h.levelBytes(page);
    for (let r = 2; r <= 3; ++r) for (let c = 2; c <= 4; ++c) assert.equal(at(lvl, c, r), 0, `rectangle ${c},${r}`);
    // C takes the cell (4, 3) with its neighbour as a stamp after Shift+ArrowRight; Space puts it.
    await press('ArrowDown', 'ArrowDown', 'k');  // (4, 5): its tile is the brush
    const picked = at(original, 4, 5);
    assert.equal(await page.getAttribute(`#tile-${picked}`, 'aria-checked'), 'true', 'K picked');
    await press('Shift+ArrowRight', 'c');
    assert.match(await page.textContent('#status'), /Brush: a stamp of 2 x 1 cells/);
    await press('ArrowDown', 'ArrowDown', 'ArrowDown', 'Space');
    lvl = await h.levelBytes(page);
    const a = at(original, 4, 5), b = at(original, 5, 5);
    assert.deepEqual([at(lvl, 4, 8), at(lvl, 5, 8)].sort(), [a, b].sort(), 'the stamp put down');
    // F fills the region under the cursor with the tile.
    await page.click('#tile-2');
    await page.focus('#grid');
    await press('ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft');  // (1, 8)
    const before = await h.levelBytes(page);
    await press('f');
    lvl = await h.levelBytes(page);
    if (at(before, 1, 8) !== 2) assert.equal(at(lvl, 1, 8), 2, 'filled');
    assert.notDeepEqual(lvl, original);

    // The budget line is a live region: what it says as the level changes is announced.
    assert.equal(await page.getAttribute('#budget', 'aria-live'), 'polite');
    assert.match(await page.textContent('#budget'), /^Maze 1: /);

    await page.keyboard.press('?');
    await page.waitForSelector('#help-dialog[open]');
    const help = await page.textContent('#help-list');
    for (const key of ['Shift+arrow keys', 'F', 'K', 'C', 'Ctrl+Z', 'Ctrl+wheel', '1 to 6', '?']) assert.ok(help.includes(key), key);
    await page.keyboard.press('Escape');
    await finish(session);
  });
});
