// Touch controls for phones and tablets: for each player a pad, attack, potion and wand,
// and the menus' Esc and Enter, typing the keys the keyboard would; two sets, left
// and right of the picture, for two players on one tablet, or one set for one player.
// They appear only where the pointer is a finger.

// Each control: its label, its class, the key it types as the browser reports it
// (player two's keypad with Num Lock on).
const letter = (c) => ({ code: 'Key' + c.toUpperCase(), key: c });
const keypad = (d) => ({ code: 'Numpad' + d, key: d, numLock: true });
const sets = {
  1: { up: letter('w'), left: letter('a'), down: letter('s'), right: letter('d'),
    attack: letter('z'), potion: letter('e'), wand: letter('c') },
  2: { up: keypad('8'), left: keypad('4'), down: keypad('2'), right: keypad('6'),
    attack: keypad('1'), potion: keypad('9'), wand: keypad('3') },
};
const labels = { up: '▲', left: '◀', right: '▶', down: '▼' };
const actions = { attack: 'Attack', potion: 'Potion', wand: 'Wand' };
const menuKeys = { esc: { code: 'Escape', key: 'Escape' }, enter: { code: 'Enter', key: 'Enter' } };

// One player's set: the pad, the three actions, and a row of Esc, Enter and (for the
// first set) a button that opens the on-screen keyboard for names.
function build(player, keys, typing) {
  const set = document.createElement('div');
  set.className = 'controls';
  set.id = player === 1 ? 'controls-one' : 'controls-two';
  set.dataset.player = player;
  const group = (name, controls) => {
    const g = document.createElement('div');
    g.className = name;
    for (const [name, key] of controls) {
      const b = document.createElement('div');
      b.className = 'control ' + name;
      b.setAttribute('role', 'button');
      b.dataset.control = name;
      b.textContent = labels[name] ?? actions[name] ?? (name === 'esc' ? 'Esc' : 'Enter');
      if (name in actions) {
        const cap = document.createElement('small');
        cap.textContent = key.key.toUpperCase();
        b.append(cap);
      }
      b.typed = key;
      g.append(b);
    }
    return g;
  };
  set.append(group('pad', ['up', 'left', 'right', 'down'].map((n) => [n, keys[n]])),
    group('actions', ['attack', 'potion', 'wand'].map((n) => [n, keys[n]])),
    group('menu-keys', Object.entries(menuKeys)));
  if (player === 1) {
    const open = document.createElement('div');
    open.className = 'control typing';
    open.setAttribute('role', 'button');
    open.title = 'Type names';
    open.textContent = '⌨';
    open.addEventListener('click', () => typing.focus());
    set.lastChild.append(open);
  }
  return set;
}

// Fingers on a set: each presses the control under it, sliding from one to another
// lets the first go; a key is let go when no finger holds it.
function track(set, sendKey, startSound) {
  const under = new Map();  // pointer -> control
  const holds = new Map();  // control -> fingers on it
  const press = (c) => {
    holds.set(c, (holds.get(c) ?? 0) + 1);
    if (holds.get(c) === 1) { c.classList.add('held'); sendKey(true, c.typed); }
  };
  const release = (c) => {
    holds.set(c, holds.get(c) - 1);
    if (holds.get(c) === 0) { c.classList.remove('held'); sendKey(false, c.typed); }
  };
  const move = (e) => {
    const hit = document.elementFromPoint(e.clientX, e.clientY)?.closest('.control');
    const now = hit && set.contains(hit) && hit.typed ? hit : null;
    const was = under.get(e.pointerId) ?? null;
    if (now === was) return;
    if (was) release(was);
    if (now) press(now);
    under.set(e.pointerId, now);
  };
  const lift = (e) => {
    const was = under.get(e.pointerId);
    if (was) release(was);
    under.delete(e.pointerId);
  };
  set.addEventListener('pointerdown', (e) => {
    if (!e.target.closest('.typing')) e.preventDefault();  // the focus stays on the game
    startSound();
    move(e);
  });
  set.addEventListener('pointermove', (e) => { if (under.has(e.pointerId)) move(e); });
  for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) set.addEventListener(end, lift);
  set.addEventListener('contextmenu', (e) => e.preventDefault());
}

// What the on-screen keyboard types, as keys: it often reports no key for a
// character, only the text that came.
function typingInput(sendKey, keyEvent) {
  const input = document.createElement('input');
  input.id = 'typing';
  input.autocomplete = 'off';
  input.autocapitalize = 'off';
  input.setAttribute('aria-label', 'Type here');
  const tap = (k) => { sendKey(true, k); sendKey(false, k); };
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Unidentified' || e.key === 'Process' || e.isComposing) return;
    e.preventDefault();
    keyEvent(e, true);
  });
  input.addEventListener('keyup', (e) => { if (e.key !== 'Unidentified' && e.key !== 'Process') keyEvent(e, false); });
  input.addEventListener('input', (e) => {
    if (e.inputType === 'deleteContentBackward') tap({ code: 'Backspace', key: 'Backspace' });
    else if (e.inputType === 'insertLineBreak') tap(menuKeys.enter);
    else for (const c of e.data ?? '') tap({ code: '', key: c });
    input.value = '';
  });
  return input;
}

// Sets the controls up in `main`; they show once the page knows a finger is the
// pointer. layout(sets, player) chooses two sets or one (player one's or two's).
export function touchControls({ main, sendKey, keyEvent, startSound }) {
  const typing = typingInput(sendKey, keyEvent);
  const built = [1, 2].map((p) => build(p, sets[p], typing));
  for (const set of built) { main.append(set); track(set, sendKey, startSound); }
  main.append(typing);
  const coarse = matchMedia('(pointer: coarse)');
  const show = (on) => { if (on) document.body.classList.add('touch'); };
  show(coarse.matches);
  coarse.addEventListener('change', () => show(coarse.matches));
  window.addEventListener('touchstart', () => show(true), { once: true, passive: true });
  const controls = {
    shown: () => document.body.classList.contains('touch'),
    layout(count, player = 1) {
      document.body.classList.toggle('one-set', count === 1);
      for (const set of built) set.classList.toggle('chosen', count !== 1 || Number(set.dataset.player) === player);
    },
  };
  controls.layout(2);
  return controls;
}
