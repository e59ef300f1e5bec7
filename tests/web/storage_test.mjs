// The browser's storage: a recording as large as the program reads opens and plays
// (handed over through IndexedDB, not the tab's few megabytes of session storage), a
// larger one is refused on the page, and a page refused IndexedDB says that nothing
// is kept, and still opens a small recording.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as h from './harness.mjs';

let server, chromium, dir;
before(async () => {
  server = await h.serve();
  chromium = await h.launch();
  dir = mkdtempSync(join(tmpdir(), 'ironpit-large-'));
});
after(async () => {
  await chromium?.close();
  server?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

const limit = 64 * 1024 * 1024;  // the program's largest recording
const start = { seed: 9, args: 'zoom', keys: '{enter}Ann{enter}Bo' };

// A recording of about `size` bytes (at most, or just over it with `over`): the set-up's
// names typed, then lines of empty polls.
function largeRecording(name, size, over = false) {
  const head = `ironpitbrawler recording 1\nseed ${start.seed}\ncommand-line "${start.args}"\n${start.keys}\n`;
  const line = '{idle:9}'.repeat(1000) + '\n';
  const lines = (over ? Math.ceil : Math.floor)((size - head.length) / line.length);
  const path = join(dir, name);
  writeFileSync(path, head + line.repeat(lines));
  return path;
}

async function freshProfile() {
  const context = await chromium.browser.createBrowserContext();
  after(() => context.close());
  return h.openPage(context);
}

const storageRefused = {
  'indexedDB.open throws': () => {
    IDBFactory.prototype.open = function () { throw new DOMException('refused for the test', 'SecurityError'); };
  },
  'no indexedDB at all': () => {
    Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
  },
};

test('a recording as large as the program reads opens and plays', async () => {
  const file = largeRecording('large.rec', limit - 1024);
  const native = h.nativeDump(start).dump;
  const { page, errors } = await freshProfile();
  await page.goto(h.address(server.url, { pace: 50, args: 'zoom' }));
  await h.until(page, 'running');
  const input = await page.$('#open');
  await Promise.all([page.waitForNavigation({ timeout: 60000 }), input.uploadFile(file)]);
  await page.waitForFunction((want) => window.ironpitbrawler.state === 'running' &&
    window.ironpitbrawler.screenDump() === want, { timeout: 60000, polling: 100 }, native);
  assert.match(new URL(page.url()).searchParams.get('replay'), /^[0-9a-z-]+$/);
  assert.equal(await page.evaluate(() => sessionStorage.length), 0);
  await page.close();
  assert.deepEqual(errors, []);
});

test('a recording larger than the program reads is refused on the page', async () => {
  const file = largeRecording('too large <b>.rec', limit + 1, true);
  const { page, errors } = await freshProfile();
  await page.goto(h.address(server.url, { pace: 50, args: 'zoom' }));
  await h.until(page, 'running');
  const before = page.url();
  const input = await page.$('#open');
  await input.uploadFile(file);
  await page.waitForFunction(() => /larger than/.test(document.getElementById('status').textContent), { timeout: 10000 });
  assert.equal(await page.$eval('#status', (s) => s.textContent),
    'too large <b>.rec is larger than 64 MiB, the largest recording the program reads.');
  assert.equal(await page.$eval('#status', (s) => s.childElementCount), 0);
  assert.equal(page.url(), before);
  assert.equal(await page.evaluate(() => window.ironpitbrawler.state), 'running');
  await page.close();
  assert.deepEqual(errors, []);
});

test('a page refused IndexedDB says that nothing is kept, and plays on', async (t) => {
  for (const [name, refuse] of Object.entries(storageRefused)) {
    await t.test(name, async () => {
      const { page } = await freshProfile();
      await page.evaluateOnNewDocument(refuse);
      await page.goto(h.address(server.url, { pace: 50 }));
      await h.until(page, 'running');
      const note = await page.$eval('#note', (n) => ({ hidden: n.hidden, text: n.textContent,
        shown: getComputedStyle(n).display !== 'none' }));
      assert.deepEqual(note, { hidden: false, shown: true,
        text: 'Nothing is kept: this browser refuses the page its storage.' });
      // The game plays, and a recording opened still plays (through the tab's storage).
      await page.keyboard.press('x');
      const input = await page.$('#open');
      await Promise.all([page.waitForNavigation(), input.uploadFile(join(h.replays, 'menu_from_match.rec'))]);
      const expected = readFileSync(join(h.replays, 'menu_from_match.dump'), 'utf8');
      await page.waitForFunction((want) => window.ironpitbrawler.state === 'running' &&
        window.ironpitbrawler.screenDump() === want, { timeout: 30000, polling: 50 }, expected);
      assert.equal(await page.$eval('#note', (n) => n.hidden), false);
      await page.close();
    });
  }
  await t.test('with save=0 nothing was to be kept: no note', async () => {
    const { page } = await freshProfile();
    await page.evaluateOnNewDocument(storageRefused['indexedDB.open throws']);
    await page.goto(h.address(server.url, { pace: 50, save: 0 }));
    await h.until(page, 'running');
    assert.equal(await page.$eval('#note', (n) => n.hidden), true);
    await page.close();
  });
});
