// The page around the game: the picture fitted to the window at load, the bar's line
// of keys for the key map chosen, and touch controls on phones and tablets only.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

let server, chromium;
before(async () => { server = await h.serve(); chromium = await h.launch(); });
after(async () => { await chromium?.close(); server?.close(); });

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const desktop = (width, height) => ({ viewport: { width, height } });
const phone = { viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } };
const phoneLandscape = { viewport: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true } };

async function opened(device, run = {}) {
  const { page, errors } = await h.openPage(chromium.browser);
  await page.emulate({ userAgent: await chromium.browser.userAgent(), ...device });
  await page.goto(h.address(server.url, { seed: 5, ...run }));
  await h.until(page, 'running');
  return { page, errors };
}

// The stage's size, the canvas's size shown and its own pixels, all in CSS pixels
// but the last.
const measure = (page) => page.evaluate(() => {
  const stage = document.getElementById('stage'), screen = document.getElementById('screen');
  const r = screen.getBoundingClientRect();
  return { sw: stage.clientWidth, sh: stage.clientHeight, w: r.width, h: r.height, bw: screen.width, bh: screen.height };
});

test('the picture fills the stage at load, in whole steps when asked', async (t) => {
  const cases = [
    { name: '1920x1080', size: [1920, 1080], run: {}, fill: true, shape: 1.6 },
    { name: '1366x768', size: [1366, 768], run: {}, fill: true, shape: 1.6 },
    { name: '1366x768, 4:3', size: [1366, 768], run: { aspect: 1 }, fill: true, shape: 4 / 3 },
    { name: '1920x1080, whole steps', size: [1920, 1080], run: { scaling: 'integer' }, steps: 2 },
    { name: '1366x768, whole steps', size: [1366, 768], run: { scaling: 'integer' }, steps: 1 },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, errors } = await opened(desktop(...c.size), c.run);
      const m = await measure(page);
      if (c.fill) {
        // One side meets the stage's edge, the other keeps the shape (to a pixel).
        assert.ok(Math.abs(m.w - m.sw) < 1 || Math.abs(m.h - m.sh) < 1, JSON.stringify(m));
        assert.ok(m.w <= m.sw && m.h <= m.sh, JSON.stringify(m));
        assert.ok(Math.abs(m.w / c.shape - m.h) <= 1, JSON.stringify(m));
        // Its own pixels are the next whole step up, smoothed down to the size shown.
        const step = Math.ceil(Math.max(m.w / 640, m.h / 400));
        assert.deepEqual([m.bw, m.bh], [640 * step, 400 * step]);
      } else {
        assert.deepEqual([m.w, m.h, m.bw, m.bh], [640 * c.steps, 400 * c.steps, 640 * c.steps, 400 * c.steps]);
      }
      // A window made smaller fits it again.
      await page.setViewport({ width: 560, height: 400 });
      await sleep(200);
      const smaller = await measure(page);
      assert.ok(smaller.w <= smaller.sw && smaller.h <= smaller.sh && smaller.w < m.w, JSON.stringify(smaller));
      await page.close();
      assert.deepEqual(errors, []);
    });
  }
});

// The canvas shows the program's picture: a whole step of it is the same pixels.
test('in whole steps each pixel of the picture is a square block', async () => {
  const { page, errors } = await opened(desktop(1920, 1080), { scaling: 'integer' });
  await sleep(300);
  const differing = await page.evaluate(() => {
    const screen = document.getElementById('screen');
    const shown = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    const picture = window.ironpitbrawler.picture;
    const own = picture.getContext('2d').getImageData(0, 0, picture.width, picture.height).data;
    const step = screen.width / picture.width;
    let n = 0;
    for (let y = 0; y < screen.height; y++) {
      for (let x = 0; x < screen.width; x++) {
        const a = (y * screen.width + x) * 4, b = (Math.floor(y / step) * picture.width + Math.floor(x / step)) * 4;
        for (let i = 0; i < 3; i++) if (shown[a + i] !== own[b + i]) n++;
      }
    }
    return n;
  });
  await page.close();
  assert.equal(differing, 0);
  assert.deepEqual(errors, []);
});

test('the bar names the keys of the key map chosen', async (t) => {
  const cases = [
    { keymap: undefined, text: 'Ironpitbrawler: player one W A S D Z, player two keypad 8 4 6 2 1' },
    { keymap: 'pc', text: 'Ironpitbrawler: player one W A S D Z, player two keypad 8 4 6 2 1' },
    { keymap: 'laptop', text: 'Ironpitbrawler: player one W A S D Z, player two ↑ ← → ↓ right Shift (or /)' },
    { keymap: 'positions', text: 'Ironpitbrawler: player one W A S D Z, player two keypad 8 4 6 2 1' },
  ];
  for (const { keymap, text } of cases) {
    await t.test(keymap ?? 'none asked for', async () => {
      const { page, errors } = await opened(desktop(1280, 800), { keymap });
      assert.equal(await page.$eval('#status', (s) => s.textContent), text);
      await page.close();
      assert.deepEqual(errors, []);
    });
  }
});

// Where each set of controls is, null when it is not shown.
const places = (page) => page.evaluate(() => {
  const box = (id) => {
    const e = document.getElementById(id);
    if (!e || getComputedStyle(e).display === 'none') return null;
    const r = e.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  };
  return { screen: box('screen'), one: box('controls-one'), two: box('controls-two'),
    width: innerWidth, height: innerHeight };
});
const inside = (b, p) => b.left >= 0 && b.top >= 0 && b.right <= p.width + 0.5 && b.bottom <= p.height + 0.5;

test('touch controls: below the picture upright, beside it on its side, none on a desktop', async (t) => {
  await t.test('a desktop', async () => {
    const { page } = await opened(desktop(1366, 768));
    const p = await places(page);
    assert.equal(p.one, null);
    assert.equal(p.two, null);
    await page.close();
  });
  await t.test('a phone upright', async () => {
    const { page, errors } = await opened(phone);
    const p = await places(page);
    assert.ok(p.one && p.two, JSON.stringify(p));
    for (const b of [p.screen, p.one, p.two]) assert.ok(inside(b, p), JSON.stringify(p));
    assert.ok(p.one.top >= p.screen.bottom && p.two.top >= p.screen.bottom, JSON.stringify(p));
    assert.ok(p.one.right <= p.two.left, JSON.stringify(p));
    await page.close();
    assert.deepEqual(errors, []);
  });
  await t.test('a phone on its side', async () => {
    const { page, errors } = await opened(phoneLandscape);
    const p = await places(page);
    for (const b of [p.screen, p.one, p.two]) assert.ok(inside(b, p), JSON.stringify(p));
    assert.ok(p.one.right <= p.screen.left && p.two.left >= p.screen.right, JSON.stringify(p));
    // One set for one player: beside the picture on its side, below it upright.
    await page.evaluate(() => window.ironpitbrawler.touch.layout(1, 2));
    await sleep(100);
    const one = await places(page);
    assert.equal(one.one, null);
    assert.ok(one.two.left >= one.screen.right && inside(one.two, one), JSON.stringify(one));
    await page.setViewport(phone.viewport);
    await sleep(200);
    const upright = await places(page);
    assert.ok(upright.two.top >= upright.screen.bottom && inside(upright.two, upright), JSON.stringify(upright));
    await page.close();
    assert.deepEqual(errors, []);
  });
});

// Where the picture, the line that invites turning the phone and the touch controls
// themselves (the union of each set's buttons) are, and the page's size.
const filled = (page) => page.evaluate(() => {
  const box = (r) => ({ left: r.left, right: r.right, top: r.top, bottom: r.bottom });
  const shown = (e) => e && getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().height > 0;
  const union = (set) => {
    const rs = [...set.querySelectorAll('.control')].map((c) => c.getBoundingClientRect());
    return { left: Math.min(...rs.map((r) => r.left)), right: Math.max(...rs.map((r) => r.right)),
      top: Math.min(...rs.map((r) => r.top)), bottom: Math.max(...rs.map((r) => r.bottom)) };
  };
  const turn = document.getElementById('turn');
  return { screen: box(document.getElementById('screen').getBoundingClientRect()),
    bar: box(document.getElementById('bar').getBoundingClientRect()),
    stage: box(document.getElementById('stage').getBoundingClientRect()),
    turn: shown(turn) ? { ...box(turn.getBoundingClientRect()), text: turn.textContent } : null,
    sets: [...document.querySelectorAll('.controls')].filter(shown).map(union), width: innerWidth, height: innerHeight };
});

// Once the screen fills the stage one way (it is fitted as the stage's size settles).
const fitted = (page) => page.waitForFunction(() => {
  const s = document.getElementById('stage').getBoundingClientRect(), r = document.getElementById('screen').getBoundingClientRect();
  return Math.abs(s.width - r.width) < 1 || Math.abs(s.height - r.height) < 1;
}, { timeout: 10000, polling: 20 });

test('a phone upright: the picture across it, the controls under it, no empty band; on its side as ever', async (t) => {
  const shots = process.env.IRONPIT_SHOTS;  // a folder for the screenshots, to look at them
  await t.test('upright', async () => {
    const { page, errors } = await opened(phone);
    await fitted(page);
    const p = await filled(page);
    if (shots) await page.screenshot({ path: `${shots}/phone-upright.png` });
    const all = JSON.stringify(p);
    assert.ok(Math.abs(p.screen.left) < 1 && Math.abs(p.screen.right - p.width) < 1, `the picture across: ${all}`);
    assert.ok(Math.abs(p.screen.top - p.bar.bottom) < 1, `the picture under the bar: ${all}`);
    assert.equal(p.sets.length, 2, all);
    const top = Math.min(...p.sets.map((s) => s.top)), bottom = Math.max(...p.sets.map((s) => s.bottom));
    // The two sets share the width; what is left, above and below them, is no wide band.
    assert.ok(p.sets[0].left < p.width / 4 && p.sets[1].right > p.width * 3 / 4 && p.sets[0].right <= p.sets[1].left, all);
    assert.ok(top >= p.screen.bottom && bottom <= p.height, all);
    assert.ok(top - p.screen.bottom < p.height / 4, `between the picture and the controls: ${all}`);
    assert.ok(p.height - bottom < p.height / 4, `below the controls: ${all}`);
    // The line inviting to turn the phone sits between them.
    assert.ok(p.turn && p.turn.top >= p.screen.bottom && p.turn.bottom <= top, all);
    assert.match(p.turn.text, /Turn your phone/);
    // One set for one player: the same.
    await page.evaluate(() => window.ironpitbrawler.touch.layout(1, 2));
    await page.waitForFunction(() => document.querySelectorAll('.controls.chosen').length === 1, { timeout: 10000 });
    const one = await filled(page);
    assert.equal(one.sets.length, 1);
    assert.ok(one.sets[0].top - one.screen.bottom < one.height / 4 && one.height - one.sets[0].bottom < one.height / 4,
      JSON.stringify(one));
    await page.close();
    assert.deepEqual(errors, []);
  });
  await t.test('on its side', async () => {
    const { page, errors } = await opened(phoneLandscape);
    await fitted(page);
    const p = await filled(page);
    if (shots) await page.screenshot({ path: `${shots}/phone-side.png` });
    const all = JSON.stringify(p);
    assert.equal(p.turn, null, all);
    // The picture fills the stage one way, the sets left and right of it.
    assert.ok(Math.abs(p.screen.right - p.screen.left - (p.stage.right - p.stage.left)) < 1
      || Math.abs(p.screen.bottom - p.screen.top - (p.stage.bottom - p.stage.top)) < 1, all);
    assert.ok(p.sets[0].right <= p.screen.left && p.sets[1].left >= p.screen.right, all);
    await page.close();
    assert.deepEqual(errors, []);
  });
});

// In a match on a phone: the controls type the players' keys, as the recording shows,
// and the players move.
test('tapping the touch controls plays', async () => {
  const { page, errors } = await opened(phoneLandscape, { args: 'zoom' });
  for (const k of ['Enter', 'A', 'Enter', 'B', 'Enter', '2', 'Enter', 'Enter', '2', 'Enter', '1', 'Enter', '1', 'Enter']) {
    await page.keyboard.press(k);
  }
  await sleep(300);
  const keys = async () => {
    const text = await page.evaluate(() => window.ironpitbrawler.recording());
    return text.split('\n').slice(3).filter((l) => !l.startsWith('check ')).join('').replace(/\{idle(:\d+)?\}/g, '');
  };
  const taken = (await keys()).length;
  const dump = () => page.evaluate(() => window.ironpitbrawler.screenDump());
  const before = await dump();
  const tap = async (set, control) => {
    const r = await page.$eval(`#${set} .${control}`, (e) => { const b = e.getBoundingClientRect(); return [b.x + b.width / 2, b.y + b.height / 2]; });
    await page.touchscreen.tap(...r);
    await sleep(150);
  };
  await tap('controls-one', 'right');
  await tap('controls-two', 'left');
  await tap('controls-one', 'potion');
  await tap('controls-two', 'wand');
  assert.equal((await keys()).slice(taken), 'd4e3');
  assert.notEqual(await dump(), before);
  // The focus stayed on the game: the keyboard still plays.
  await page.keyboard.press('KeyD');
  await sleep(150);
  assert.equal((await keys()).slice(taken), 'd4e3d');
  await page.close();
  assert.deepEqual(errors, []);
});
