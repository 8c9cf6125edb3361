// The page's script: it maps pointer, keys and files to calls of the core's binding layer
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
  const state = {
    stamp: null,       // what the brush puts down, as the core holds it: a tile or a stamp
    zoom: 2,
    gesture: false,    // a button or a finger is down on the grid, in a gesture of the core's
    cursor: {column: 0, row: 0},
    hover: null,
    hero: null,        // [{name, bytes}, {name, bytes}]
    bps: {source: null, patch: null},
  };

  // ---- messages

  function say(text) { $('message').textContent = text; $('notice').textContent = ''; }
  function note(text) { $('notice').textContent = text; $('message').textContent = ''; }
  function sizeProblem(file) {
    return `${file.name}: ${file.size} bytes; the page reads files of up to ${tables.maxInputBytes} bytes`;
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

  // ---- the ROM set and the maze browser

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

  async function openSet(files) {
    const roles = files.map(() => '');
    for (;;) {
      const opened = page.openSet(files, roles);
      if (opened.ok) { setOpened(opened); return; }
      if (!opened.ask) { say(opened.message); return; }
      const chosen = await ask(opened.message, opened.ask);
      if (chosen === null) { say('No ROM set opened.'); return; }
      // The user's answer names one file's role; the other of the two takes the other.
      roles[files.findIndex((f) => f.name === chosen)] = opened.role;
    }
  }

  function setOpened(opened) {
    $('set-names').textContent = opened.names.join(', ');
    // 6A and 6B given with the set are the hero chips.
    const hero = opened.heroA ? [opened.heroA, opened.heroB] : null;
    if (hero) {
      state.hero = hero;
      $('hero-names').textContent = hero.map((f) => f.name).join(', ');
    }
    const heroNote = hero ? `; ${hero[0].name} and ${hero[1].name} as the hero chips` : '';
    if (opened.warning) say(opened.warning); else note(`ROM set opened: ${opened.names.join(', ')}${heroNote}`);
    showMazes();
    const first = page.mazes().find((m) => m.present);
    if (first) openMaze(first.number);
  }

  function showMazes() {
    const box = $('mazes');
    box.replaceChildren();
    const thumbs = page.thumbnails();
    const side = thumbs.size, bytes = side * side * 4;
    page.mazes().forEach((m, i) => {
      const item = document.createElement('button');
      item.type = 'button';
      item.className = 'maze';
      item.id = `maze-${m.number}`;
      item.setAttribute('role', 'listitem');
      const marks = [];
      if (!m.present) { item.classList.add('absent'); marks.push(`in ${m.place}, not given`); }
      else if (!m.clean) { item.classList.add('garbled'); marks.push('probably garbled'); }
      if (m.inMazePair) marks.push(m.place);
      item.setAttribute('aria-label', `Maze ${m.number}${marks.length ? ': ' + marks.join(', ') : ''}`);
      item.title = item.getAttribute('aria-label');
      const thumb = document.createElement('canvas');
      thumb.width = side; thumb.height = side;
      thumb.getContext('2d').putImageData(new ImageData(
          new Uint8ClampedArray(thumbs.pixels.buffer, i * bytes, bytes), side, side), 0, 0);
      const label = document.createElement('span');
      label.textContent = m.number + (m.present && !m.clean ? ' ✗' : '') + (m.inMazePair ? ' 5A/5B' : '') +
        (m.present ? '' : ' (not given)');
      item.append(thumb, label);
      // Chosen from the keyboard (a click of detail 0), the grid takes the focus: otherwise the
      // rest of the 117 mazes stand between the choice and the cells it opened.
      item.addEventListener('click', (event) => {
        openMaze(m.number);
        if (event.detail === 0 && page.maze() === m.number) grid.focus();
      });
      box.append(item);
    });
  }

  function markMazes() {
    const pending = new Set(page.pendingMazes());
    for (const item of $('mazes').children) {
      const n = Number(item.id.slice(5));
      item.classList.toggle('edited', pending.has(n));
      item.classList.toggle('open', n === page.maze());
    }
    $('pending').textContent = pending.size
      ? `Edited, not yet stored: maze ${[...pending].join(', ')}` : 'No maze edited.';
  }

  function openMaze(n) {
    const opened = page.openMaze(n);
    if (!opened.ok) { say(opened.message); return; }
    $('editor-maze').textContent = `maze ${n}`;
    showLevel();
  }

  // ---- the editor

  const grid = $('grid'), overlay = $('overlay');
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
      b.setAttribute('aria-label', `${code}: ${name}`);
      b.title = `${code}: ${name}`;
      const c = document.createElement('canvas');
      c.width = kCell; c.height = kCell;
      c.getContext('2d').drawImage(tileCanvases[code], 0, 0);
      b.append(c);
      b.addEventListener('click', () => setBrush(code));
      box.append(b);
    });
  }
  function setBrush(code) {
    page.setBrushTile(code);
    brushChanged();
    for (const b of $('palette').children) b.setAttribute('aria-checked', String(b.id === `tile-${code}`));
  }
  function brushChanged() {
    state.stamp = page.brush();
    drawOverlay();
    showStatus();
  }
  const isStamp = () => state.stamp && (state.stamp.columns > 1 || state.stamp.rows > 1);

  function buildHeader() {
    const bits = $('header-bits');
    tables.headerBits.forEach((label, i) => {
      const l = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.id = `bit-${i}`;
      box.addEventListener('change', () => { if (page.setHeaderBit(i, box.checked)) edited(); });
      l.append(box, ' ', label);
      bits.append(l);
    });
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

  function setZoom(z) {
    state.zoom = z;
    for (const c of [grid, overlay]) {
      c.style.width = `${512 * z}px`;
      c.style.height = `${512 * z}px`;
    }
    drawOverlay();
  }

  function paintGrid() {
    const p = page.picture();
    const view = new Uint8ClampedArray(core.HEAPU8.buffer, p.pointer, p.length);
    gridContext.putImageData(new ImageData(view, p.width, p.height), 0, 0);
  }

  // The overlay: the keyboard's cell cursor and the gesture's preview, in grid pixels.
  function drawOverlay() {
    overlayContext.clearRect(0, 0, overlay.width, overlay.height);
    // The stamp goes where the pointer or the keyboard's cursor is.
    const at = state.hover || (document.activeElement === grid ? state.cursor : null);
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
    if (document.activeElement === grid) {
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
    list.replaceChildren(...info.problems.map((t) => { const li = document.createElement('li'); li.textContent = t; return li; }));
    if (!list.children.length) { const li = document.createElement('li'); li.textContent = 'none'; list.append(li); }
  }

  function showLevel() {
    paintGrid();
    drawOverlay();
    showHeader();
    showLint(showStatus());
    $('budget').textContent = page.budget();
    $('undo').disabled = !page.canUndo();
    $('redo').disabled = !page.canRedo();
    markMazes();
  }

  // After any change: repaint what the core now holds.
  function edited() {
    showLevel();
  }

  // The pointer in the grid picture's own pixels, whatever the zoom.
  function gridPixel(event) {
    const rect = grid.getBoundingClientRect();
    const scale = grid.width / rect.width;
    return [(event.clientX - rect.left) * scale, (event.clientY - rect.top) * scale];
  }

  grid.addEventListener('contextmenu', (e) => e.preventDefault());
  grid.addEventListener('pointerdown', (e) => {
    if (state.gesture) return;
    grid.setPointerCapture(e.pointerId);
    const pressed = page.press(...gridPixel(e), e.button, e.shiftKey, e.ctrlKey || e.metaKey);
    state.gesture = pressed.started;
    if (pressed.cells) paintGrid();
    drawOverlay();
    e.preventDefault();
  });
  grid.addEventListener('pointermove', (e) => {
    const moved = page.move(...gridPixel(e));
    const changed = !state.hover || state.hover.column !== moved.column || state.hover.row !== moved.row;
    state.hover = {column: moved.column, row: moved.row};
    if (moved.cells) paintGrid();
    if (changed && (isStamp() || moved.outline)) drawOverlay();
    if (changed) showStatus();
  });
  grid.addEventListener('pointerleave', () => { state.hover = null; drawOverlay(); showStatus(); });
  function endGesture(cancelled) {
    if (!state.gesture) return;
    state.gesture = false;
    if (cancelled) {
      if (page.cancelGesture()) edited(); else drawOverlay();
      return;
    }
    const ended = page.release();
    if (ended.picked >= 0) setBrush(ended.picked);
    else if (ended.captured) brushChanged();
    if (ended.stroke || ended.cells) edited(); else drawOverlay();
  }
  grid.addEventListener('pointerup', () => endGesture(false));
  grid.addEventListener('pointercancel', () => endGesture(true));
  grid.addEventListener('focus', drawOverlay);
  grid.addEventListener('blur', drawOverlay);
  grid.addEventListener('keydown', (e) => {
    const moves = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]};
    if (moves[e.key]) {
      const [dc, dr] = moves[e.key];
      state.cursor = {
        column: Math.max(0, Math.min(kColumns - 1, state.cursor.column + dc)),
        row: Math.max(0, Math.min(kRows - 1, state.cursor.row + dr)),
      };
      drawOverlay();
      showStatus();
      e.preventDefault();
    } else if (e.key === ' ') {
      if (page.placeBrush(state.cursor.column, state.cursor.row)) edited();
      e.preventDefault();
    }
  });

  function undo() { if (page.undo()) edited(); else showLevel(); }
  function redo() { if (page.redo()) edited(); else showLevel(); }
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  // X, Y, Z and Shift+Z mirror and turn the brush, as in TILEWRIGHT.
  const kTurns = {x: 0, y: 1, z: 2};
  document.addEventListener('keydown', (e) => {
    const typing = (e.target instanceof HTMLInputElement && e.target.type === 'number') ||
                   e.target instanceof HTMLSelectElement;
    if (typing || state.gesture) return;
    const turn = kTurns[e.key.toLowerCase()];
    if (!(e.ctrlKey || e.metaKey || e.altKey) && turn !== undefined) {
      page.turn(turn === 2 && e.shiftKey ? 3 : turn);
      brushChanged();
      e.preventDefault();
      return;
    }
    if (!(e.ctrlKey || e.metaKey)) return;
    const key = e.key.toLowerCase();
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
  $('zoom').addEventListener('change', () => setZoom(Number($('zoom').value)));

  // ---- level files

  async function openLevel(files) {
    const read = await readFiles(files);
    if (!read) return;
    const opened = page.openLevelFile(read[0].name, read[0].bytes);
    if (!opened.ok) { say(opened.message); return; }
    note(`${read[0].name} opened`);
    edited();
  }
  $('level-file').addEventListener('change', (e) => { openLevel(e.target.files); e.target.value = ''; });
  $('download-level').addEventListener('click', () => {
    saveNow(page.levelFile());
  });

  // ---- storing into the set

  $('store').addEventListener('click', () => {
    const stored = page.store();
    $('store-report').replaceChildren();
    $('store-downloads').replaceChildren();
    if (!stored.ok) { say(stored.message); return; }
    $('store-report').replaceChildren(...stored.report.map((t) => { const li = document.createElement('li'); li.textContent = t; return li; }));
    offerDownloads($('store-downloads'), stored.downloads);
    note('Stored: download the new chips or the patches below.');
  });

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
    note(`${patch.name} applied to ${source.name}`);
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
    if (!read) return;
    const opened = core.openAttributeFile(read[0].name, read[0].bytes);
    if (!opened.ok) { say(opened.message); return; }
    opened.positions.forEach((p, i) => { $(`hero-${i}`).value = String(p); });
    note(`${read[0].name} opened`);
  }
  $('atr-file').addEventListener('change', (e) => { openAttributes(e.target.files); e.target.value = ''; });
  $('atr-save').addEventListener('click', () => saveNow(core.attributeFile(heroPositions())));
  $('hero-chips').addEventListener('change', async (e) => {
    const read = await readFiles(e.target.files);
    e.target.value = '';
    if (!read) return;
    if (read.length !== 2) { say(`${read.length} files given; give 6A and 6B together`); return; }
    // 6A by its name; otherwise the order given.
    read.sort((a, b) => (/6b/i.test(a.name) ? 1 : 0) - (/6b/i.test(b.name) ? 1 : 0));
    state.hero = read;
    $('hero-names').textContent = read.map((f) => f.name).join(', ');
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

  // ---- opening: the file picker, dropped files, the sample set

  $('set-files').addEventListener('change', async (e) => {
    const read = await readFiles(e.target.files);
    e.target.value = '';
    if (read) openSet(read);
  });
  $('sample-set').addEventListener('click', () => {
    const opened = page.openSampleSet();
    if (!opened.ok) { say(opened.message); return; }
    setOpened(opened);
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

  buildPalette();
  buildHeader();
  buildHero();
  setBrush(page.brush().cells[0]);  // the core's brush at start
  setZoom(state.zoom);
  showLevel();
  document.body.dataset.ready = 'true';
  // The first frame with the grid painted, told as any page tells a moment of its own.
  requestAnimationFrame(() => performance.mark('dunmarrow-first-grid'));
  // @HOOKS@
})().catch((error) => {
  document.getElementById('message').textContent = `The page could not start: ${error}`;
});
