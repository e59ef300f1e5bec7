// Sessions kept in the browser's storage: played, the page reloaded, continued where the
// players left (against the native headless run of the same keys); none kept with
// ?save=0 or for a recording watched; the offer only where a session is saved.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import * as h from './harness.mjs';

let server, chromium;
before(async () => { server = await h.serve(); chromium = await h.launch(); });
after(async () => { await chromium?.close(); server?.close(); });

const settle = () => new Promise((ok) => setTimeout(ok, 300));
const game = (page, f, ...a) => page.evaluate(f, ...a);
const dump = (page) => game(page, () => window.ironpitbrawler.screenDump());
const sessionFiles = (page) => game(page, () => {
  try { return window.Module.FS.readdir('/saved/ironpitbrawler/sessions').filter((n) => n.endsWith('.rec')); } catch { return []; }
});
// The sessions the browser's storage holds, seen from a page reloaded that saves none.
async function storedSessions(page) {
  await page.goto(h.address(server.url, { pace: 50, save: 0 }));
  await h.until(page, 'running');
  return sessionFiles(page);
}
// Leaves the page with its session in the browser's storage.
const leave = (page) => game(page, () => window.ironpitbrawler.sync());

// A page of its own browser profile, as a first visitor has.
async function freshProfile() {
  const context = await chromium.browser.createBrowserContext();
  after(() => context.close());
  return h.openPage(context);
}

async function offered(page) {
  await h.until(page, 'choosing');
  return page.$eval('#offer', (o) => !o.hidden);
}

// The screen a continued page shows once it has replayed, against the native program
// given the same seed and keys, and some polls more, as the page waits for the players.
async function continuedAsNative(page) {
  await h.until(page, 'running');
  const run = h.recordingRun(await game(page, () => window.ironpitbrawler.recording()));
  const native = h.nativeDump({ ...run, keys: run.keys + '{idle:50}' }).dump;
  await page.waitForFunction((want) => window.ironpitbrawler.screenDump() === want,
    { timeout: 30000, polling: 50 }, native).catch(() => {});
  return { shown: await dump(page), native };
}

test('a session played on the page goes on after a reload, where its players left it', async () => {
  const { page, errors } = await freshProfile();
  await page.goto(h.address(server.url, { pace: 50 }));
  await h.until(page, 'running');
  assert.equal(await page.$eval('#offer', (o) => o.hidden), true);
  const kb = page.keyboard;
  await kb.press('x');  // past the title screen
  await settle();
  await kb.press('Enter');
  await kb.type('Ann');
  await kb.press('Enter');
  await kb.type('Bo');
  await settle();
  const left = await dump(page);
  assert.match(left, /Bo/);
  await leave(page);

  await page.goto(h.address(server.url, { pace: 50 }));
  assert.equal(await offered(page), true);
  await page.click('#continue');
  const first = await continuedAsNative(page);
  assert.equal(first.shown, first.native);
  assert.equal(first.shown, left);

  // The continued session records on into the same file and can be continued again.
  await kb.type('b');
  await kb.press('Enter');
  await settle();
  const leftAgain = await dump(page);
  assert.match(leftAgain, /Bob/);
  await leave(page);
  await page.goto(h.address(server.url, { continue: 1, pace: 50 }));
  const second = await continuedAsNative(page);
  assert.equal(second.shown, second.native);
  assert.equal(second.shown, leftAgain);
  assert.equal((await sessionFiles(page)).length, 1);

  // A new game instead starts at the title screen, in a session of its own.
  await page.goto(h.address(server.url, { pace: 50 }));
  assert.equal(await offered(page), true);
  await page.click('#new-game');
  await h.until(page, 'running');
  await kb.press('x');
  await settle();
  assert.match(await dump(page), /^text 80x25/);
  assert.equal((await sessionFiles(page)).length, 2);
  await page.close();
  assert.deepEqual(errors, []);
});

test('nothing is kept with save=0 or for a recording watched, and nothing is offered', async (t) => {
  await t.test('save=0', async () => {
    const { page, errors } = await freshProfile();
    await page.goto(h.address(server.url, { pace: 50, save: 0 }));
    await h.until(page, 'running');
    await page.keyboard.press('x');
    await settle();
    await page.keyboard.press('Enter');
    await page.keyboard.type('Ann');
    await settle();
    assert.notEqual(await game(page, () => window.ironpitbrawler.recording()), null);  // still downloadable
    await leave(page);
    assert.deepEqual(await storedSessions(page), []);
    await page.close();
    assert.deepEqual(errors, []);
  });
  await t.test('a recording watched, the players going on after it', async () => {
    const { page: watching, errors } = await freshProfile();
    await watching.goto(h.address(server.url, { pace: 50, args: 'zoom' }));
    await h.until(watching, 'running');
    const input = await watching.$('#open');
    await Promise.all([watching.waitForNavigation(), input.uploadFile(join(h.replays, 'menu_from_match.rec'))]);
    await h.until(watching, 'running');
    await watching.keyboard.press('2');
    await settle();
    await leave(watching);
    assert.deepEqual(await storedSessions(watching), []);  // nor the one left without a key
    await watching.close();
    assert.deepEqual(errors, []);
  });
});
