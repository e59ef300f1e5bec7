// Keys on the real page through the keyboard layer: the keypad with and without Num Lock,
// the laptop key map, a held key let go, and gamepads; read back from the page's
// recording of the session, which holds the PC keys the game took.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

let server, chromium;
before(async () => { server = await h.serve(); chromium = await h.launch(); });
after(async () => { await chromium?.close(); server?.close(); });

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const setUp = ['Enter', 'A', 'Enter', 'B', 'Enter', '2', 'Enter', 'Enter', '2', 'Enter', '1', 'Enter', '1', 'Enter'];

// A page in a match at 20 passes a second; `prepare` runs before the page loads.
async function inMatch(run = {}, prepare = async () => {}) {
  const { page, errors } = await h.openPage(chromium.browser);
  await prepare(page);
  await page.goto(h.address(server.url, { seed: 5, args: 'zoom', ...run }));
  await h.until(page, 'running');
  for (const k of setUp) await page.keyboard.press(k);
  await sleep(300);
  const keys = async () => {
    const text = await page.evaluate(() => window.ironpitbrawler.recording());
    return text.split('\n').slice(3).filter((l) => !l.startsWith('check ')).join('').replace(/\{idle(:\d+)?\}/g, '');
  };
  const taken = await keys();
  // The keys the game took since the match began.
  return { page, errors, keys: async () => (await keys()).slice(taken.length) };
}

test('the keypad with Num Lock is player two; without it, a notice once', async () => {
  const { page, errors, keys } = await inMatch();
  for (const [code, key, keyCode] of [['Numpad4', '4', 100], ['Numpad8', '8', 104], ['Numpad1', '1', 97]]) {
    await h.pressKey(page, code, key, keyCode);
    await sleep(100);
  }
  assert.equal(await keys(), '481');
  assert.doesNotMatch(await page.$eval('#status', (s) => s.textContent), /Num Lock/);
  // Num Lock off: the keypad's 8 is the cursor's Up.
  await h.pressKey(page, 'Numpad8', 'ArrowUp', 38);
  await sleep(200);
  assert.equal(await keys(), '481{up}');
  assert.match(await page.$eval('#status', (s) => s.textContent), /Num Lock is off/);
  await page.close();
  assert.deepEqual(errors, []);
});

test('the laptop key map: the cursor keys are player two', async () => {
  const { page, errors, keys } = await inMatch({ keymap: 'laptop' });
  for (const k of ['ArrowLeft', 'ArrowUp', 'KeyD']) { await page.keyboard.press(k); await sleep(100); }
  assert.equal(await keys(), '48d');
  await page.close();
  assert.deepEqual(errors, []);
});

test('a held key repeats at the PC\'s rate and stops when let go', async () => {
  const { page, errors, keys } = await inMatch();
  await page.keyboard.down('KeyD');  // the browser's own repeats are left out
  await sleep(2000);
  await page.keyboard.up('KeyD');
  await sleep(60);  // one pass at 20 a second
  const held = await keys();
  await sleep(500);
  assert.equal(await keys(), held);
  // The press, then 10.9 a second after half a second's delay: 17 in 2 s.
  assert.match(held, /^d{14,19}$/);
  await page.close();
  assert.deepEqual(errors, []);
});

test('gamepads: the first is player one, the second player two', async () => {
  const { page, errors, keys } = await inMatch({}, (p) => p.evaluateOnNewDocument(() => {
    // Two pads in the standard layout, pressed by the test through window.pads.
    const pad = (index) => ({ index, connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) });
    window.pads = [pad(0), pad(1)];
    navigator.getGamepads = () => window.pads;
  }));
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  const press = async (n, set) => {
    await page.evaluate(set, n);
    await sleep(100);
  };
  await press(0, (n) => { window.pads[n].axes[0] = 1; });  // the stick right
  await press(0, (n) => { window.pads[n].axes[0] = 0; });
  await press(1, (n) => { window.pads[n].buttons[14].pressed = true; });  // the D-pad left
  await press(1, (n) => { window.pads[n].buttons[14].pressed = false; });
  await press(1, (n) => { window.pads[n].buttons[0].pressed = true; });  // south
  await press(1, (n) => { window.pads[n].buttons[0].pressed = false; });
  assert.equal(await keys(), 'd41');
  await page.close();
  assert.deepEqual(errors, []);
});
