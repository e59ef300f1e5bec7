// The web build in a real headless Chromium: its screens against the native headless
// program's dumps, real key events, its canvas against the window's PNG of the same
// screen, and no console errors.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { spawnSync } from 'node:child_process';
import * as h from './harness.mjs';

let server, chromium;
before(async () => { server = await h.serve(); chromium = await h.launch(); });
after(async () => { await chromium?.close(); server?.close(); });

// Runs the page to its end and gives its dump, exit code and console errors.
async function pageRun(run) {
  const { page, errors } = await h.openPage(chromium.browser);
  try {
    await page.goto(h.address(server.url, { pace: 0, ...run }));
    await h.until(page, 'ended');
    const { dump, exitCode } = await page.evaluate(() => ({
      dump: window.ironpitbrawler.screenDump(), exitCode: window.ironpitbrawler.exitCode }));
    return { dump, exitCode, errors, page };
  } catch (e) {
    await page.close();
    throw e;
  }
}

const screens = [
  { name: 'title screen', seed: 1, keys: '{idle}' },
  { name: 'main menu', seed: 1, args: 'zoom', keys: '{idle}' },
  { name: 'menu cursor moved', seed: 1, args: 'zoom', keys: '22s' },
  { name: 'background page 2', seed: 1, args: 'zoom', keys: '2{enter}2' },
  { name: 'help page', seed: 1, args: 'zoom', keys: '22{enter}' },
  { name: 'credits', seed: 1, args: 'zoom', keys: '222{enter}' },
  { name: 'exit to DOS', seed: 1, args: 'zoom', keys: '2222{enter}' },
  { name: 'zoom with a blank after it shows the title', seed: 3, args: 'zoom ', keys: '{idle:2}' },
  { name: 'set-up, second name', seed: 9, args: 'zoom', keys: '{enter}Ann{enter}Bo' },
  { name: 'a bad number answer', seed: 9, args: 'zoom', keys: '{enter}Ann{enter}Bob{enter}x{enter}' },
];
for (const file of readdirSync(h.replays).filter((f) => f.endsWith('.rec')).sort()) {
  screens.push({ name: `recording ${file}`, ...h.recordingRun(readFileSync(join(h.replays, file), 'utf8')) });
}

test('the page shows the native program\'s screens, byte for byte', async (t) => {
  for (const { name, ...run } of screens) {
    await t.test(name, async () => {
      const native = h.nativeDump(run);
      const { dump, exitCode, errors, page } = await pageRun(run);
      await page.close();
      assert.equal(dump, native.dump);
      assert.equal(exitCode, native.status);
      assert.deepEqual(errors, []);
    });
  }
});

// A throw deep in the game (a data file that ends too early) and one from reading the
// command line reach their handlers as in the native program.
test('failures end the page as the native program ends', async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'ironpit-short-'));
  after(() => rmSync(dir, { recursive: true, force: true }));
  cpSync(h.site, dir, { recursive: true });
  // The site's data files are under assets/, named by their content; the native program
  // reads them from data/ under their own names.
  for (const name of ['PITBRAWL.SCN', 'PITBRAWL.FNT', 'PITBRAWL.PAT']) cpSync(h.siteFile(dir, name), join(dir, 'data', name));
  const font = join(dir, 'data/PITBRAWL.FNT');
  writeFileSync(font, readFileSync(font).subarray(0, 2000));
  cpSync(font, h.siteFile(dir, 'PITBRAWL.FNT'));
  const short = await h.serve(dir);
  after(() => short.close());
  const pageEnd = async (base, run) => {
    const { page, errors } = await h.openPage(chromium.browser);
    await page.goto(h.address(base, { pace: 0, ...run }));
    await h.until(page, 'ended');
    const end = await page.evaluate(() => ({ dump: window.ironpitbrawler.screenDump(), exitCode: window.ironpitbrawler.exitCode }));
    await page.close();
    return { ...end, errors };
  };

  await t.test('the error handler', async () => {
    const run = { seed: 1, keys: '{idle}' };
    const native = h.nativeDump({ ...run, args: `--data-dir=${join(dir, 'data')}` });
    const { dump, exitCode, errors } = await pageEnd(short.url, run);
    assert.match(dump, /ERROR # 62/);
    assert.equal(dump, native.dump);
    assert.equal(exitCode, native.status);
    assert.equal(errors.length, 1);
    assert.match(errors[0], /^ironpitbrawler: \S*PITBRAWL\.FNT ends before all its fields were read$/);
  });
  await t.test('a key script that cannot be read', async () => {
    const { exitCode, errors } = await pageEnd(server.url, { keys: '{nokey}' });
    assert.equal(exitCode, 2);
    assert.match(errors.join('\n'), /unknown key script token \{nokey\}/);
  });
});

test('a recording opened on the page is watched, then the players go on', async () => {
  const { page, errors } = await h.openPage(chromium.browser);
  await page.goto(h.address(server.url, { pace: 0, args: 'zoom' }));
  await h.until(page, 'running');
  const input = await page.$('#open');
  await Promise.all([page.waitForNavigation(), input.uploadFile(join(h.replays, 'menu_from_match.rec'))]);
  const expected = readFileSync(join(h.replays, 'menu_from_match.dump'), 'utf8');
  await page.waitForFunction((want) => window.ironpitbrawler.state === 'running' &&
    window.ironpitbrawler.screenDump() === want, { timeout: 30000, polling: 50 }, expected);
  await page.close();
  assert.deepEqual(errors, []);
});

// Types on the real page; the page's recording of the session, replayed natively,
// must show what the page showed.
test('real key events for both players, line editing, the menu from a match', async () => {
  const { page, errors } = await h.openPage(chromium.browser);
  await page.goto(h.address(server.url, { seed: 5, args: 'zoom', pace: 50 }));
  await h.until(page, 'running');
  const kb = page.keyboard;
  const settle = () => new Promise((ok) => setTimeout(ok, 150));
  const dump = () => page.evaluate(() => window.ironpitbrawler.screenDump());
  await kb.press('Enter');  // play
  await kb.type('Anx');
  await kb.press('Backspace');
  await kb.press('Escape');  // no meaning in a line input: it stays
  await kb.type('n');
  await kb.press('Enter');
  await kb.type('Bob');
  await kb.press('Enter');
  await settle();
  assert.match(await dump(), /Ann/);
  for (const k of ['2', 'Enter', 'Enter', '2', 'Enter', '1', 'Enter', '1', 'Enter']) await kb.press(k);
  await settle();
  const before = await dump();
  // Player one east with D, player two west with the keypad's 4 (Num Lock on).
  for (let i = 0; i < 2; i++) {
    await kb.press('KeyD');
    await settle();
    await h.pressKey(page, 'Numpad4', '4', 100);
    await settle();
  }
  const moved = await dump();
  assert.notEqual(moved, before);
  const recording = await page.evaluate(() => window.ironpitbrawler.recording());
  const dir = mkdtempSync(join(tmpdir(), 'ironpit-rec-'));
  try {
    writeFileSync(join(dir, 'session.rec'), recording);
    assert.equal(h.nativeDump({ replay: join(dir, 'session.rec') }).dump, moved);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  // Escape opens the main menu from the match; its last entry ends the program.
  await kb.press('Escape');
  for (const k of ['2', '2', '2', '2', 'Enter']) await kb.press(k);
  await h.until(page, 'ended');
  assert.match(await dump(), /Thanks for playing Ironpitbrawler, come back soon!!!/);
  assert.equal(await page.evaluate(() => window.ironpitbrawler.exitCode), 0);
  assert.equal(await page.$eval('#again', (b) => b.hidden), false);
  await page.close();
  assert.deepEqual(errors, []);
});

// The page's picture holds the very pixels of the window front end's PNG of the same screen
// (graphics mode: each pixel as a 2x2 block).
test('the picture equals the native PNG of the same screen', async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'ironpit-png-'));
  after(() => rmSync(dir, { recursive: true, force: true }));
  const cases = [
    { name: 'title screen', seed: 1, keys: '{idle}' },
    { name: 'main menu', seed: 1, args: 'zoom', keys: '2' },
    { name: 'help page', seed: 1, args: 'zoom', keys: '22{enter}' },
    { name: 'a match', ...h.recordingRun(readFileSync(join(h.replays, 'full_match.rec'), 'utf8')) },
  ];
  for (const { name, ...run } of cases) {
    await t.test(name, async () => {
      const png = join(dir, 'screen.png');
      const argv = ['--headless', `--seed=${run.seed}`, `--keys=${run.keys}`, `--dump-screen=${png}`];
      if (run.args) argv.push(run.args);
      assert.equal(spawnSync(h.program, argv).status, 0);
      const { page, errors } = await pageRun(run);
      const differing = await page.evaluate(async (b64) => {
        const img = new Image();
        img.src = 'data:image/png;base64,' + b64;
        await img.decode();
        const screen = window.ironpitbrawler.picture;  // the program's pixels, before fitting
        const want = new OffscreenCanvas(screen.width, screen.height).getContext('2d');
        want.imageSmoothingEnabled = false;
        want.drawImage(img, 0, 0, screen.width, screen.height);
        const a = want.getImageData(0, 0, screen.width, screen.height).data;
        const b = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
        let n = 0;
        for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) n++;
        return { n, w: img.width, h: img.height, cw: screen.width, ch: screen.height };
      }, readFileSync(png).toString('base64'));
      await page.close();
      assert.equal(differing.n, 0, JSON.stringify(differing));
      assert.deepEqual(errors, []);
    });
  }
});
