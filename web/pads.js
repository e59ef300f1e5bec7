// Gamepads in the standard layout, into the program's keys: the first is player one,
// the second player two. Their controls go as bits, in this order: up, down, left,
// right (stick or D-pad), south, Start, Back; polled while one is connected.

import { kind, post } from './keys.js';

const padControls = [
  (p) => p.buttons[12]?.pressed || p.axes[1] < -0.5,
  (p) => p.buttons[13]?.pressed || p.axes[1] > 0.5,
  (p) => p.buttons[14]?.pressed || p.axes[0] < -0.5,
  (p) => p.buttons[15]?.pressed || p.axes[0] > 0.5,
  (p) => p.buttons[0]?.pressed,
  (p) => p.buttons[9]?.pressed,
  (p) => p.buttons[8]?.pressed,
];
const padHeld = [0, 0];
let padTimer = null;

function pollPads() {
  const pads = [...navigator.getGamepads()].filter((p) => p && p.connected).slice(0, 2);
  if (pads.length === 0) { clearInterval(padTimer); padTimer = null; }
  for (let n = 0; n < 2; n++) {
    let held = 0;
    if (pads[n]) padControls.forEach((pressed, c) => { if (pressed(pads[n])) held |= 1 << c; });
    for (let c = 0; c < padControls.length; c++) {
      const bit = 1 << c;
      if ((held ^ padHeld[n]) & bit) {
        post({ flags: (held & bit ? kind.padDown : kind.padUp) | (n << 8) | (c << 12), time: performance.now() });
      }
    }
    padHeld[n] = held;
  }
}

export function watchPads() {
  window.addEventListener('gamepadconnected', () => { if (padTimer === null) padTimer = setInterval(pollPads, 16); });
}
