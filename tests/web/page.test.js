// The browser page as a user drives it: the built file opened from the file system in headless
// Chromium, real pointer and key events, and every download compared byte for byte with what
// the native programs write for the same input.
'use strict';

const {describe, test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const {fs, path} = h;
const {pathToFileURL} = require('node:url');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

async function sampleMaze(number) {
  const session = await h.openPage(browser);
  await session.page.click('#sample-set');
  await session.page.click(`#maze-${number}`);
  await session.page.selectOption('#zoom', '1');
  return session;
}

function finish(session) {
  assert.deepEqual(session.errors, [], 'no script error');
  assert.deepEqual(session.foreign(), [], 'no request beyond the page itself');
  return session.context.close();
}

const at = (lvl, column, row) => lvl[h.cellOffset(column, row)];

// The cells of the 4-connected region of (column, row)'s code.
function region(lvl, column, row) {
  const code = at(lvl, column, row);
  const seen = new Set([`${column},${row}`]);
  const todo = [[column, row]];
  while (todo.length) {
    const [c, r] = todo.pop();
    for (const [dc, dr] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
      const n = [c + dc, r + dr];
      if (n[0] < 0 || n[0] > 31 || n[1] < 0 || n[1] > 30 || seen.has(`${n}`) || at(lvl, ...n) !== code) continue;
      seen.add(`${n}`);
      todo.push(n);
    }
  }
  return seen;
}

describe('the round trip', () => {
  test('sample set, maze 42, a stroke, a rectangle, a fill, a turned stamp, undo and redo; ' +
       'Store gives what CHIP_CHECK pack writes, and its patches applied natively give the same', async () => {
    const session = await sampleMaze(42);
    const {page} = session;
    const dir = h.scratch();

    // Maze 42's record is small, and the packer puts a maze back into its own record's bytes:
    // the edits clear more than they add, so the level fits there again.
    const original = await h.levelBytes(page);
    const changed = (a, b) => !a.equals(b);

    // A stroke of floor along a bent path over the row of traps: every cell on it is painted,
    // however fast the pointer moves.
    await page.click('#tile-0');
    await h.pointerPath(page, [[6, 2], [25, 2], [25, 3]]);
    let lvl = await h.levelBytes(page);
    assert.ok(changed(lvl, original));
    for (let c = 6; c <= 25; ++c) assert.equal(at(lvl, c, 2), 0, `stroke cell ${c},2`);
    assert.equal(at(lvl, 25, 3), 0, 'stroke cell 25,3');

    // Shift: a rectangle of floor over the treasure, its corners given in any order.
    let before = lvl;
    await page.keyboard.down('Shift');
    await h.pointerDrag(page, [13, 17], [7, 11]);
    await page.keyboard.up('Shift');
    lvl = await h.levelBytes(page);
    assert.ok(changed(lvl, before));
    for (let r = 11; r <= 17; ++r) for (let c = 7; c <= 13; ++c) assert.equal(at(lvl, c, r), 0, `rectangle ${c},${r}`);

    // Ctrl: a fill of floor over the region of the trap clicked, and nothing else.
    before = lvl;
    const filled = region(before, 6, 3);
    assert.ok(filled.size > 10);
    await page.keyboard.down('Control');
    await h.clickCell(page, 6, 3);
    await page.keyboard.up('Control');
    lvl = await h.levelBytes(page);
    for (let r = 0; r < 31; ++r) {
      for (let c = 0; c < 32; ++c) {
        assert.equal(at(lvl, c, r), filled.has(`${c},${r}`) ? 0 : at(before, c, r), `fill cell ${c},${r}`);
      }
    }

    // A right-drag takes a 3 x 2 stamp (a corner of the inner room's wall); Z turns it a quarter
    // clockwise; a click puts it down with its middle (column 1, row 1 of the 2 x 3 result) under
    // the pointer.
    const source = lvl;
    const taken = [[4, 9], [5, 9], [6, 9], [4, 10], [5, 10], [6, 10]].map(([c, r]) => at(source, c, r));
    assert.ok(taken.every((code) => ![13, 14, 60].includes(code)), 'no tile that turns with the stamp');
    await h.pointerDrag(page, [4, 9], [6, 10], {button: 'right'});
    await page.keyboard.press('z');
    assert.match(await page.textContent('#status'), /Brush: a stamp of 2 x 3 cells/);
    await h.clickCell(page, 20, 24);
    const stamped = await h.levelBytes(page);
    assert.ok(changed(stamped, source));
    // Clockwise: the stamp's bottom row becomes its left column.
    const turned = [[taken[3], taken[0]], [taken[4], taken[1]], [taken[5], taken[2]]];
    for (let r = 0; r < 3; ++r) for (let c = 0; c < 2; ++c) assert.equal(at(stamped, 19 + c, 23 + r), turned[r][c]);

    // Undo puts the level back as it was before the stamp; redo brings the stamp back.
    await page.keyboard.press('Control+z');
    assert.deepEqual(await h.levelBytes(page), source);
    await page.keyboard.press('Control+Shift+z');
    assert.deepEqual(await h.levelBytes(page), stamped);
    await page.click('#undo');
    await page.keyboard.press('Control+y');
    await page.click('#undo');
    await page.click('#redo');
    const final = await h.levelBytes(page);
    assert.deepEqual(final, stamped);

    // The live budget: the cleared maze needs less than its record gives.
    assert.match(await page.textContent('#budget'), /^Maze 42: needs \d+ bytes, bank has 101: fits, \d+ to spare$/);

    // Store: the new chips and a patch for each changed one.
    await page.click('#store');
    assert.equal(await page.textContent('#message'), '');
    assert.match(await page.textContent('#store-report'), /bank 0x2000 \(mazes 34 to 48\): \d+ bytes used, \d+ free/);
    const got = await h.downloadAll(page, '#store-downloads');
    assert.deepEqual(Object.keys(got).sort(), ['10A-mazes.bps', '10B-mazes.bps', 'new-10A.bin', 'new-10B.bin']);

    const level = path.join(dir, 'maze42.lvl');
    fs.writeFileSync(level, final);
    const native = [path.join(dir, 'n10A.bin'), path.join(dir, 'n10B.bin')];
    h.run('CHIP_CHECK', ['pack', h.sample('10A.bin'), h.sample('10B.bin'), ...native, `42=${level}`]);
    assert.ok(fs.readFileSync(native[0]).equals(got['new-10A.bin']), 'new 10A as CHIP_CHECK pack writes it');
    assert.ok(fs.readFileSync(native[1]).equals(got['new-10B.bin']), 'new 10B as CHIP_CHECK pack writes it');
    for (const chip of ['10A', '10B']) {
      const patch = path.join(dir, `${chip}.bps`);
      const out = path.join(dir, `p${chip}.bin`);
      fs.writeFileSync(patch, got[`${chip}-mazes.bps`]);
      h.run('CHIP_CHECK', ['bps', 'apply', h.sample(`${chip}.bin`), patch, out]);
      assert.ok(fs.readFileSync(out).equals(got[`new-${chip}.bin`]), `bps apply of the ${chip} patch`);
    }
    await finish(session);
  });
});

describe('room for edited mazes', () => {
  test('the live budget follows each edit; a maze that outgrows its bank goes into a 5A/5B slot ' +
       'as CHIP_CHECK pack --slots puts it', async () => {
    const session = await sampleMaze(42);
    const {page} = session;
    assert.equal(await page.textContent('#budget'), 'Maze 42: unchanged');
    await page.click('#tile-53');
    await page.keyboard.down('Control');
    await h.clickCell(page, 2, 25);
    await page.keyboard.up('Control');
    const first = await page.textContent('#budget');
    assert.match(first, /^Maze 42: needs (\d+) bytes, bank has \d+: \d+ over \(fits in a 5A\/5B slot\)$/);
    await page.click('#tile-2');
    for (let c = 2; c < 28; c += 4) await h.clickCell(page, c, 22);
    const needs = (text) => Number(/needs (\d+)/.exec(text)[1]);
    assert.ok(needs(await page.textContent('#budget')) > needs(first), 'more detail needs more bytes');

    // Store keeps every maze in its bank: it says what a slot would mean for the board and
    // offers it as a second action, storing nothing yet.
    await page.click('#store');
    assert.match(await page.textContent('#message'),
      /^bank 0x2000 \(mazes 34 to 48\): the new records need \d+ bytes and 101 are free; nothing stored\n.*\.\nStore in a 5A\/5B slot puts it into a slot of new 5A and 5B chips: the board then needs 5A and 5B fitted\.$/s);
    assert.equal(await page.textContent('#store-downloads'), '');
    assert.match(await page.textContent('#pending'), /^Edited, not yet stored: maze 42$/);
    await page.click('#store-slot');
    assert.match(await page.textContent('#store-report'), /maze 42: in 5A\/5B slot 0, entry 00068000/);
    assert.equal(await page.isHidden('#store-slot'), true);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Download new-10A.bin (16384 bytes)',
      'the downloads take the focus');
    assert.equal(await page.textContent('#pending'),
      'Stored maze 42 in new-10A.bin, new-10B.bin, new-5A.bin, new-5B.bin: download them, or the patches, below');
    const got = await h.downloadAll(page, '#store-downloads');
    assert.deepEqual(Object.keys(got).sort(),
      ['10A-mazes.bps', '10B-mazes.bps', 'new-10A.bin', 'new-10B.bin', 'new-5A.bin', 'new-5B.bin']);
    const dir = h.scratch();
    const level = path.join(dir, 'maze42.lvl');
    fs.writeFileSync(level, await h.levelBytes(page));
    const out = ['n10A', 'n10B', 'n5A', 'n5B'].map((n) => path.join(dir, `${n}.bin`));
    h.run('CHIP_CHECK', ['pack', h.sample('10A.bin'), h.sample('10B.bin'), out[0], out[1],
      `42=${level}`, '--slots', out[2], out[3]]);
    ['new-10A.bin', 'new-10B.bin', 'new-5A.bin', 'new-5B.bin'].forEach((name, i) => {
      assert.ok(fs.readFileSync(out[i]).equals(got[name]), `${name} as CHIP_CHECK pack --slots writes it`);
    });

    // The four new chips open as a set of four, told apart by their names; maze 42 is read from
    // its slot, as the level stored.
    const stored = fs.readFileSync(level);
    const files = ['new-5B.bin', 'new-10B.bin', 'new-5A.bin', 'new-10A.bin'].map((name) => {
      fs.writeFileSync(path.join(dir, name), got[name]);
      return path.join(dir, name);
    });
    await h.giveFiles(page, '#set-files', files);
    assert.equal(await page.textContent('#set-names'), 'new-10A.bin, new-10B.bin, new-5A.bin, new-5B.bin');
    assert.match(await page.getAttribute('#maze-42', 'aria-label'), /5A\/5B slot 0/);
    await page.click('#maze-42');
    assert.equal(await page.textContent('#budget'), 'Maze 42: unchanged');
    assert.ok((await h.levelBytes(page)).equals(stored));
    await finish(session);
  });
});

describe('a store refused', () => {
  // The over-full bank that every front end words: every 5A/5B slot taken by 16 mazes of noise
  // that CHIP_CHECK packed there, then maze 42 as noise too. Store, which takes a slot by
  // itself, says the refusal CHIP_CHECK gives, in the page's words and naming no option.
  test('an over-full bank with no slot free is refused as CHIP_CHECK refuses it, in the page\'s words', async () => {
    const dir = h.scratch();
    const mazes = path.join(dir, 'mazes');
    h.run('CHIP_CHECK', ['extract', h.sample('10A.bin'), h.sample('10B.bin'), mazes]);
    const noise = (maze) => {
      const lvl = fs.readFileSync(path.join(mazes, `maze_${String(maze).padStart(3, '0')}.lvl`));
      for (let k = 11; k < lvl.length; ++k) lvl[k] = Math.floor(((k + maze * 131) * 2654435761) / 128) % 64;
      const file = path.join(dir, `noise${maze}.lvl`);
      fs.writeFileSync(file, lvl);
      return file;
    };
    const full = ['10A', '10B', '5A', '5B'].map((role) => path.join(dir, `full-${role}.bin`));
    const sixteen = [];
    for (let maze = 1; maze <= 106; maze += 7) sixteen.push(`${maze}=${noise(maze)}`);
    h.run('CHIP_CHECK', ['pack', h.sample('10A.bin'), h.sample('10B.bin'), full[0], full[1], ...sixteen,
      '--slots', full[2], full[3]]);
    const level = noise(42);
    const cli = h.runRaw('CHIP_CHECK', ['pack', ...full, path.join(dir, 'n10A'), path.join(dir, 'n10B'), `42=${level}`]);
    assert.equal(cli.status, 6, cli.stderr);
    const [said, advice] = cli.stderr.split('\n');
    const message = /^CHIP_CHECK: (.*); nothing written$/.exec(said)[1];
    const sentence = /^(.*), or give --slots NEW5A NEW5B to put what does not fit into a 5A\/5B slot\.$/.exec(advice)[1];

    const session = await h.openPage(browser);
    const {page} = session;
    await h.giveFiles(page, '#set-files', full);
    await page.click('#maze-42');
    await h.giveFiles(page, '#level-file', level);
    await page.click('#store');
    const refused = await page.textContent('#message');
    assert.equal(refused, `${message}; nothing stored\n${sentence}; no 5A/5B slot is free.`);
    assert.doesNotMatch(refused, /--slots|Store in 5A\/5B slot/);
    assert.equal(await page.textContent('#store-downloads'), '', 'nothing to download');
    await finish(session);
  });
});

describe('files as the native programs write them', () => {
  // TILEWRIGHT's Save of a maze taken from the set: the level as CHIP_CHECK extract gives it,
  // with header bytes 7 to 10 zero, as the editor holds them.
  function nativeSave(maze) {
    const dir = h.scratch();
    h.run('CHIP_CHECK', ['extract', h.sample('10A.bin'), h.sample('10B.bin'), dir]);
    const bytes = fs.readFileSync(path.join(dir, `maze_${String(maze).padStart(3, '0')}.lvl`));
    bytes.fill(0, 7, 11);
    return bytes;
  }

  // Presses Tab (or Shift+Tab) until the focused element matches, as a keyboard user would.
  async function tabTo(page, matches, back = false) {
    for (let i = 0; i < 400; ++i) {
      if (await page.evaluate(matches)) return;
      await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
    }
    throw new Error(`Tab never reached ${matches}`);
  }

  test('the keyboard alone opens maze 7, paints cells and downloads the .lvl the native Save writes', async () => {
    const session = await h.openPage(browser);
    const {page} = session;
    await tabTo(page, () => document.activeElement.id === 'sample-set');
    await page.keyboard.press('Enter');
    // One Tab stop for the mazes, arrows inside; one for the tiles, whose arrows choose.
    await tabTo(page, () => document.activeElement.id === 'maze-1');
    for (let k = 1; k < 7; ++k) await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'maze-7');
    await page.keyboard.press('Enter');
    await tabTo(page, () => document.activeElement.parentElement.id === 'palette');
    await page.keyboard.press('Home');
    for (let k = 0; k < 16; ++k) await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), '16: Must Have An Exit');
    await page.keyboard.press('Space');
    assert.equal(await page.getAttribute('#tile-16', 'aria-checked'), 'true');
    await tabTo(page, () => document.activeElement.id === 'grid', true);
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown', 'Space',
      'ArrowRight', 'Space', 'ArrowDown', 'ArrowLeft', 'ArrowLeft', 'Space']) {
      await page.keyboard.press(key);
    }
    assert.match(await page.textContent('#status'), /Pointer: row 4, column 2, "Must Have An Exit" \(16\) · Brush: "Must Have An Exit" \(16\)/);
    await tabTo(page, () => document.activeElement.id === 'download-level');
    const got = await h.downloaded(page, () => page.keyboard.press('Enter'));
    const expected = nativeSave(7);
    for (const [c, r] of [[3, 2], [4, 2], [2, 3]]) expected[h.cellOffset(c, r)] = 16;
    assert.equal(got.name, 'maze007.lvl');
    assert.ok(got.bytes.equals(expected), 'the .lvl of the edited maze');
    await finish(session);
  });

  test('an unedited maze downloads as the native Save writes it, and a .lvl opened loads as one step', async () => {
    const session = await sampleMaze(42);
    const {page} = session;
    const saved = await h.levelBytes(page);
    assert.ok(saved.equals(nativeSave(42)));
    // Whole zoom factors only, pixels sharp.
    for (const zoom of [1, 2, 3, 4]) {
      await page.selectOption('#zoom', String(zoom));
      const box = await page.locator('#grid').boundingBox();
      assert.equal(box.width, 512 * zoom);
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('grid')).imageRendering), 'pixelated');
    }
    await page.selectOption('#zoom', '1');
    const dir = h.scratch();
    const other = path.join(dir, 'maze5.lvl');
    fs.writeFileSync(other, nativeSave(5));
    await h.giveFiles(page, '#level-file', other);
    assert.ok((await h.levelBytes(page)).equals(nativeSave(5)));
    await page.click('#undo');
    assert.ok((await h.levelBytes(page)).equals(saved));
    await finish(session);
  });

  test("HEROWRIGHT's .atr and CHIP_HERO's 6A and 6B", async () => {
    const session = await h.openPage(browser);
    const {page} = session;
    await page.click('#sample-set');
    const chosen = {0: 7, 1: 0, 6: 3, 16: 6, 19: 2, 23: 5};  // byte: list position
    for (const [byte, position] of Object.entries(chosen)) await page.selectOption(`#hero-${byte}`, String(position));
    assert.equal(await page.isDisabled('#hero-8'), true, 'armor is shown but disabled');
    const atr = await h.downloaded(page, () => page.click('#atr-save'));
    const expected = Buffer.alloc(24, 255);
    for (const [byte, position] of Object.entries(chosen)) expected[byte] = position;
    assert.ok(atr.bytes.equals(expected), 'the 24 bytes HEROWRIGHT saves');

    await page.click('#hero-apply');
    const got = await h.downloadAll(page, '#hero-downloads');
    const dir = h.scratch();
    const file = path.join(dir, 'heroes.atr');
    fs.writeFileSync(file, atr.bytes);
    const out = [path.join(dir, 'n6A.bin'), path.join(dir, 'n6B.bin')];
    h.run('CHIP_HERO', [], [h.sample('6A.bin'), h.sample('6B.bin'), file, ...out, ''].join('\n'));
    assert.ok(fs.readFileSync(out[0]).equals(got['new-6A.bin']), '6A as CHIP_HERO writes it');
    assert.ok(fs.readFileSync(out[1]).equals(got['new-6B.bin']), '6B as CHIP_HERO writes it');

    // The file opens again into the same choices.
    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    await h.giveFiles(page, '#atr-file', file);
    for (const [byte, position] of Object.entries(chosen)) assert.equal(await page.inputValue(`#hero-${byte}`), String(position));
    assert.equal(await page.inputValue('#hero-2'), '-1');

    // 6A and 6B given with a set, in any order, are the hero chips the choices apply to.
    await h.giveFiles(page, '#set-files', [h.sample('6B.bin'), h.sample('10A.bin'), h.sample('6A.bin'), h.sample('10B.bin')]);
    await page.waitForFunction(() => document.getElementById('hero-names').textContent === '6A.bin, 6B.bin');
    assert.equal(await page.textContent('#set-names'), '10A.bin, 10B.bin');
    await page.click('#hero-apply');
    const again = await h.downloadAll(page, '#hero-downloads');
    assert.ok(again['new-6A.bin'].equals(got['new-6A.bin']), '6A as CHIP_HERO writes it');
    assert.ok(again['new-6B.bin'].equals(got['new-6B.bin']), '6B as CHIP_HERO writes it');
    await finish(session);
  });

  test('a patch applied in the page gives what bps apply gives', async () => {
    const session = await h.openPage(browser);
    const {page} = session;
    const dir = h.scratch();
    const changed = Buffer.from(fs.readFileSync(h.sample('10B.bin')));
    changed.fill(0x5a, 3000, 3100);
    fs.writeFileSync(path.join(dir, 'changed.bin'), changed);
    const patch = path.join(dir, 'change.bps');
    h.run('CHIP_CHECK', ['bps', 'create', h.sample('10B.bin'), path.join(dir, 'changed.bin'), patch]);
    await h.giveFiles(page, '#bps-source', h.sample('10B.bin'));
    await h.giveFiles(page, '#bps-patch', patch);
    await page.click('#bps-apply');
    const got = await h.downloadAll(page, '#bps-downloads');
    assert.deepEqual(Object.keys(got), ['10B-patched.bin']);
    assert.ok(got['10B-patched.bin'].equals(changed));
    await finish(session);
  });
});

describe('stamps as text', () => {
  // The clipboard's events as the browser fires them for Ctrl+C and Ctrl+V; a page opened from
  // the file system gets no clipboard permission to drive them through the keys.
  const copy = (page) => page.evaluate(() => {
    const data = new DataTransfer();
    document.body.dispatchEvent(new ClipboardEvent('copy', {clipboardData: data, bubbles: true, cancelable: true}));
    return data.getData('text/plain');
  });
  const paste = (page, text) => page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.body.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
  }, text);

  test('a stamp taken goes out as its text; a text pasted is the brush; other text is refused', async () => {
    const session = await sampleMaze(42);
    const {page} = session;
    const lvl = await h.levelBytes(page);
    await h.pointerDrag(page, [4, 9], [6, 10], {button: 'right'});
    const two = (code) => String(code).padStart(2, '0');
    const rows = [9, 10].map((r) => [4, 5, 6].map((c) => two(at(lvl, c, r))).join(' '));
    assert.equal(await copy(page), `DUNMARROW STAMP 3x2\n${rows.join('\n')}\n`);

    await paste(page, 'DUNMARROW STAMP 2x1\n53 50\n');
    assert.match(await page.textContent('#status'), /Brush: a stamp of 2 x 1 cells/);
    await h.clickCell(page, 10, 25);
    const stamped = await h.levelBytes(page);
    assert.deepEqual([at(stamped, 9, 25), at(stamped, 10, 25)], [53, 50]);

    await paste(page, 'DUNMARROW STAMP 2x1\n53 64\n');
    assert.match(await page.textContent('#message'), /^the clipboard holds no stamp: /);
    assert.match(await page.textContent('#status'), /Brush: a stamp of 2 x 1 cells/, 'the brush is as it was');
    await finish(session);
  });
});

describe('opening a set', () => {
  test('a zip archive dropped opens its set by its members; Store gives the archive CHIP_CHECK ' +
       'pack writes, byte for byte', async () => {
    const dir = h.scratch();
    fs.writeFileSync(path.join(dir, 'readme.txt'), 'dumped by hand\n'.repeat(40));
    fs.copyFileSync(h.sample('10A.bin'), path.join(dir, 'dun-10a.bin'));
    fs.copyFileSync(h.sample('10B.bin'), path.join(dir, 'dun-10b.bin'));
    h.execFileSync('zip', ['-q', '-9', 'set.zip', 'readme.txt', 'dun-10a.bin', 'dun-10b.bin'], {cwd: dir});
    const archive = path.join(dir, 'set.zip');
    const session = await h.openPage(browser);
    const {page} = session;
    const data = await page.evaluateHandle((b64) => {
      const dt = new DataTransfer();
      dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], 'set.zip'));
      return dt;
    }, fs.readFileSync(archive).toString('base64'));
    await page.dispatchEvent('body', 'drop', {dataTransfer: data});
    await page.waitForSelector('#maze-117');
    assert.equal(await page.textContent('#set-names'), 'dun-10a.bin, dun-10b.bin');

    await page.click('#maze-42');
    await page.selectOption('#zoom', '1');
    await page.click('#tile-0');
    await h.pointerPath(page, [[6, 2], [25, 2]]);
    const level = path.join(dir, 'maze42.lvl');
    fs.writeFileSync(level, await h.levelBytes(page));
    await page.click('#store');
    assert.equal(await page.textContent('#message'), '');
    const got = await h.downloadAll(page, '#store-downloads');
    assert.ok(got['new-set.zip'], `the archive among ${Object.keys(got)}`);
    const native = path.join(dir, 'native.zip');
    h.run('CHIP_CHECK', ['pack', archive, native, `42=${level}`]);
    assert.ok(fs.readFileSync(native).equals(got['new-set.zip']), 'the archive as CHIP_CHECK pack writes it');
    await finish(session);
  });

  test('files dropped on the page: two chips open as a set, a .lvl opens in the editor', async () => {
    const session = await h.openPage(browser);
    const {page} = session;
    const drop = async (paths) => {
      const files = paths.map((p) => [path.basename(p), fs.readFileSync(p).toString('base64')]);
      const data = await page.evaluateHandle((list) => {
        const dt = new DataTransfer();
        for (const [name, b64] of list) dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name));
        return dt;
      }, files);
      await page.dispatchEvent('body', 'drop', {dataTransfer: data});
      await page.waitForFunction(() => document.body.dataset.busy === '0');
    };
    await drop([h.sample('10B.bin'), h.sample('10A.bin')]);
    await page.waitForSelector('#maze-117');
    assert.equal(await page.textContent('#set-names'), '10A.bin, 10B.bin');
    await drop([h.sample('maze002.lvl')]);
    assert.ok((await h.levelBytes(page)).equals(fs.readFileSync(h.sample('maze002.lvl')).fill(0, 7, 11)));
    await finish(session);
  });

  test('names tell the chips apart in any case, else their content; where neither does the page asks; a swapped pair is named', async () => {
    const session = await h.openPage(browser);
    const {page} = session;
    const dir = h.scratch();
    const a = path.join(dir, 'first.bin'), b = path.join(dir, 'second.bin');
    fs.copyFileSync(h.sample('10B.bin'), a);
    fs.copyFileSync(h.sample('10A.bin'), b);
    await h.giveFiles(page, '#set-files', [a, b]);
    await page.waitForFunction(() => document.getElementById('set-names').textContent === 'second.bin, first.bin');
    assert.equal(await page.textContent('#message'), '');

    // Two chips of no game: their mazes read neither way, so the user says which is 10A.
    const noise = (seed) => Buffer.from(Array.from({length: 16384}, (_, i) => (i * 37 + seed * 101 + (i >> 7)) & 0xff));
    const c = path.join(dir, 'one.bin'), d = path.join(dir, 'two.bin');
    fs.writeFileSync(c, noise(1));
    fs.writeFileSync(d, noise(2));
    const chooser = page.waitForSelector('#ask-dialog[open]');
    await h.giveFiles(page, '#set-files', [c, d]);
    await chooser;
    assert.match(await page.textContent('#ask-text'), /which is 10A\?/);
    await page.selectOption('#ask-choice', 'two.bin');
    await page.click('#ask-ok');
    await page.waitForFunction(() => document.getElementById('set-names').textContent === 'two.bin, one.bin');
    await page.waitForSelector('#maze-117');
    assert.equal(await page.textContent('#message'), '');

    // Named the wrong way round: opened as named, with a warning.
    const x = path.join(dir, 'ROM_10a.BIN'), y = path.join(dir, 'rom_10B.bin');
    fs.copyFileSync(h.sample('10B.bin'), x);
    fs.copyFileSync(h.sample('10A.bin'), y);
    await h.giveFiles(page, '#set-files', [x, y]);
    await page.waitForFunction(() => document.getElementById('message').textContent !== '');
    assert.match(await page.textContent('#message'), /ROM_10a\.BIN and rom_10B\.bin look swapped/);
    await finish(session);
  });
});

describe('bad input', () => {
  // Each refusal names the file and what was expected, and leaves the level being edited as it
  // was: the maze 42 of the sample set with one stroke on it.
  const cases = [
    {name: 'a chip of the wrong size', input: '#set-files', files: (d) => [d.short10A, h.sample('10B.bin')],
      message: /short10A\.bin: 16383 bytes; a 10A or 10B chip has 16384/},
    {name: 'more than 4 chips', input: '#set-files', files: (d) => d.five, message: /5 files were given; a ROM set is 2/},
    {name: 'the same chip twice', input: '#set-files', files: (d) => [h.sample('10A.bin'), d.copy10A],
      message: /10A\.bin and copy10A\.bin are the same chip image/},
    {name: 'a level of the wrong size', input: '#level-file', files: (d) => [d.shortLevel],
      message: /short\.lvl: .*1002/},
    {name: 'a level with a cell above 63', input: '#level-file', files: (d) => [d.badCell],
      message: /cell64\.lvl: row 3, column 5/},
    {name: 'a file of 100 MiB, refused by its size', input: '#set-files', files: (d) => [d.huge, h.sample('10B.bin')],
      message: /huge\.bin: 104857600 bytes; the page reads files of up to/},
    {name: 'a level of 100 MiB', input: '#level-file', files: (d) => [d.huge], message: /huge\.bin: 104857600 bytes/},
    {name: 'a patch for another original', patch: (d) => d.patch, source: h.sample('10A.bin'),
      message: /change\.bps does not fit 10A\.bin: the original's CRC32 is [0-9a-f]{8}; the patch is for one whose CRC32 is [0-9a-f]{8}/},
    {name: 'a truncated patch', patch: (d) => d.truncated, source: h.sample('10B.bin'),
      message: /cut\.bps: the patch is damaged or truncated/},
    {name: 'hero chips of the wrong size', input: '#hero-chips', files: (d) => [d.short10A, h.sample('6B.bin')],
      message: /short10A\.bin: 16383 bytes; a 6A or 6B chip has 32768/},
    {name: 'an attribute file of the wrong size', input: '#atr-file', files: (d) => [d.shortAtr],
      message: /short\.atr: 23 bytes; an attribute file has 24/},
  ];

  function fixtures() {
    const dir = h.scratch();
    const file = (name, bytes) => { const p = path.join(dir, name); fs.writeFileSync(p, bytes); return p; };
    const a10 = fs.readFileSync(h.sample('10A.bin'));
    const lvl = Buffer.alloc(1003, 0);
    lvl[h.cellOffset(5, 2)] = 64;
    const changed = Buffer.from(fs.readFileSync(h.sample('10B.bin')));
    changed[5] ^= 0xff;
    const changedPath = file('changed.bin', changed);
    const patch = path.join(dir, 'change.bps');
    h.run('CHIP_CHECK', ['bps', 'create', h.sample('10B.bin'), changedPath, patch]);
    const huge = path.join(dir, 'huge.bin');
    fs.closeSync(fs.openSync(huge, 'w'));
    fs.truncateSync(huge, 100 * 1024 * 1024);
    return {
      short10A: file('short10A.bin', a10.subarray(0, 16383)),
      copy10A: file('copy10A.bin', a10),
      five: [h.sample('10A.bin'), h.sample('10B.bin'), h.sample('6A.bin'), h.sample('6B.bin'), file('x.bin', Buffer.alloc(10))],
      shortLevel: file('short.lvl', Buffer.alloc(1002)),
      shortAtr: file('short.atr', Buffer.alloc(23)),
      badCell: file('cell64.lvl', lvl),
      huge,
      patch,
      truncated: file('cut.bps', fs.readFileSync(patch).subarray(0, 20)),
    };
  }

  test('every refusal names the file and what was expected, and leaves the level as it was', async () => {
    const d = fixtures();
    const session = await sampleMaze(42);
    const {page} = session;
    await page.click('#tile-50');
    await h.pointerPath(page, [[1, 1], [6, 1]]);
    const level = await h.levelBytes(page);
    const picture = () => page.evaluate(() => document.getElementById('grid').toDataURL());
    const shown = await picture();
    for (const c of cases) {
      await page.evaluate(() => { document.getElementById('message').textContent = ''; });
      if (c.patch) {
        await h.giveFiles(page, '#bps-source', c.source);
        await h.giveFiles(page, '#bps-patch', c.patch(d));
        await page.click('#bps-apply');
      } else {
        await h.giveFiles(page, c.input, c.files(d));
        if (c.then) await page.click(c.then);
      }
      await page.waitForFunction(() => document.getElementById('message').textContent !== '');
      assert.match(await page.textContent('#message'), c.message, c.name);
      assert.equal(await picture(), shown, `${c.name}: the grid shows the level as it was`);
      assert.equal(await page.locator('#maze-42.open').count(), 1, `${c.name}: maze 42 is still open`);
    }
    assert.ok((await h.levelBytes(page)).equals(level), 'the level is as it was');
    await finish(session);
  });

  test('an edit not yet downloaded nor stored makes the browser ask before the page closes', async () => {
    // Closes the page as the browser would, and gives the kind of question it asked, if any.
    const closing = async (page) => {
      let asked = null;
      page.on('dialog', (d) => { asked = d.type(); d.accept(); });
      const closed = new Promise((resolve) => page.once('close', resolve));
      await page.close({runBeforeUnload: true});
      await closed;
      return asked;
    };
    const edited = await sampleMaze(42);
    await edited.page.click('#tile-61');
    await h.clickCell(edited.page, 3, 3);
    assert.equal(await closing(edited.page), 'beforeunload');
    await edited.context.close();

    const saved = await sampleMaze(42);
    await saved.page.click('#tile-61');
    await h.clickCell(saved.page, 3, 3);
    await h.levelBytes(saved.page);
    assert.equal(await closing(saved.page), null, 'downloaded: no question');
    await saved.context.close();
  });
});

describe('what the page leaves behind', () => {
  test('used, the page adds nothing to window, tells its first grid as a performance mark, ' +
       'and carries none of the benchmark', async () => {
    // What any page opened from the file system has on window.
    const empty = path.join(h.scratch(), 'empty.html');
    fs.writeFileSync(empty, '<!DOCTYPE html><title>empty</title>');
    const blank = await browser.newPage();
    await blank.goto(pathToFileURL(empty).href);
    const own = new Set(await blank.evaluate(() => Object.getOwnPropertyNames(window)));
    await blank.close();
    const session = await sampleMaze(42);
    const {page} = session;
    await h.pointerPath(page, [[2, 2], [8, 2]]);
    await page.click('#store');
    const added = (await page.evaluate(() => Object.getOwnPropertyNames(window))).filter((n) => !own.has(n));
    assert.deepEqual(added, []);
    await page.waitForFunction(() => performance.getEntriesByName('dunmarrow-first-grid').length === 1);
    const text = fs.readFileSync(h.pageFile(), 'latin1');
    for (const name of ['workloadFigures', 'dunmarrowBench', '@HOOKS@']) assert.ok(!text.includes(name), name);
    await finish(session);
  });
});
