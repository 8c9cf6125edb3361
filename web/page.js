// The page's script: it maps pointer, touch, keys and files to calls of the core's binding layer
// (bindings.cpp) and draws what they return. Every format, rule and check is the core's.
// It shares one function's scope with the module (page.html), so it puts nothing on window.
(async () => {
  'use strict';
  const core = await createDunmarrow();
  const tables = core.tables();
  const page = new core.Page();
  const $ = (id) => document.getElementById(id);

  const kCell = tables.tilePixels;           // a cell's pixels at zoom 1
  const kColumns = tables.columns;
  const kRows = tables.gridRows;
  const kSide = 512;                         // the grid picture's side, in its own pixels
  const kLongPress = 500;                    // ms a still finger waits before it picks
  const kStill = 10;                         // px a finger may drift and still be still
  const state = {
    stamp: null,       // what the brush puts down, as the core holds it: a tile or a stamp
    zoom: 'fit',       // the zoom chosen: 'fit', a whole factor, or 'free' after a pinch or a wheel
    scale: 1,          // CSS pixels per grid pixel now
    gesture: false,    // a button or a finger is down on the grid, in a gesture of the core's
    gestureId: null,   // the pointer of that gesture
    cursor: {column: 0, row: 0},
    selection: null,   // the keyboard's rectangle: the cell Shift+arrows started from
    hover: null,
    gridLines: false,
    tool: 0,
    paintTool: 0,      // the tool a pick goes back to
    touches: new Map(),// fingers on the grid: pointerId -> {x, y}
    pinch: null,
    pan: null,         // a middle-button drag
    longPress: null,
    spent: new Set(),  // fingers whose gesture ended early (a pick, a pinch): ignored to their end
    levelShown: false, // a set or a level file has been opened: the editor shows a level
    stored: null,      // what the last Store said of itself, for the pending line
    hero: null,        // [{name, bytes}, {name, bytes}]
    bps: {source: null, patch: null},
  };

  // ---- messages

  // A refusal stands at the top of the page: brought into view when the user is working far
  // below it (a phone's Store), so that a tap that changed nothing is never left unexplained.
  function say(text) {
    $('message').textContent = text;
    $('notice').textContent = '';
    const box = $('message').getBoundingClientRect();
    if (text && (box.bottom < 0 || box.top > window.innerHeight)) $('message').scrollIntoView({block: 'nearest'});
  }
  function note(text) { $('notice').textContent = text; $('message').textContent = ''; }
  function sizeProblem(file) {
    return `${file.name}: ${file.size} bytes; the page reads files of up to ${tables.maxInputBytes} bytes`;
  }
  // "maze 42", "mazes 42 and 43", "mazes 1, 2 and 3".
  function mazeList(numbers) {
    if (numbers.length === 1) return `maze ${numbers[0]}`;
    return `mazes ${numbers.slice(0, -1).join(', ')} and ${numbers[numbers.length - 1]}`;
  }
  // Reads files the user gave, refusing any too large by its size before a byte is read.
  // While files are read, body's data-busy counts the reads under way.
  let reading = 0;
  async function readFiles(files) {
    document.body.dataset.busy = String(++reading);
    try {
      const list = Array.from(files);
      const tooLarge = list.find((f) => f.size > tables.maxInputBytes);
      if (tooLarge) { say(sizeProblem(tooLarge)); return null; }
      return await Promise.all(list.map(async (f) => ({name: f.name, bytes: new Uint8Array(await f.arrayBuffer())})));
    } finally {
      document.body.dataset.busy = String(--reading);
    }
  }

  function offerDownloads(list, downloads) {
    list.replaceChildren();
    for (const d of downloads) {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([d.bytes], {type: 'application/octet-stream'}));
      a.download = d.name;
      a.textContent = `Download ${d.name} (${d.bytes.length} bytes)`;
      const item = document.createElement('li');
      item.append(a);
      list.append(item);
    }
  }
  function saveNow(d) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([d.bytes], {type: 'application/octet-stream'}));
    a.download = d.name;
    document.body.append(a);
    a.click();
    a.remove();
  }

  // ---- lists with one Tab stop: arrows, Home and End move inside

  function rovingFocus(box, {linear = false, chosen = null} = {}) {
    box.addEventListener('keydown', (e) => {
      const items = Array.from(box.querySelectorAll('[data-rove]')).filter((i) => !i.hidden);
      const at = items.indexOf(document.activeElement);
      if (at < 0) return;
      const rowTop = (item) => Math.round(item.getBoundingClientRect().top);
      let across = items.length;
      if (!linear) {
        across = items.findIndex((i) => rowTop(i) !== rowTop(items[0]));
        if (across < 1) across = items.length;
      }
      const steps = {ArrowRight: 1, ArrowLeft: -1, Home: -items.length, End: items.length};
      if (!linear) Object.assign(steps, {ArrowDown: across, ArrowUp: -across});
      if (!(e.key in steps)) return;
      e.preventDefault();
      e.stopPropagation();
      const to = items[Math.max(0, Math.min(items.length - 1, at + steps[e.key]))];
      rove(box, to);
      if (chosen) chosen(to);
    });
  }
  function rove(box, item) {
    for (const other of box.querySelectorAll('[data-rove]')) other.tabIndex = other === item ? 0 : -1;
    item.focus();
  }
  // The item that takes the list's Tab stop.
  function roveStop(box, item) {
    for (const other of box.querySelectorAll('[data-rove]')) other.tabIndex = other === item ? 0 : -1;
  }

  // ---- asking first: two files told apart, edits about to go

  function ask(text, names) {
    return new Promise((resolve) => {
      $('ask-text').textContent = text;
      const choice = $('ask-choice');
      choice.replaceChildren(...names.map((n) => new Option(n, n)));
      const dialog = $('ask-dialog');
      dialog.onclose = () => resolve(dialog.returnValue === 'ok' ? choice.value : null);
      dialog.returnValue = '';
      dialog.showModal();
    });
  }
  // Resolves true when nothing would be lost or the user lets the edits to `numbers` go.
  function askDiscard(numbers) {
    if (!numbers.length) return Promise.resolve(true);
    return new Promise((resolve) => {
      $('discard-text').textContent = `Discard the edits to ${mazeList(numbers)}?`;
      const dialog = $('discard-dialog');
      dialog.onclose = () => resolve(dialog.returnValue === 'discard');
      dialog.returnValue = '';
      dialog.showModal();
    });
  }
  const unstored = () => Array.from(page.unstoredMazes());
  const kept = () => note('Nothing opened: the edits are as they were.');

  // ---- the session kept in the browser's storage (IndexedDB), one a page load
  //
  // Each page holds a lock named after its session while it lives, so a session whose lock is
  // free was left by a page that is gone (reloaded, closed, crashed) and is offered back; one
  // whose lock is held is another tab's, never offered nor written over.

  const session = {
    id: `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`,
    db: undefined, failed: false, dirty: new Set(), timer: 0, setDirty: false,
  };
  const kKeepSessions = 8;
  function storageFailed(error) {
    if (session.failed) return;
    session.failed = true;
    const why = error && (error.name || error.message) ? ` (${error.name || error.message})` : '';
    $('storage').textContent = `The browser keeps no copy of this session${why}: the work on screen is safe while the page is open; Store or download it to keep it.`;
    $('storage').hidden = false;
  }
  const done = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const finished = (tx) => new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = tx.onabort = () => reject(tx.error);
  });
  async function database() {
    if (session.db !== undefined) return session.db;
    session.db = null;
    try {
      const request = indexedDB.open('dunmarrow-sessions', 1);
      request.onupgradeneeded = () => {
        const db = request.result;
        db.createObjectStore('sessions', {keyPath: 'id'});
        db.createObjectStore('sets', {keyPath: 'id'});
        db.createObjectStore('levels', {keyPath: ['id', 'number']}).createIndex('id', 'id');
      };
      session.db = await done(request);
      if (navigator.locks) navigator.locks.request(`dunmarrow-${session.id}`, () => new Promise(() => {}));
    } catch (error) {
      storageFailed(error);
    }
    return session.db;
  }
  function remember(number) {
    if (number > 0) session.dirty.add(number);
    // Written after the input settles, so a stroke's frames never wait for the storage.
    clearTimeout(session.timer);
    session.timer = setTimeout(() => { writeSession().catch(storageFailed); }, 300);
  }
  async function writeSession() {
    if (session.failed || !page.hasSet()) return;
    const db = await database();
    if (!db) return;
    const tx = db.transaction(['sessions', 'sets', 'levels'], 'readwrite');
    if (session.setDirty) {
      session.setDirty = false;
      const files = Array.from(page.sessionSet(), (f) => ({name: f.name, role: f.role, bytes: f.bytes}));
      tx.objectStore('sets').put({id: session.id, files});
      tx.objectStore('levels').delete(IDBKeyRange.bound([session.id, -Infinity], [session.id, Infinity]));
    }
    for (const number of session.dirty) {
      const bytes = page.sessionMaze(number);
      if (bytes && bytes.length) tx.objectStore('levels').put({id: session.id, number, bytes});
      else tx.objectStore('levels').delete([session.id, number]);
    }
    session.dirty.clear();
    tx.objectStore('sessions').put({id: session.id, time: Date.now(), maze: page.maze(),
      edited: Array.from(page.pendingMazes()), kept: Array.from(page.sessionMazes())});
    await finished(tx);
    // How many times the session was written, for whoever waits on it.
    document.body.dataset.sessionWrites = String(Number(document.body.dataset.sessionWrites || 0) + 1);
  }
  async function forget(db, id) {
    const tx = db.transaction(['sessions', 'sets', 'levels'], 'readwrite');
    tx.objectStore('sessions').delete(id);
    tx.objectStore('sets').delete(id);
    tx.objectStore('levels').delete(IDBKeyRange.bound([id, -Infinity], [id, Infinity]));
    await finished(tx);
  }
  // Offers the newest session a page that is gone left with edits; drops those beyond the few
  // kept, and those with nothing edited.
  async function offerSession() {
    const db = await database();
    if (!db) return;
    const held = navigator.locks ? new Set((await navigator.locks.query()).held.map((l) => l.name)) : new Set();
    const all = (await done(db.transaction('sessions').objectStore('sessions').getAll()))
      .filter((s) => s.id !== session.id && !held.has(`dunmarrow-${s.id}`))
      .sort((a, b) => b.time - a.time);
    const left = all.filter((s) => s.edited.length);
    for (const s of all.filter((s) => !s.edited.length).concat(left.slice(kKeepSessions))) await forget(db, s.id);
    const offered = left[0];
    if (!offered) return;
    const time = new Date(offered.time).toLocaleTimeString([], {hour: '2-digit', minute: '2-digit', hour12: false});
    $('restore-text').textContent = `Restore the session of ${time}: ${mazeList(offered.edited)} edited?`;
    $('restore').hidden = false;
    $('restore-yes').onclick = () => restoreSession(db, offered).catch((error) => say(`The session could not be restored: ${error}`));
    $('restore-no').onclick = async () => {
      $('restore').hidden = true;
      await forget(db, offered.id).catch(storageFailed);
      note('The last session was let go.');
    };
  }
  async function restoreSession(db, offered) {
    if (!await askDiscard(unstored())) { kept(); return; }
    const tx = db.transaction(['sets', 'levels']);
    const set = done(tx.objectStore('sets').get(offered.id));
    const levels = done(tx.objectStore('levels').index('id').getAll(IDBKeyRange.only(offered.id)));
    const [files, mazes] = [await set, await levels];
    if (!files) { say('The session could not be restored: its ROM set was not kept.'); return; }
    const checked = page.checkSet(files.files, files.files.map((f) => f.role));
    if (!checked.ok) { say(checked.message); return; }
    $('restore').hidden = true;
    setOpened(page.takeCheckedSet(), false);
    for (const m of mazes) {
      const restored = page.restoreMaze(m.number, m.bytes);
      if (!restored.ok) { say(restored.message); continue; }
      session.dirty.add(m.number);
    }
    const open = offered.maze > 0 ? offered.maze : (mazes[0] && mazes[0].number);
    if (open) openMaze(open); else showLevel();
    remember(0);
    await forget(db, offered.id);
    note(`Session restored: ${mazeList(offered.edited)} edited.`);
    document.body.dataset.restored = String(mazes.length);
  }

  // ---- the ROM set and the maze browser

  // Opens a set from files in any order; asks which file is which only where the core cannot
  // tell, and before edits not yet stored would go. `given` holds roles already known.
  async function openSet(files, given = null) {
    if (files.length === 1 && core.isZipArchive(files[0].bytes)) return openArchive(files[0]);
    const roles = given || files.map(() => '');
    for (;;) {
      const checked = page.checkSet(files, roles);
      if (checked.ok) break;
      if (!checked.ask) { say(checked.message); return false; }
      const chosen = await ask(checked.message, checked.ask);
      if (chosen === null) { say('No ROM set opened.'); return false; }
      // The user's answer names one file's role; the other of the two takes the other.
      roles[files.findIndex((f) => f.name === chosen)] = checked.role;
    }
    if (!await askDiscard(unstored())) { kept(); return false; }
    setOpened(page.takeCheckedSet());
    return true;
  }

  // ---- a set kept as a zip archive: its deflated members inflated by the browser's own raw
  // deflate, never past the size the archive declares, then the roles found by the core

  async function inflateRaw(bytes, size) {
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const out = new Uint8Array(size);
    let made = 0;
    for (;;) {
      let step;
      try { step = await reader.read(); } catch { return new Uint8Array(0); }
      if (step.done) return made === size ? out : new Uint8Array(0);
      if (made + step.value.length > size) { reader.cancel(); return new Uint8Array(0); }
      out.set(step.value, made);
      made += step.value.length;
    }
  }

  async function openArchive(file) {
    const listed = core.archiveDeflated(file.name, file.bytes);
    if (!listed.ok) { say(listed.message); return; }
    const inflated = [];
    for (const m of listed.deflated) inflated.push(await inflateRaw(file.bytes.subarray(m.at, m.at + m.length), m.size));
    const said = [];
    for (;;) {
      const checked = page.checkArchive(file.name, file.bytes, inflated, said);
      if (checked.ok) break;
      if (!checked.ask) { say(checked.message); return; }
      const chosen = await ask(checked.message, checked.ask);
      if (chosen === null) { say('No ROM set opened.'); return; }
      said.push({role: checked.role, member: chosen});
    }
    if (!await askDiscard(unstored())) { kept(); return; }
    setOpened(page.takeCheckedSet());
  }

  function setOpened(opened, tell = true) {
    $('set-names').textContent = opened.names.join(', ');
    // 6A and 6B given with the set are the hero chips.
    const hero = opened.heroA ? [opened.heroA, opened.heroB] : null;
    if (hero) {
      state.hero = hero;
      $('hero-names').textContent = hero.map((f) => f.name).join(', ');
    }
    const heroNote = hero ? `; ${hero[0].name} and ${hero[1].name} as the hero chips` : '';
    if (opened.warning) say(opened.warning); else if (tell) note(`ROM set opened: ${opened.names.join(', ')}${heroNote}`);
    state.levelShown = true;
    state.stored = null;
    handles.chips = new Map();
    handles.level = null;
    clearStore();
    session.setDirty = true;
    session.dirty.clear();
    showMazes();
    const first = page.mazes().find((m) => m.present);
    if (first) openMaze(first.number);
    remember(0);
  }

  function mazeName(m, edited) {
    const marks = [];
    if (!m.present) marks.push(`in ${m.place}, not given`);
    else if (!m.clean) marks.push('probably garbled');
    if (m.inMazePair) marks.push(m.place);
    if (edited) marks.push('edited');
    return `Maze ${m.number}${marks.map((t) => `, ${t}`).join('')}`;
  }

  let mazeInfo = [];
  function showMazes() {
    const box = $('mazes');
    box.replaceChildren();
    const thumbs = page.thumbnails();
    const side = thumbs.size, bytes = side * side * 4;
    mazeInfo = page.mazes();
    $('empty').hidden = mazeInfo.length > 0;
    mazeInfo.forEach((m, i) => {
      const item = document.createElement('button');
      item.type = 'button';
      item.className = 'maze';
      item.id = `maze-${m.number}`;
      item.dataset.rove = '';
      item.tabIndex = i === 0 ? 0 : -1;
      if (!m.present) item.classList.add('absent');
      else if (!m.clean) item.classList.add('garbled');
      item.setAttribute('aria-label', mazeName(m, false));
      item.title = item.getAttribute('aria-label');
      const thumb = document.createElement('canvas');
      thumb.width = side; thumb.height = side;
      thumb.setAttribute('aria-hidden', 'true');
      thumb.getContext('2d').putImageData(new ImageData(
          new Uint8ClampedArray(thumbs.pixels.buffer, i * bytes, bytes), side, side), 0, 0);
      const label = document.createElement('span');
      label.setAttribute('aria-hidden', 'true');
      label.textContent = m.number + (m.present && !m.clean ? ' ✗' : '') + (m.inMazePair ? ' 5A/5B' : '') +
        (m.present ? '' : ' (not given)');
      item.append(thumb, label);
      // Chosen from the keyboard (a click of detail 0), the grid takes the focus: the cells it
      // opened are what the user wants next.
      item.addEventListener('click', (event) => {
        openMaze(m.number);
        if (page.maze() !== m.number) return;
        if (event.detail === 0) grid.focus();
        else bringGridIntoView();
      });
      box.append(item);
    });
  }

  function markMazes() {
    const pending = new Set(page.pendingMazes());
    for (const item of $('mazes').children) {
      const n = Number(item.id.slice(5));
      const edited = pending.has(n);
      if (item.classList.contains('edited') !== edited) {
        item.classList.toggle('edited', edited);
        item.setAttribute('aria-label', mazeName(mazeInfo[n - 1], edited));
        item.title = item.getAttribute('aria-label');
      }
      item.classList.toggle('open', n === page.maze());
      if (n === page.maze()) item.setAttribute('aria-current', 'true'); else item.removeAttribute('aria-current');
    }
    const waiting = unstored();
    const lines = [];
    if (waiting.length) lines.push(`Edited, not yet stored: maze ${waiting.join(', ')}`);
    if (state.stored) lines.push(state.stored);
    $('pending').textContent = lines.length ? lines.join('. ') : 'No maze edited.';
  }

  // A maze chosen with the pointer where the editor lies below the list (a phone, a short
  // window): the grid it opened comes into view rather than staying off screen.
  function bringGridIntoView() {
    const box = grid.getBoundingClientRect();
    if (box.top < 0 || box.top > window.innerHeight / 2) $('editor-section').scrollIntoView();
  }

  function openMaze(n) {
    const opened = page.openMaze(n);
    if (!opened.ok) { say(opened.message); return; }
    $('editor-maze').textContent = `maze ${n}`;
    const item = $(`maze-${n}`);
    if (item && document.activeElement !== item) roveStop($('mazes'), item);
    state.selection = null;
    showLevel();
    remember(0);
  }

  // ---- the editor

  const grid = $('grid'), overlay = $('overlay'), gridBox = $('grid-box');
  const gridContext = grid.getContext('2d');
  const overlayContext = overlay.getContext('2d');

  function tilePicture(code) {
    const canvas = document.createElement('canvas');
    canvas.width = kCell; canvas.height = kCell;
    const size = kCell * kCell * 4;
    canvas.getContext('2d').putImageData(new ImageData(
        new Uint8ClampedArray(tables.tilePictures.buffer.slice(code * size, (code + 1) * size)), kCell, kCell), 0, 0);
    return canvas;
  }
  const tileCanvases = tables.tileNames.map((_, code) => tilePicture(code));

  function buildPalette() {
    const box = $('palette');
    tables.tileNames.forEach((name, code) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.setAttribute('role', 'radio');
      b.id = `tile-${code}`;
      b.dataset.rove = '';
      b.tabIndex = -1;
      b.setAttribute('aria-label', `${code}: ${name}`);
      b.title = `${code}: ${name}`;
      const c = document.createElement('canvas');
      c.width = kCell; c.height = kCell;
      c.getContext('2d').drawImage(tileCanvases[code], 0, 0);
      b.append(c);
      b.addEventListener('click', () => setBrush(code));
      box.append(b);
    });
    // A radio group: the arrows choose as they move.
    rovingFocus(box, {chosen: (b) => setBrush(Number(b.id.slice(5)))});
  }
  function setBrush(code) {
    page.setBrushTile(code);
    if (state.tool === 5) chooseTool(state.paintTool);
    brushChanged();
    for (const b of $('palette').children) b.setAttribute('aria-checked', String(b.id === `tile-${code}`));
    roveStop($('palette'), $(`tile-${code}`));
  }
  function brushChanged() {
    state.stamp = page.brush();
    drawOverlay();
    showStatus();
  }
  const isStamp = () => state.stamp && (state.stamp.columns > 1 || state.stamp.rows > 1);

  // ---- the tool bar

  const kToolNames = ['Stroke', 'Rectangle', 'Fill', 'Pick', 'Take stamp', 'Put stamp'];
  function chooseTool(tool) {
    const chosen = page.setTool(tool);
    if (!chosen.ok) { say(chosen.message); return; }
    state.tool = tool;
    if (tool <= 2) state.paintTool = tool;
    for (let k = 0; k < kToolNames.length; ++k) $(`tool-${k}`).setAttribute('aria-pressed', String(k === tool));
    brushChanged();
  }
  function turn(how) {
    page.turn(how);
    brushChanged();
  }
  function toggleGridLines() {
    state.gridLines = !state.gridLines;
    $('grid-lines').setAttribute('aria-pressed', String(state.gridLines));
    drawOverlay();
  }
  function buildTools() {
    const bar = $('tools');
    for (const b of bar.querySelectorAll('button')) { b.dataset.rove = ''; b.tabIndex = -1; }
    $('tool-0').tabIndex = 0;
    kToolNames.forEach((name, k) => {
      $(`tool-${k}`).setAttribute('aria-label', `${name} (${k + 1})`);
      $(`tool-${k}`).addEventListener('click', () => chooseTool(k));
    });
    rovingFocus(bar, {linear: true});
    $('mirror-x').addEventListener('click', () => turn(0));
    $('mirror-y').addEventListener('click', () => turn(1));
    $('turn-cw').addEventListener('click', () => turn(2));
    $('turn-ccw').addEventListener('click', () => turn(3));
    $('grid-lines').addEventListener('click', toggleGridLines);
  }

  function buildHeader() {
    const bits = $('header-bits');
    tables.headerBits.forEach((label, i) => {
      const l = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.id = `bit-${i}`;
      box.dataset.rove = '';
      box.tabIndex = i === 0 ? 0 : -1;
      // The bits with no name of their own are named by their place in the header.
      if (/^\d+$/.test(label)) box.setAttribute('aria-label', `Header bit ${label} (unnamed)`);
      box.addEventListener('change', () => { if (page.setHeaderBit(i, box.checked)) edited(); });
      l.append(box, ' ', label);
      bits.append(l);
    });
    rovingFocus(bits);
    const nibbles = $('nibbles');
    tables.nibbleFields.forEach((label, i) => {
      const l = document.createElement('label');
      const input = document.createElement('input');
      input.type = 'number'; input.min = 0; input.max = 15; input.id = `nibble-${i}`;
      input.addEventListener('change', () => {
        const v = Math.max(0, Math.min(15, Math.trunc(Number(input.value)) || 0));
        input.value = v;
        if (page.setNibble(i, v)) edited();
      });
      l.append(label, ' ', input);
      nibbles.append(l);
    });
  }
  function showHeader() {
    tables.headerBits.forEach((_, i) => { $(`bit-${i}`).checked = page.headerBit(i); });
    tables.nibbleFields.forEach((_, i) => { $(`nibble-${i}`).value = page.nibble(i); });
  }

  // ---- zoom: fit to the width by default, whole factors where they fit, sharp pixels always

  // The whole grid in view: as wide as its box, and no taller than the window where the window
  // leaves room for the grid at 1x.
  const besideQuery = window.matchMedia('(min-width: 900px)');
  function fitScale() {
    const editor = gridBox.parentElement;
    const side = besideQuery.matches ? 19 * parseFloat(getComputedStyle(document.documentElement).fontSize) + 16 : 0;
    const width = (editor.clientWidth - side) || kSide;
    const height = window.innerHeight - 16;
    const s = Math.min(width, Math.max(height, kSide)) / kSide;
    return s >= 1 ? Math.floor(s) : s;
  }
  function applyScale(s) {
    state.scale = Math.max(0.25, Math.min(8, s));
    for (const c of [grid, overlay]) {
      c.style.width = `${kSide * state.scale}px`;
      c.style.height = `${kSide * state.scale}px`;
    }
  }
  function setZoom(z) {
    state.zoom = z;
    applyScale(z === 'fit' ? fitScale() : Number(z));
    drawOverlay();
  }
  // A new scale with the grid point under (x, y) of the viewport kept there, or, for two
  // fingers, the point they started on kept under where they are now.
  function zoomAbout(s, x, y, from = null) {
    const rect = grid.getBoundingClientRect();
    const point = from || {gx: (x - rect.left) / state.scale, gy: (y - rect.top) / state.scale};
    applyScale(s);
    state.zoom = 'free';
    $('zoom').value = '';
    const box = gridBox.getBoundingClientRect();
    gridBox.scrollLeft = point.gx * state.scale - (x - box.left);
    gridBox.scrollTop = point.gy * state.scale - (y - box.top);
    drawOverlay();
    return point;
  }

  function paintGrid() {
    const p = page.picture();
    const view = new Uint8ClampedArray(core.HEAPU8.buffer, p.pointer, p.length);
    gridContext.putImageData(new ImageData(view, p.width, p.height), 0, 0);
  }

  const cellRect = (a, b) => {
    const l = Math.min(a.column, b.column), t = Math.min(a.row, b.row);
    const first = page.cellBox(l, t);
    return {x: first.x, y: first.y, width: (Math.abs(a.column - b.column) + 1) * kCell,
      height: (Math.abs(a.row - b.row) + 1) * kCell};
  };
  // The overlay: grid lines, the cell under the pointer, the keyboard's cursor and rectangle,
  // and the gesture's preview, in grid pixels.
  function drawOverlay() {
    overlayContext.clearRect(0, 0, overlay.width, overlay.height);
    if (state.gridLines) {
      overlayContext.fillStyle = 'rgba(255, 255, 255, 0.22)';
      for (let k = 1; k < kSide / kCell; ++k) {
        overlayContext.fillRect(k * kCell, 0, 1, kSide);
        overlayContext.fillRect(0, k * kCell, kSide, 1);
      }
    }
    const focused = document.activeElement === grid;
    // The stamp goes where the pointer or the keyboard's cursor is.
    const at = state.hover || (focused ? state.cursor : null);
    const preview = at ? page.preview(at.column, at.row, true) : page.preview(0, 0, false);
    if (preview.kind === 'rectangle' || (preview.kind === 'stamp' && isStamp())) {
      overlayContext.globalAlpha = preview.kind === 'rectangle' ? 0.6 : 0.55;
      for (const t of preview.tiles) overlayContext.drawImage(tileCanvases[t.code], t.x, t.y);
      overlayContext.globalAlpha = 1;
    }
    if (preview.kind === 'pick' || preview.kind === 'capture') {
      const b = preview.box;
      overlayContext.strokeStyle = '#2a6fdb';
      overlayContext.lineWidth = 2;
      overlayContext.strokeRect(b.x, b.y, b.width, b.height);
    }
    if (state.hover && !state.gesture) {
      const b = page.cellBox(state.hover.column, state.hover.row);
      overlayContext.fillStyle = 'rgba(255, 255, 255, 0.28)';
      overlayContext.fillRect(b.x, b.y, b.width, b.height);
    }
    if (focused && state.selection) {
      const b = cellRect(state.selection, state.cursor);
      overlayContext.fillStyle = 'rgba(42, 111, 219, 0.3)';
      overlayContext.fillRect(b.x, b.y, b.width, b.height);
      overlayContext.strokeStyle = '#2a6fdb';
      overlayContext.lineWidth = 2;
      overlayContext.strokeRect(b.x + 1, b.y + 1, b.width - 2, b.height - 2);
    }
    if (focused) {
      const b = page.cellBox(state.cursor.column, state.cursor.row);
      overlayContext.strokeStyle = '#ffcc00';
      overlayContext.lineWidth = 2;
      overlayContext.strokeRect(b.x + 1, b.y + 1, b.width - 2, b.height - 2);
    }
  }

  function showStatus() {
    const at = state.hover || state.cursor;
    const info = page.info(at.column, at.row);
    $('status').textContent = `${info.pointer} · ${info.brush}`;
    return info;
  }

  function showLint(info) {
    const list = $('lint');
    // Before a set or a level is opened there is no level to find problems in.
    if (!state.levelShown) { list.replaceChildren(); return; }
    list.replaceChildren(...info.problems.map((t) => { const li = document.createElement('li'); li.textContent = t; return li; }));
    if (!list.children.length) { const li = document.createElement('li'); li.textContent = 'none'; list.append(li); }
  }

  function showLevel() {
    paintGrid();
    drawOverlay();
    showHeader();
    showLint(showStatus());
    const budget = page.budget();
    if ($('budget').textContent !== budget) $('budget').textContent = budget;
    $('undo').disabled = !page.canUndo();
    $('redo').disabled = !page.canRedo();
    $('store').disabled = !page.hasSet();
    markMazes();
  }

  // After any change: repaint what the core now holds, and keep it in the session.
  function edited() {
    showLevel();
    remember(page.maze());
  }

  // ---- the pointer: a mouse or pen uses the chosen tool (Shift, Ctrl and the right button as
  // in TILEWRIGHT); one finger the chosen tool, a long press picks, two fingers pan and zoom

  // The pointer in the grid picture's own pixels, whatever the zoom.
  function gridPixel(event) {
    const rect = grid.getBoundingClientRect();
    const scale = grid.width / rect.width;
    return [(event.clientX - rect.left) * scale, (event.clientY - rect.top) * scale];
  }
  function cellOf(event) {
    const [x, y] = gridPixel(event);
    return {column: Math.floor(x / kCell), row: Math.floor(y / kCell) - 1};
  }

  function startGesture(e) {
    const pressed = page.press(...gridPixel(e), e.button, e.shiftKey, e.ctrlKey || e.metaKey);
    state.gesture = pressed.started;
    state.gestureId = e.pointerId;
    if (pressed.cells) paintGrid();
    drawOverlay();
  }
  function endGesture(cancelled) {
    if (!state.gesture) return;
    state.gesture = false;
    state.gestureId = null;
    if (cancelled) {
      if (page.cancelGesture()) edited(); else drawOverlay();
      return;
    }
    const ended = page.release();
    if (ended.picked >= 0) {
      setBrush(ended.picked);
      if (state.tool === 3) chooseTool(state.paintTool);
    } else if (ended.captured) {
      brushChanged();
      if (state.tool === 4) chooseTool(5);
    }
    if (ended.stroke || ended.cells) edited(); else drawOverlay();
  }

  const distance = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);
  const middle = (a, b) => ({x: (a.x + b.x) / 2, y: (a.y + b.y) / 2});
  function clearLongPress() {
    if (state.longPress) clearTimeout(state.longPress.timer);
    state.longPress = null;
  }
  // A finger held still: what it painted goes back and the cell under it is the brush.
  function longPress(id) {
    const held = state.longPress;
    state.longPress = null;
    if (!held || held.id !== id || !state.gesture) return;
    state.gesture = false;
    state.gestureId = null;
    page.cancelGesture();
    state.spent.add(id);
    const picked = page.keyPick(held.cell.column, held.cell.row);
    edited();
    if (picked >= 0) { setBrush(picked); note(`Picked ${tables.tileNames[picked]} (${picked}) as the brush.`); }
  }
  function touchDown(e) {
    state.touches.set(e.pointerId, {x: e.clientX, y: e.clientY});
    if (state.touches.size === 1) {
      startGesture(e);
      state.longPress = {id: e.pointerId, x: e.clientX, y: e.clientY, cell: cellOf(e),
        timer: setTimeout(() => longPress(e.pointerId), kLongPress)};
      return;
    }
    // A second finger: what the first painted goes back, and the two pan and zoom.
    clearLongPress();
    if (state.gesture) {
      state.gesture = false;
      state.gestureId = null;
      if (page.cancelGesture()) edited();
    }
    for (const id of state.touches.keys()) state.spent.add(id);
    const [a, b] = Array.from(state.touches.values());
    const m = middle(a, b);
    const rect = grid.getBoundingClientRect();
    state.pinch = {d: distance(a, b), scale: state.scale,
      from: {gx: (m.x - rect.left) / state.scale, gy: (m.y - rect.top) / state.scale}};
  }
  function touchMove(e) {
    if (!state.touches.has(e.pointerId)) return true;
    state.touches.set(e.pointerId, {x: e.clientX, y: e.clientY});
    if (state.pinch && state.touches.size >= 2) {
      const [a, b] = Array.from(state.touches.values());
      const m = middle(a, b);
      zoomAbout(state.pinch.scale * distance(a, b) / state.pinch.d, m.x, m.y, state.pinch.from);
      return false;
    }
    const held = state.longPress;
    if (held && held.id === e.pointerId && distance(held, {x: e.clientX, y: e.clientY}) > kStill) clearLongPress();
    return !state.spent.has(e.pointerId);
  }
  function touchUp(e, cancelled) {
    state.touches.delete(e.pointerId);
    if (state.longPress && state.longPress.id === e.pointerId) clearLongPress();
    if (state.touches.size < 2) state.pinch = null;
    const spent = state.spent.delete(e.pointerId);
    if (!spent && e.pointerId === state.gestureId) endGesture(cancelled);
  }

  grid.addEventListener('contextmenu', (e) => e.preventDefault());
  grid.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    grid.setPointerCapture(e.pointerId);
    if (e.pointerType === 'touch') { touchDown(e); return; }
    if (e.button === 1) {
      state.pan = {x: e.clientX, y: e.clientY, left: gridBox.scrollLeft, top: gridBox.scrollTop};
      return;
    }
    if (state.gesture) return;
    startGesture(e);
  });
  grid.addEventListener('pointermove', (e) => {
    if (state.pan) {
      gridBox.scrollLeft = state.pan.left - (e.clientX - state.pan.x);
      gridBox.scrollTop = state.pan.top - (e.clientY - state.pan.y);
      return;
    }
    if (e.pointerType === 'touch' && !touchMove(e)) return;
    if (state.gesture && e.pointerId !== state.gestureId) return;
    const moved = page.move(...gridPixel(e));
    const changed = !state.hover || state.hover.column !== moved.column || state.hover.row !== moved.row;
    state.hover = {column: moved.column, row: moved.row};
    if (moved.cells) paintGrid();
    if (changed) drawOverlay();
    if (changed) showStatus();
  });
  grid.addEventListener('pointerleave', (e) => {
    if (e.pointerType === 'touch') return;
    state.hover = null; drawOverlay(); showStatus();
  });
  grid.addEventListener('pointerup', (e) => {
    if (state.pan && e.button === 1) { state.pan = null; return; }
    if (e.pointerType === 'touch') { touchUp(e, false); return; }
    if (e.pointerId === state.gestureId) endGesture(false);
  });
  grid.addEventListener('pointercancel', (e) => {
    state.pan = null;
    if (e.pointerType === 'touch') { touchUp(e, true); return; }
    endGesture(true);
  });
  // The wheel scrolls; with Ctrl (a pinch on a touchpad) it zooms about the pointer.
  gridBox.addEventListener('wheel', (e) => {
    if (!e.ctrlKey) return;
    e.preventDefault();
    zoomAbout(state.scale * Math.exp(-e.deltaY * 0.0025), e.clientX, e.clientY);
  }, {passive: false});
  grid.addEventListener('focus', drawOverlay);
  grid.addEventListener('blur', drawOverlay);

  // ---- the keyboard on the grid: the cell cursor, Shift+arrows a rectangle, Space or Enter
  // uses it (the brush at the cursor, or the rectangle filled), F fills, K picks, C takes a stamp

  function gridKey(e) {
    const moves = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]};
    const c = state.cursor;
    if (moves[e.key]) {
      const [dc, dr] = moves[e.key];
      if (e.shiftKey && !state.selection) state.selection = {...c};
      if (!e.shiftKey) state.selection = null;
      state.cursor = {
        column: Math.max(0, Math.min(kColumns - 1, c.column + dc)),
        row: Math.max(0, Math.min(kRows - 1, c.row + dr)),
      };
      drawOverlay();
      showStatus();
      return true;
    }
    const area = state.selection || c;
    const key = e.key.toLowerCase();
    if (e.key === ' ' || e.key === 'Enter') {
      if (state.selection) {
        if (page.keyRectangle(area.column, area.row, c.column, c.row)) edited();
      } else if (state.tool === 2) {
        if (page.keyFill(c.column, c.row)) edited();
      } else if (state.tool === 3) {
        const picked = page.keyPick(c.column, c.row);
        if (picked >= 0) { setBrush(picked); chooseTool(state.paintTool); }
      } else if (state.tool === 4) {
        if (page.keyCapture(c.column, c.row, c.column, c.row)) brushChanged();
      } else if (page.placeBrush(c.column, c.row)) {
        edited();
      }
    } else if (key === 'f' && !e.ctrlKey && !e.metaKey) {
      if (page.keyFill(c.column, c.row)) edited();
    } else if (key === 'k') {
      const picked = page.keyPick(c.column, c.row);
      if (picked >= 0) setBrush(picked);
    } else if (key === 'c' && !e.ctrlKey && !e.metaKey) {
      if (page.keyCapture(area.column, area.row, c.column, c.row)) {
        brushChanged();
        if (page.hasStamp()) chooseTool(5);
      }
    } else if (e.key === 'Escape' && (state.selection || state.gesture)) {
      state.selection = null;
      endGesture(true);
      drawOverlay();
    } else {
      return false;
    }
    state.selection = null;
    drawOverlay();
    return true;
  }
  grid.addEventListener('keydown', (e) => {
    if (state.gesture && e.key !== 'Escape') return;
    if (gridKey(e)) { e.preventDefault(); e.stopPropagation(); }
  });

  function undo() { if (page.undo()) edited(); else showLevel(); }
  function redo() { if (page.redo()) edited(); else showLevel(); }
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);

  // ---- shortcuts anywhere but in a field: X, Y, Z and Shift+Z mirror and turn the brush, as in
  // TILEWRIGHT; 1 to 6 choose a tool; G the grid lines; ? the list of them all

  const kShortcuts = [
    ['Tab', 'moves between the controls; in the mazes, the tools, the tiles and the level settings the arrow keys move'],
    ['Arrow keys', 'move the cell cursor on the grid'],
    ['Shift+arrow keys', 'mark a rectangle from the cell cursor'],
    ['Space or Enter', 'puts the brush at the cell cursor, fills the rectangle marked, or uses the tool'],
    ['F', 'fills the region under the cell cursor with the tile'],
    ['K', 'picks the tile under the cell cursor'],
    ['C', 'takes the rectangle marked (or the cell) as the stamp'],
    ['Escape', 'drops the rectangle marked, or cancels a gesture'],
    ['1 to 6', 'choose the tool: stroke, rectangle, fill, pick, take stamp, put stamp'],
    ['X, Y', 'mirror the brush left to right, top to bottom'],
    ['Z, Shift+Z', 'turn the brush clockwise, anticlockwise'],
    ['Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y', 'undo, redo'],
    ['Ctrl+C, Ctrl+V', 'copy the stamp as text, paste a stamp'],
    ['G', 'shows or hides the grid lines'],
    ['Shift (mouse)', 'draws a rectangle; Ctrl fills; the right button picks, or takes a stamp when dragged'],
    ['Wheel, Ctrl+wheel, middle button', 'scroll; zoom about the pointer; pan'],
    ['One finger, two fingers', 'use the tool; pan and zoom. A long press picks'],
    ['?', 'shows this list'],
  ];
  function showHelp() {
    const list = $('help-list');
    if (!list.children.length) {
      for (const [keys, what] of kShortcuts) {
        const dt = document.createElement('dt'); dt.textContent = keys;
        const dd = document.createElement('dd'); dd.textContent = what;
        list.append(dt, dd);
      }
    }
    $('help-dialog').showModal();
  }
  $('help').addEventListener('click', showHelp);

  const kTurns = {x: 0, y: 1, z: 2};
  document.addEventListener('keydown', (e) => {
    const t = e.target;
    const typing = (t instanceof HTMLInputElement && t.type === 'number') || t instanceof HTMLSelectElement ||
                   document.querySelector('dialog[open]');
    if (typing || state.gesture) return;
    const key = e.key.toLowerCase();
    if (!(e.ctrlKey || e.metaKey || e.altKey)) {
      const turned = kTurns[key];
      if (turned !== undefined) turn(turned === 2 && e.shiftKey ? 3 : turned);
      else if (e.key >= '1' && e.key <= '6') chooseTool(Number(e.key) - 1);
      else if (key === 'g') toggleGridLines();
      else if (e.key === '?') showHelp();
      else return;
      e.preventDefault();
      return;
    }
    if (!(e.ctrlKey || e.metaKey)) return;
    if (key === 'z' && !e.shiftKey) { undo(); e.preventDefault(); }
    else if ((key === 'z' && e.shiftKey) || key === 'y') { redo(); e.preventDefault(); }
  });
  // The clipboard carries the stamp as text (a tile as the brush: the whole level).
  document.addEventListener('copy', (e) => {
    if (e.target instanceof HTMLInputElement) return;
    e.clipboardData.setData('text/plain', page.copyText());
    e.preventDefault();
    note('Stamp copied as text.');
  });
  document.addEventListener('paste', (e) => {
    if (e.target instanceof HTMLInputElement) return;
    const pasted = page.pasteText(e.clipboardData.getData('text/plain'));
    e.preventDefault();
    if (!pasted.ok) { say(pasted.message); return; }
    brushChanged();
    note('Stamp pasted: it is the brush now.');
  });
  $('zoom').addEventListener('change', () => { if ($('zoom').value) setZoom($('zoom').value); });
  const refit = () => { if (state.zoom === 'fit') setZoom('fit'); };
  new ResizeObserver(refit).observe(gridBox.parentElement);
  window.addEventListener('resize', refit);

  // ---- level files

  async function openLevel(files) {
    const read = await readFiles(files);
    if (!read) return false;
    const {name, bytes} = read[0];
    const checked = page.checkLevelFile(name, bytes);
    if (!checked.ok) { say(checked.message); return false; }
    const here = unstored().filter((n) => n === page.maze());
    if (!await askDiscard(here)) { kept(); return false; }
    const opened = page.openLevelFile(name, bytes);
    if (!opened.ok) { say(opened.message); return false; }
    state.levelShown = true;
    handles.level = null;
    note(`${name} opened`);
    edited();
    return true;
  }
  $('level-file').addEventListener('change', (e) => { openLevel(e.target.files); e.target.value = ''; });
  $('download-level').addEventListener('click', () => {
    saveNow(page.levelFile());
    markMazes();
  });

  // ---- storing into the set: Store keeps every maze in its bank; a maze that outgrew its bank
  // goes into a 5A/5B slot only when the user chooses the second action

  function clearStore() {
    state.lastStore = null;
    $('store-report').replaceChildren();
    $('store-downloads').replaceChildren();
    $('store-slot').hidden = true;
  }
  function store(slots) {
    const stored = page.store(slots);
    clearStore();
    if (!stored.ok) {
      say(stored.message);
      if (stored.slot) $('store-slot').hidden = false;
      return;
    }
    $('store-report').replaceChildren(...stored.report.map((t) => { const li = document.createElement('li'); li.textContent = t; return li; }));
    offerDownloads($('store-downloads'), stored.downloads);
    state.lastStore = stored.downloads;
    const chips = stored.downloads.filter((d) => d.name.endsWith('.bin')).map((d) => d.name);
    state.stored = `Stored ${mazeList(Array.from(stored.stored))} in ${chips.join(', ')}: download them, or the patches, below`;
    markMazes();
    note('Stored: download the new chips or the patches below.');
    $('store-downloads').querySelector('a').focus();
  }
  $('store').addEventListener('click', () => store(false));
  $('store-slot').addEventListener('click', () => store(true));

  // ---- BPS

  async function takeBps(kind, files) {
    const read = await readFiles(files);
    if (!read) return;
    state.bps[kind] = read[0];
    $('bps-names').textContent = ['source', 'patch'].map((k) => state.bps[k] ? state.bps[k].name : '—').join(' + ');
  }
  $('bps-source').addEventListener('change', (e) => { takeBps('source', e.target.files); e.target.value = ''; });
  $('bps-patch').addEventListener('change', (e) => { takeBps('patch', e.target.files); e.target.value = ''; });
  $('bps-apply').addEventListener('click', () => {
    $('bps-downloads').replaceChildren();
    const {source, patch} = state.bps;
    if (!source || !patch) { say('Give an image and a patch first.'); return; }
    const applied = core.applyPatch(source.name, source.bytes, patch.name, patch.bytes);
    if (!applied.ok) { say(applied.message); return; }
    offerDownloads($('bps-downloads'), [applied.download]);
    if (applied.warnings && applied.warnings.length) say(applied.warnings.join(' ')); else note(`${patch.name} applied to ${source.name}`);
  });

  // ---- hero attributes

  function buildHero() {
    const box = $('hero-boxes');
    tables.attributeBoxes.forEach((b, i) => {
      const l = document.createElement('label');
      const select = document.createElement('select');
      select.id = `hero-${i}`;
      select.disabled = !b.enabled;
      select.setAttribute('aria-label', b.caption);
      select.append(new Option(b.caption, '-1'), ...b.items.map((item, k) => new Option(item, String(k))));
      l.append(b.caption, select);
      box.append(l);
    });
  }
  const heroPositions = () => tables.attributeBoxes.map((_, i) => Number($(`hero-${i}`).value));
  async function openAttributes(files) {
    const read = await readFiles(files);
    if (!read) return false;
    const opened = core.openAttributeFile(read[0].name, read[0].bytes);
    if (!opened.ok) { say(opened.message); return false; }
    opened.positions.forEach((p, i) => { $(`hero-${i}`).value = String(p); });
    note(`${read[0].name} opened`);
    handles.atr = null;
    $('atr-in-place').hidden = true;
    return true;
  }
  $('atr-file').addEventListener('change', (e) => { openAttributes(e.target.files); e.target.value = ''; });
  $('atr-save').addEventListener('click', () => saveNow(core.attributeFile(heroPositions())));
  // The pair is checked as it is given, so a bad chip is said now, not at Apply.
  $('hero-chips').addEventListener('change', async (e) => {
    const read = await readFiles(e.target.files);
    e.target.value = '';
    if (!read) return;
    const checked = core.checkHeroChips(read);
    if (!checked.ok) { say(checked.message); return; }
    state.hero = [checked.a, checked.b];
    $('hero-names').textContent = state.hero.map((f) => f.name).join(', ');
    note(`${checked.a.name} and ${checked.b.name} opened as 6A and 6B`);
  });
  $('hero-apply').addEventListener('click', () => {
    $('hero-downloads').replaceChildren();
    if (!state.hero) { say('Give 6A and 6B first.'); return; }
    const [a, b] = state.hero;
    const applied = core.applyAttributes(heroPositions(), a.name, a.bytes, b.name, b.bytes);
    if (!applied.ok) { say(applied.message); return; }
    offerDownloads($('hero-downloads'), applied.downloads);
    note('Attributes applied: download the new 6A and 6B below.');
  });


  // ---- saving back to the files opened, where the browser lets the page (File System Access):
  // the same bytes as the downloads, written over the file the user picked

  const canPick = typeof window.showOpenFilePicker === 'function';
  const handles = {level: null, atr: null, chips: new Map()};  // chips: file name -> handle
  async function pickFiles(multiple) {
    try {
      const picked = await window.showOpenFilePicker({multiple});
      return await Promise.all(picked.map(async (handle) => ({file: await handle.getFile(), handle})));
    } catch (error) {
      if (error.name !== 'AbortError') say(`The files could not be opened: ${error.message}`);
      return null;
    }
  }
  // The input's chooser replaced by the browser's picker, which gives files that can be written.
  function pickInstead(input, multiple, opened) {
    if (!canPick) return;
    input.addEventListener('click', async (e) => {
      e.preventDefault();
      const picked = await pickFiles(multiple);
      if (picked) await opened(picked);
    });
  }
  async function writeBack(handle, bytes) {
    const writable = await handle.createWritable();
    await writable.write(bytes);
    await writable.close();
  }
  // The chips Store made, each written over the file its role was opened from.
  function chipTargets() {
    if (!state.lastStore) return [];
    const byRole = new Map(Array.from(page.sessionSet(), (f) => [f.role, f.name]));
    return state.lastStore.filter((d) => /^new-.*\.bin$/.test(d.name)).map((d) => {
      const name = byRole.get(d.name.slice(4, -4));
      return {download: d, name, handle: name && handles.chips.get(name)};
    }).filter((t) => t.handle);
  }
  async function saveInPlace() {
    try {
      if (handles.level && handles.level.maze === page.maze()) {
        await writeBack(handles.level.handle, page.levelFile().bytes);
        markMazes();
        note(`Saved in place: ${handles.level.handle.name}`);
        return;
      }
      const targets = chipTargets();
      if (targets.length) {
        for (const t of targets) await writeBack(t.handle, t.download.bytes);
        note(`Saved in place: ${targets.map((t) => t.name).join(', ')}`);
        return;
      }
      say('Nothing open here came from a file the page may write: Store, then use the downloads.');
    } catch (error) {
      say(`Not saved in place: ${error.message}; the downloads hold the same bytes.`);
    }
  }
  if (canPick) $('save-in-place').hidden = false;
  $('save-in-place').addEventListener('click', saveInPlace);
  $('atr-in-place').addEventListener('click', async () => {
    try {
      await writeBack(handles.atr, core.attributeFile(heroPositions()).bytes);
      note(`Saved in place: ${handles.atr.name}`);
    } catch (error) {
      say(`Not saved in place: ${error.message}; Download .atr gives the same bytes.`);
    }
  });
  pickInstead($('set-files'), true, async (picked) => {
    const read = await readFiles(picked.map((p) => p.file));
    if (read && await openSet(read)) handles.chips = new Map(picked.map((p) => [p.file.name, p.handle]));
  });
  pickInstead($('level-file'), false, async (picked) => {
    if (await openLevel([picked[0].file])) handles.level = {handle: picked[0].handle, maze: page.maze()};
  });
  pickInstead($('atr-file'), false, async (picked) => {
    if (await openAttributes([picked[0].file])) {
      handles.atr = picked[0].handle;
      $('atr-in-place').hidden = false;
    }
  });
  document.addEventListener('keydown', (e) => {
    if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 's' && !e.shiftKey) {
      e.preventDefault();
      if (canPick) saveInPlace();
    }
  });

  // ---- opening: the file picker, dropped files, the sample set

  $('set-files').addEventListener('change', async (e) => {
    const read = await readFiles(e.target.files);
    e.target.value = '';
    if (read) openSet(read);
  });
  $('sample-set').addEventListener('click', async () => {
    const checked = page.openSampleSet();
    if (!checked.ok) { say(checked.message); return; }
    if (!await askDiscard(unstored())) { kept(); return; }
    setOpened(page.takeCheckedSet());
    $('hero-names').textContent = '6A.bin, 6B.bin (sample)';
  });
  // Dropped files: a .lvl opens in the editor, a .atr in the hero boxes, anything else is a set.
  document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dropping'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    const files = Array.from(e.dataTransfer.files);
    if (!files.length) return;
    if (files.length === 1 && /\.lvl$/i.test(files[0].name)) { openLevel(files); return; }
    if (files.length === 1 && /\.atr$/i.test(files[0].name)) { openAttributes(files); return; }
    const read = await readFiles(files);
    if (read) openSet(read);
  });

  // An edit not yet downloaded nor stored: the browser asks before the page goes.
  window.addEventListener('beforeunload', (e) => {
    if (page.unsaved()) { e.preventDefault(); e.returnValue = ''; }
  });

  rovingFocus($('mazes'));
  buildPalette();
  buildTools();
  buildHeader();
  buildHero();
  setBrush(page.brush().cells[0]);  // the core's brush at start
  setZoom(state.zoom);
  showLevel();
  document.body.dataset.ready = 'true';
  // The first frame with the grid painted, told as any page tells a moment of its own.
  requestAnimationFrame(() => performance.mark('dunmarrow-first-grid'));
  // Served over http(s), the page is an app: the manifest and the service worker beside it make
  // it installable and keep it for offline use. Opened as a file it asks for neither.
  if (/^https?:$/.test(location.protocol) && 'serviceWorker' in navigator) {
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'dunmarrow.webmanifest';
    document.head.append(manifest);
    navigator.serviceWorker.register('dunmarrow-sw.js').then(() => navigator.serviceWorker.ready)
      .then(() => { document.body.dataset.offline = 'ready'; })
      .catch((error) => { document.body.dataset.offline = `failed: ${error}`; });
    window.addEventListener('beforeinstallprompt', (event) => {
      event.preventDefault();
      $('install').hidden = false;
      $('install').onclick = () => { $('install').hidden = true; event.prompt(); };
    });
  }
  // The last session is offered once the page is ready; nothing waits for it.
  offerSession().catch(storageFailed).finally(() => { document.body.dataset.session = 'checked'; });
  // @HOOKS@
})().catch((error) => {
  document.getElementById('message').textContent = `The page could not start: ${error}`;
});
