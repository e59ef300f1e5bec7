// Browsers joining a native host (build-ci's or IRONPIT_PROGRAM) by its link: the page
// a host serves plays its second player or watches, beside native joiners; a host or a
// room server killed is told as a connection lost.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as h from './net_harness.mjs';

let chromium, dir;
before(async () => { chromium = await h.launch(); dir = mkdtempSync(join(tmpdir(), 'ironpit-net-')); });
after(async () => { await chromium?.close(); rmSync(dir, { recursive: true, force: true }); });

const code = 'K7QZ-P3MA';
const status = (page) => page.evaluate(() => document.getElementById('status').textContent);
const dumpOf = (page) => page.evaluate(() => window.ironpitbrawler.screenDump());
async function untilStatus(page, pattern, timeout = 15000) {
  await page.waitForFunction((p) => new RegExp(p).test(document.getElementById('status').textContent),
    { timeout, polling: 20 }, pattern.source);
}
async function untilDump(page, test, timeout = 15000) {
  const end = Date.now() + timeout;
  let dump = '';
  while (Date.now() < end) {
    dump = await dumpOf(page);
    if (test(dump)) return dump;
    await new Promise((r) => setTimeout(r, 30));
  }
  throw new Error(`the page's screen never got there; it shows:\n${dump}`);
}
// Player two's glyph's text row in a dump, or 0.
const playerTwoRow = (dump) => dump.split('\n').slice(1, 26).findIndex((l) => l.includes('\u263B')) + 1;

async function typeText(page, text) {
  for (const c of text) await page.keyboard.press(c === '\n' ? 'Enter' : c, { delay: 30 });
}

test('a page joins by the host\'s link: its keys play player two, its screen is the host\'s', async () => {
  const host = await h.startHost(['--seed=9', '--keys={idle:1000000}', 'zoom'], code);
  const { page } = await h.openPage(chromium.browser);
  try {
    assert.match(host.link, /^http:\/\/127\.0\.0\.1:\d+\/\?code=K7QZ-P3MA$/);
    await page.goto(host.link);
    await h.until(page, 'running');
    // The bar says which player the page plays, with its keys, before the host's line.
    await untilStatus(page, /^You are player two \(keypad 8 4 6 2 1\) - joined 127\.0\.0\.1:\d+ - round trip \d+ ms$/);
    await page.focus('#screen');
    await typeText(page, '\nAnn\nBo');
    const expected = h.nativeDump({ seed: 9, args: 'zoom', keys: '{enter}Ann{enter}Bo' }).dump;
    await untilDump(page, (d) => d === expected);
    await typeText(page, 'b\n\n\n2\n1\n1\n2\n');
    const before = playerTwoRow(await untilDump(page, (d) => d.includes('CONTROLS') && playerTwoRow(d) > 0));
    for (let i = 0; i < 3; i++) await h.pressKey(page, 'Numpad8', '8', 104);  // Num Lock on
    await untilDump(page, (d) => playerTwoRow(d) > 0 && playerTwoRow(d) < before);
    // The host killed: the page finds its connection lost, not a host that left.
    host.kill('SIGKILL');
    await h.until(page, 'ended');
    assert.equal(await status(page), 'The connection to the host was lost.');
  } finally {
    await page.close();
    host.kill('SIGKILL');
  }
});

test('a page in a room of a room server that is killed reconnects, and a server started anew has no such room', async () => {
  const port = await h.freePort();
  const serve = async () => {
    const server = h.startProgram([`--serve=127.0.0.1:${port}`, `--site-dir=${h.site}`]);
    const end = Date.now() + 10000;
    while (!server.err().includes('serving rooms on')) {
      if (Date.now() > end) throw new Error(`the server did not start: ${server.err()}`);
      await new Promise((r) => setTimeout(r, 20));
    }
    return server;
  };
  let server = await serve();
  const { page } = await h.openPage(chromium.browser);
  try {
    await page.goto(`http://127.0.0.1:${port}/?room=new`);
    await h.until(page, 'running');
    await untilStatus(page, /round trip/);
    server.kill('SIGKILL');
    await untilStatus(page, /Reconnecting\.\.\.$/);
    await server.exit;
    server = await serve();
    await h.until(page, 'ended');
    assert.match(await status(page), /no room of that code/);
  } finally {
    await page.close();
    server.kill('SIGKILL');
  }
});

test('a native joiner plays while one page watches and another is told the game is full', async () => {
  const host = await h.startHost(['--seed=1', '--keys={idle:1000000}', `--dump-screen=${join(dir, 'host.txt')}`, 'zoom'], code);
  const watcher = await h.openPage(chromium.browser);
  const second = await h.openPage(chromium.browser);
  try {
    await watcher.page.goto(host.link + '&watch=1');
    await h.until(watcher.page, 'running');
    await untilStatus(watcher.page, /watching 127\.0\.0\.1/);
    // The native player leaves the game from its menu once the second page has tried.
    const player = h.startProgram(['--headless', `--join=127.0.0.1:${host.port}`, `--code=${code.toUpperCase()}`,
      `--dump-screen=${join(dir, 'player.txt')}`, '--keys={idle:1500}2222{enter}{idle:100000}']);
    await new Promise((r) => setTimeout(r, 1500));
    await second.page.goto(host.link);
    await h.until(second.page, 'ended');
    assert.match(await status(second.page), /the game is full/);
    assert.equal(await host.exit, 0, host.err());
    assert.equal(await player.exit, 0, player.err());
    await h.until(watcher.page, 'ended');
    assert.equal(await status(watcher.page), 'The host has left the game.');
    const hostDump = readFileSync(join(dir, 'host.txt'), 'utf8');
    assert.equal(await dumpOf(watcher.page), hostDump);
    assert.equal(readFileSync(join(dir, 'player.txt'), 'utf8'), hostDump);
  } finally {
    await watcher.page.close();
    await second.page.close();
    host.kill('SIGKILL');
  }
});

test('a page that ends the host\'s game shows its last screen; a wrong code is refused', async () => {
  const host = await h.startHost(['--seed=1', '--keys={idle:1000000}', `--dump-screen=${join(dir, 'end.txt')}`, 'zoom'], code);
  const wrong = await h.openPage(chromium.browser);
  const player = await h.openPage(chromium.browser);
  try {
    await wrong.page.goto(host.link.replace(code, 'ABCD-EFGH'));
    await h.until(wrong.page, 'ended');
    assert.match(await status(wrong.page), /refused the join code/);
    await new Promise((r) => setTimeout(r, 1100));  // the address's wait after a wrong code
    await player.page.goto(host.link);
    await h.until(player.page, 'running');
    await untilStatus(player.page, /round trip/);
    await player.page.focus('#screen');
    await typeText(player.page, '2222\n');  // exit to DOS
    assert.equal(await host.exit, 0, host.err());
    await h.until(player.page, 'ended');
    assert.equal(await status(player.page), 'The host has left the game.');
    assert.equal(await dumpOf(player.page), readFileSync(join(dir, 'end.txt'), 'utf8'));
    assert.deepEqual(player.errors.filter((e) => !/host has left/.test(e)), []);
  } finally {
    await wrong.page.close();
    await player.page.close();
    host.kill('SIGKILL');
  }
});

test('a page from elsewhere names the host; from an https page it says why it cannot', async () => {
  const host = await h.startHost(['--keys={idle:1000000}', 'zoom'], code);
  const server = await h.serve();
  const { page } = await h.openPage(chromium.browser);
  try {
    // Another origin: the upgrade is let through with the right code in its address.
    await page.goto(`${server.url}?join=127.0.0.1:${host.port}&code=${code}`);
    await h.until(page, 'running');
    await untilStatus(page, /round trip/);
    await page.close();
    // A code of another shape is refused before anything is loaded.
    const odd = await h.openPage(chromium.browser);
    await odd.page.goto(`${server.url}?join=127.0.0.1:${host.port}&code=Pg4TQ`);
    await h.until(odd.page, 'failed');
    assert.match(await status(odd.page), /^code is a join code such as K7QZ-P3MA .*, not 'Pg4TQ'\.$/);
    await odd.page.close();
    // The https case, judged by the page before it tries.
    const other = await h.openPage(chromium.browser);
    await other.page.setRequestInterception(true);
    other.page.on('request', (r) => {
      const url = new URL(r.url());
      const name = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
      try { r.respond({ status: 200, body: readFileSync(join(h.site, name)), contentType: h.contentType(name) }); } catch { r.respond({ status: 404 }); }
    });
    await other.page.goto(`https://ironpit.invalid/?join=127.0.0.1:${host.port}&code=${code}`);
    await h.until(other.page, 'failed');  // it never starts: the way back tries again
    assert.match(await status(other.page), /came over https.*Open http:\/\/127\.0\.0\.1:\d+\/\?code=K7QZ-P3MA instead/);
    await other.page.close();
  } finally {
    server.close();
    host.kill('SIGKILL');
  }
});
