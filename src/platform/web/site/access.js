// The page's accessible layer, loaded after the first frame: invisible DOM elements over the canvas that mirror the
// game's buttons, the panel that holds the input (a modal dialog) and the board (a grid), and a polite live region.
// The game sends its tree when it changes (snackAccess.tree) and its spoken lines (snackAccess.say); a button or a
// move made here goes back to the game, which runs it in its next frame.
(function () {
  'use strict';
  var DIRS = { ArrowUp: 0, ArrowRight: 1, ArrowDown: 2, ArrowLeft: 3 };
  var WORDS = ['up', 'right', 'down', 'left'];
  var STEP = [[0, -1], [1, 0], [0, 1], [-1, 0]]; // column, row: row 0 is the top of the board
  var make = function (tag, role, label) {
    var e = document.createElement(tag);
    if (role) e.setAttribute('role', role);
    if (label) e.setAttribute('aria-label', label);
    return e;
  };
  var root = make('div'), ui = make('div'), shown = make('div'), grid = make('div', 'grid', 'Board'), moves = make('div', 'group'), said = make('div', 'log');
  // Its look comes with it (a constructed sheet: nothing of it is in the page's first bytes).
  if (document.adoptedStyleSheets && window.CSSStyleSheet) {
    var sheet = new CSSStyleSheet();
    sheet.replaceSync(
      '#a11y{position:fixed;inset:0;pointer-events:none}#a11y [role=grid]{position:absolute}' +
      '#a11y button,#a11y [role=gridcell]{position:absolute;box-sizing:border-box;margin:0;padding:0;border:0;' +
      'background:none;font-size:0;color:transparent}' +
      '#a11y :focus-visible,#a11y [aria-selected=true]{outline:4px solid #1b3fa8;outline-offset:2px}' +
      '#a11y [aria-selected=true]{outline-style:dashed}' +
      '#a11y p{position:absolute;margin:0;overflow:hidden;font-size:12px;line-height:1;color:transparent}' +
      '#a11y-said{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap}');
    document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);
  }
  root.id = 'a11y';
  said.id = 'a11y-said';
  said.setAttribute('aria-live', 'polite');
  grid.hidden = moves.hidden = true;
  ui.appendChild(shown); // the texts a player reads off the screen, after the buttons (inside the dialog while one is up)
  root.append(ui, grid, moves, said);
  document.body.appendChild(root);

  var buttons = {}, cells = {}, rows = [], tree = null, picked = null, current = null, inside = false, follow = false;
  var call = function (name, a, b, c) { var f = Module['_snack_a11y_' + name]; if (f) f(a, b, c); };
  var place = function (e, q, i) {
    e.style.left = q[i] + 'px'; e.style.top = q[i + 1] + 'px'; e.style.width = q[i + 2] + 'px'; e.style.height = q[i + 3] + 'px';
  };
  var label = function (e, text) { if (e.getAttribute('aria-label') !== text) e.setAttribute('aria-label', text); };
  var keep = function (parent, e, i) { if (parent.children[i] !== e) parent.insertBefore(e, parent.children[i] || null); };
  var key = function (col, row) { return col + ',' + row; };
  var uiButtons = function () { return Array.prototype.filter.call(ui.children, function (e) { return e.tagName === 'BUTTON'; }); };
  // Where the focus goes as a dialog comes up: the button the game marks (as its ring starts there), else the first
  // it may start on; none while there is only an ad's click-through (the dialog itself holds the focus meanwhile).
  var firstButton = function () {
    var all = uiButtons();
    return all.filter(function (e) { return e.dataset.first === '1'; })[0] ||
      all.filter(function (e) { return e.dataset.first !== '-1'; })[0];
  };
  var focusFirst = function () {
    var b = firstButton();
    if (b) { b.focus(); return; }
    ui.tabIndex = -1;
    ui.focus();
  };

  var say = function (text) {
    var p = make('p');
    p.textContent = text;
    said.appendChild(p);
    while (said.children.length > 8) said.removeChild(said.firstChild);
  };
  var cellName = function (c) { return c.name || 'empty'; };

  // Picking a stack shows one button per way it can go, around it; an arrow key does the same from the grid.
  var pick = function (c) {
    picked = c && c.name ? c : null;
    for (var k in cells) cells[k].el.setAttribute('aria-selected', String(!!picked && cells[k] === picked));
    moves.hidden = !picked;
    if (!picked) return;
    label(moves, 'Move ' + picked.name);
    say(picked.name + ' picked: choose a way');
    for (var d = 0; d < 4; d++) {
      var b = moves.children[d] || moves.appendChild(make('button', null, 'Move ' + WORDS[d]));
      b.type = 'button';
      b.onclick = go.bind(null, d);
      var q = picked.q, w = q[2] / 2;
      place(b, [q[0] + q[2] / 2 - w / 2 + STEP[d][0] * q[2] * 0.75, q[1] + q[3] / 2 - w / 2 + STEP[d][1] * q[3] * 0.75, w, w], 0);
    }
  };
  var go = function (d) {
    if (!picked) return;
    var c = picked;
    // The focus follows the stack onto its new cell.
    follow = grid.contains(document.activeElement) || moves.contains(document.activeElement);
    current = key(c.col + STEP[d][0], c.row + STEP[d][1]);
    pick(null);
    call('move', c.col, c.row, d);
  };
  // The nearest cell that way from the focused one, for moving the focus with the arrows.
  var next = function (c, d) {
    var best = null, bestDist = 1e9;
    for (var k in cells) {
      var o = cells[k], dc = o.col - c.col, dr = o.row - c.row;
      var along = dc * STEP[d][0] + dr * STEP[d][1], across = Math.abs(dc * STEP[d][1]) + Math.abs(dr * STEP[d][0]);
      if (along <= 0) continue;
      var dist = along * 10 + across;
      if (dist < bestDist) { best = o; bestDist = dist; }
    }
    return best;
  };
  var focusCell = function (c) {
    if (!c) return;
    current = key(c.col, c.row);
    for (var k in cells) cells[k].el.tabIndex = cells[k] === c ? 0 : -1;
    c.el.focus();
  };

  // The texts of the tree but the title while the page draws it as its heading (#snack-title, read out as it is); in
  // a dialog all of them (the heading is outside it, where a modal dialog's reader does not go).
  var showTexts = function () {
    var heading = document.getElementById('snack-title');
    var texts = ((tree && tree.t) || []).filter(function (x) {
      return !(heading && !heading.hidden && !tree.m && x[0] === heading.textContent);
    });
    texts.forEach(function (x, i) {
      var p = shown.children[i] || shown.appendChild(make('p'));
      if (p.textContent !== x[0]) p.textContent = x[0];
      place(p, x, 1);
    });
    while (shown.children.length > texts.length) shown.removeChild(shown.lastChild);
  };
  var update = function (t) {
    tree = t;
    var focused = document.activeElement, wasInside = inside;
    if (t.m) {
      ui.setAttribute('role', 'dialog');
      ui.setAttribute('aria-modal', 'true');
      label(ui, t.d || 'Dialog');
    } else {
      ui.removeAttribute('role');
      ui.removeAttribute('aria-modal');
      ui.removeAttribute('aria-label');
    }
    var seen = {};
    t.b.forEach(function (b, i) {
      var id = b[0] + '-' + b[1], e = buttons[id];
      if (!e) {
        e = buttons[id] = make('button');
        e.type = 'button';
        e.onclick = function () { if (e.getAttribute('aria-disabled') !== 'true') call('press', b[0], b[1]); };
      }
      label(e, b[2]);
      if (b[7]) e.removeAttribute('aria-disabled');
      else e.setAttribute('aria-disabled', 'true');
      if (b[8] >= 0) e.setAttribute('aria-pressed', String(b[8] === 1));
      else e.removeAttribute('aria-pressed');
      e.dataset.first = String(b[9]);
      place(e, b, 3);
      keep(ui, e, i);
      seen[id] = 1;
    });
    for (var id in buttons) if (!seen[id]) { buttons[id].remove(); delete buttons[id]; }
    keep(ui, shown, t.b.length);
    showTexts();

    var had = cells;
    cells = {};
    grid.hidden = !t.g.length;
    grid.setAttribute('aria-rowcount', t.r);
    grid.setAttribute('aria-colcount', t.c);
    // The grid covers the board (its cells lie inside it), so it is found where the board is drawn.
    var box = [1e9, 1e9, -1e9, -1e9];
    t.g.forEach(function (g) {
      box = [Math.min(box[0], g[3]), Math.min(box[1], g[4]), Math.max(box[2], g[3] + g[5]), Math.max(box[3], g[4] + g[6])];
    });
    if (t.g.length) place(grid, [box[0], box[1], box[2] - box[0], box[3] - box[1]], 0);
    var rowAt = {};
    t.g.forEach(function (g) {
      var k = key(g[0], g[1]), c = had[k] || { el: make('div', 'gridcell') };
      c.col = g[0]; c.row = g[1]; c.name = g[2]; c.q = g.slice(3, 7);
      c.at = [c.q[0] - box[0], c.q[1] - box[1], c.q[2], c.q[3]];
      if (!had[k]) c.el.onclick = function () { pick(picked === c ? null : c); };
      label(c.el, cellName(c));
      c.el.setAttribute('aria-colindex', c.col + 1);
      place(c.el, c.at, 0);
      cells[k] = c;
      if (!rowAt[c.row]) rowAt[c.row] = [];
      rowAt[c.row].push(c);
    });
    var order = Object.keys(rowAt).map(Number).sort(function (a, b) { return a - b; });
    order.forEach(function (r, i) {
      var row = rows[i] || (rows[i] = make('div', 'row'));
      row.setAttribute('aria-rowindex', r + 1);
      keep(grid, row, i);
      rowAt[r].sort(function (a, b) { return a.col - b.col; }).forEach(function (c, j) { keep(row, c.el, j); });
      while (row.children.length > rowAt[r].length) row.removeChild(row.lastChild);
    });
    while (grid.children.length > order.length) grid.removeChild(grid.lastChild);
    rows.length = order.length;
    if (picked) pick(cells[key(picked.col, picked.row)] && cells[key(picked.col, picked.row)].name ? cells[key(picked.col, picked.row)] : null);
    var first = cells[current] || cells[Object.keys(cells)[0]];
    for (var k in cells) cells[k].el.tabIndex = cells[k] === first ? 0 : -1;

    // Focus that was in this layer stays in it: inside the dialog while one is up, else where it was or on the board.
    var followed = follow && cells[current];
    follow = false;
    if (!wasInside) return;
    if (t.m) { if (!ui.contains(focused) || focused === ui) focusFirst(); return; }
    if (followed) { focusCell(followed); return; }
    var lost = !root.contains(focused) || (moves.hidden && moves.contains(focused)) || (grid.hidden && grid.contains(focused));
    if (!lost) return;
    if (first && !grid.hidden) first.el.focus();
    else if (firstButton()) firstButton().focus();
  };

  // A modal panel holds the focus that is in this layer: it cannot wander to the page behind it. Focus elsewhere
  // (the canvas, where the game's own keys and ring work) is left alone.
  document.addEventListener('focusin', function (e) {
    var was = inside;
    inside = root.contains(e.target);
    if (was && tree && tree.m && !ui.contains(e.target)) { inside = true; focusFirst(); }
  });
  // The keys this layer moves and presses with are its own; the rest (H, U, Backspace, digits, Escape) go on to the
  // game as they would from the canvas, wherever the focus is in this layer.
  var OWN = { Tab: 1, Enter: 1, ' ': 1, ArrowUp: 1, ArrowRight: 1, ArrowDown: 1, ArrowLeft: 1 };
  window.addEventListener('keydown', function (e) {
    if (!root.contains(e.target)) return;
    if (!OWN[e.key] && !(e.key === 'Escape' && picked)) return;
    // Escape puts a picked stack back and goes no further (the game would leave the level); else it is the game's.
    if (e.key !== 'Escape' || picked) e.stopPropagation();
    if (e.key === 'Escape' && picked) {
      var back = picked.name;
      e.preventDefault();
      pick(null);
      say(back + ' put back');
      return;
    }
    if (e.key === 'Tab' && tree && tree.m && uiButtons().length) {
      var all = uiButtons(), at = all.indexOf(e.target);
      if (e.shiftKey ? at <= 0 : at === all.length - 1) {
        e.preventDefault();
        all[e.shiftKey ? all.length - 1 : 0].focus();
      }
      return;
    }
    var c = cells[current], d = DIRS[e.key];
    if (!grid.contains(e.target) && !(picked && d !== undefined)) return;
    c = picked || cells[Object.keys(cells).filter(function (k) { return cells[k].el === e.target; })[0]] || c;
    if (!c) return;
    if (d !== undefined) {
      e.preventDefault();
      if (picked) go(d);
      else focusCell(next(c, d));
    } else if ((e.key === 'Enter' || e.key === ' ') && c) {
      e.preventDefault();
      pick(picked === c ? null : c);
    }
  }, true);

  window.snackAccess = {
    tree: function (text) { update(JSON.parse(text)); },
    say: say,
    // The page's heading was shown or hidden.
    heading: showTexts,
  };
  if (window.snackAccessQueued) window.snackAccessQueued();
})();
