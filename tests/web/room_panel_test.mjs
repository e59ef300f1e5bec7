// The room's link on the pages of a room server's room: over the screen on the page
// that made the room only, a line under the bar once the friend is in, and none on the
// friend's page or a watcher's; the settings panel's new game is no room's.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import * as h from './net_harness.mjs';

let chromium;
before(async () => { chromium = await h.launch(); });
after(async () => { await chromium?.close(); });

// A room server on a free loopback port, until kill().
async function startServer() {
  const port = await h.freePort();
  const child = spawn(h.program, [`--serve=127.0.0.1:${port}`, `--site-dir=${h.site}`], { stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const timer = setTimeout(() => child.kill('SIGKILL'), 120000);
  child.on('exit', () => clearTimeout(timer));
  const end = Date.now() + 10000;
  while (!err.includes('serving rooms on')) {
    if (Date.now() > end || child.exitCode !== null) throw new Error(`the server did not start: ${err}`);
    await new Promise((r) => setTimeout(r, 20));
  }
  return { base: `http://127.0.0.1:${port}/`, kill: () => { if (child.exitCode === null) child.kill('SIGKILL'); } };
}

async function newPage() {
  const context = await chromium.browser.createBrowserContext();  // storage of its own
  const { page, errors } = await h.openPage(context);
  return { page, errors, context };
}
async function untilRoom(page) {
  await page.waitForFunction(() => /^[2-9A-Z]{8}$/.test(window.ironpitbrawler?.room ?? ''), { timeout: 15000, polling: 20 });
  return page.evaluate(() => window.ironpitbrawler.room);
}
// The link panel's box and the screen's, the panel's null when it is not shown.
const boxes = (page) => page.evaluate(() => {
  const box = (e) => {
    if (e.hidden || getComputedStyle(e).display === 'none') return null;
    const r = e.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, height: r.height };
  };
  const share = document.getElementById('share');
  return { share: box(share), screen: box(document.getElementById('screen')), line: share.classList.contains('line'),
    inStage: document.getElementById('stage').contains(share), height: innerHeight };
});
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

test("the room's link: over the screen for its maker, a line once the friend is in, none for the friend", async () => {
  const server = await startServer();
  const a = await newPage(), b = await newPage(), c = await newPage();
  try {
    await a.page.goto(`${server.base}?room=new`);
    const code = await untilRoom(a.page);
    const link = `${server.base}?room=${code}`;
    await h.until(a.page, 'running');
    // Before the friend comes: the panel over the screen, with its QR code.
    await a.page.waitForSelector('#share:not([hidden])', { timeout: 15000 });
    const waiting = await boxes(a.page);
    assert.ok(waiting.share && waiting.inStage && !waiting.line, JSON.stringify(waiting));
    assert.ok(await a.page.$eval('#share-qr', (e) => !e.hidden), 'a QR code while the friend is awaited');

    // The friend's page shows none, nor a watcher's.
    await b.page.goto(link);
    assert.equal(await untilRoom(b.page), code);
    await h.until(b.page, 'running');
    assert.equal((await boxes(b.page)).share, null);
    await c.page.goto(link + '&watch=1');
    await untilRoom(c.page);
    assert.equal((await boxes(c.page)).share, null);

    // Both players are here: the maker's is a line of its own, under the bar, that covers nothing of the
    // screen, which fits what is left; the link is still there to copy.
    await a.page.waitForFunction(() => document.getElementById('share').classList.contains('line'), { timeout: 15000, polling: 20 });
    await a.page.waitForFunction(() => {
      const s = document.getElementById('share').getBoundingClientRect();
      const r = document.getElementById('screen').getBoundingClientRect();
      return r.top >= s.bottom && r.bottom <= innerHeight + 0.5;
    }, { timeout: 15000, polling: 20 });
    const line = await boxes(a.page);
    assert.ok(line.share && !line.inStage && !overlap(line.share, line.screen), JSON.stringify(line));
    assert.ok(line.share.height < 40, `one line: ${JSON.stringify(line)}`);
    assert.match(await a.page.$eval('#status', (s) => s.textContent), /Both players are here/);
    assert.equal(await a.page.$eval('#share-link', (e) => e.value), link);
    assert.match(await a.page.$eval('#share', (e) => e.textContent), new RegExp(`Room ${code.slice(0, 4)}-${code.slice(4)}:`));
    await a.page.click('#share-copy');
    // Copied, the keys go to the game again; a browser that refuses has the link selected.
    await a.page.waitForFunction(() => (document.getElementById('share-copy').textContent === 'Copied'
      && document.activeElement.id === 'screen') || document.activeElement.id === 'share-link', { timeout: 15000, polling: 20 });

    // In a room the settings take effect in one's own next game: no button for a new one.
    await a.page.click('#settings-button');
    assert.equal(await a.page.$eval('#settings-again', (e) => e.hidden), true);
    assert.match(await a.page.$eval('#settings-note', (e) => e.textContent), /your own next game/);
    if (process.env.IRONPIT_SHOTS) await a.page.screenshot({ path: `${process.env.IRONPIT_SHOTS}/room-line.png` });
    for (const p of [a, b, c]) assert.deepEqual(p.errors, []);
  } finally {
    for (const p of [a, b, c]) await p.context.close();
    server.kill();
  }
});
