// The keys for the program's keyboard layer: the queue of events it reads, oldest first
// (flags as web.cpp reads them), the keyboard's own events on the screen into it, and
// the program's wait for the next one. Pads and touch controls post theirs here too.

import { startSound } from './sound.js';

const events = [];
export const kind = { keyDown: 0, keyUp: 1, blur: 2, padDown: 3, padUp: 4 };
let wake = null;
let posted = () => {};

// Each event posted is passed on to f too, once it waits in the queue.
export function onPosted(f) { posted = f; }
export const pressed = (e) => (e.flags & 7) === kind.keyDown || (e.flags & 7) === kind.padDown;
export const nextEvent = () => events.shift();

export function post(e) {
  events.push(e);
  if (wake !== null) wake();
  posted(e);
}

// Keys the game uses, kept from the browser while the screen has focus.
const kept = /^(Backspace|Tab|Escape|Enter|F([1-9]|10)|Arrow.*|Home|End|PageUp|PageDown|Insert|Delete| )$/;
export function keyEvent(e, down) {
  if (down) startSound();
  if (kept.test(e.key) && !e.altKey && !e.metaKey) e.preventDefault();
  if (e.isComposing || e.metaKey) return;
  const altGraph = e.getModifierState('AltGraph');
  sendKey(down, { code: e.code, key: e.key, repeat: e.repeat, ctrl: e.ctrlKey && !altGraph,
    alt: e.altKey && !altGraph, numLock: e.getModifierState('NumLock'), time: e.timeStamp });
}

// A key as the keyboard gives it; the touch controls type theirs through here too.
export function sendKey(down, k) {
  const flags = (down ? kind.keyDown : kind.keyUp) | (k.repeat ? 8 : 0) | (k.ctrl ? 16 : 0) |
    (k.alt ? 32 : 0) | (k.numLock ? 64 : 0);
  post({ flags, code: k.code, key: k.key, time: k.time ?? performance.now() });
}

// The screen takes the keyboard while it has the focus (a click gives it).
export function listen(canvas) {
  canvas.addEventListener('keydown', (e) => keyEvent(e, true));
  canvas.addEventListener('keyup', (e) => keyEvent(e, false));
  // Keys held while the focus leaves are let go: their releases go elsewhere.
  const letGo = () => post({ flags: kind.blur, time: performance.now() });
  canvas.addEventListener('blur', letGo);
  window.addEventListener('blur', letGo);
  canvas.addEventListener('pointerdown', () => { startSound(); canvas.focus(); });
}

// Resolves after ms milliseconds, or at once when an event comes; 0 just lets the
// page draw and handle its events. With the number of events waiting: the program
// asks for them only then.
const channel = new MessageChannel();
let nextTick = null;
channel.port1.onmessage = () => { const t = nextTick; nextTick = null; if (t) t(events.length); };
export function wait(ms) {
  return new Promise((resolve) => {
    if (ms <= 0 || events.length > 0) {
      nextTick = resolve;
      channel.port2.postMessage(0);
      return;
    }
    const timer = setTimeout(done, ms);
    function done() { clearTimeout(timer); wake = null; resolve(events.length); }
    wake = done;
  });
}
