// Rooms on a room server (the native program's --serve) met by real pages: two friends
// in two browser contexts make and join a room by its link and play, a watcher, a
// reload that takes its seat back, a native joiner, Play again offered to the other
// player, codes that find no room, a room that timed out, and the server stopped.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import * as h from './net_harness.mjs';

let chromium;
before(async () => { chromium = await h.launch(); });
after(async () => { await chromium?.close(); });

// A room server on a free loopback port: its log (standard output) and standard error.
async function startServer(extra = []) {
  const port = await h.freePort();
  const child = spawn(h.program, [`--serve=127.0.0.1:${port}`, `--site-dir=${h.site}`, ...extra],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  const exit = new Promise((ok) => child.on('exit', (code, signal) => ok(code ?? signal)));
  const timer = setTimeout(() => child.kill('SIGKILL'), 120000);
  exit.then(() => clearTimeout(timer));
  const end = Date.now() + 10000;
  while (!err.includes('serving rooms on')) {
    if (Date.now() > end || child.exitCode !== null) throw new Error(`the server did not start: ${err}`);
    await new Promise((r) => setTimeout(r, 20));
  }
  return { port, base: `http://127.0.0.1:${port}/`, exit, log: () => out, err: () => err,
    kill: (s) => { if (child.exitCode === null) child.kill(s); } };
}

async function newPage() {
  const context = await chromium.browser.createBrowserContext();  // storage of its own
  const { page, errors } = await h.openPage(context);  // its console's errors
  return { page, context, errors };
}
const status = (page) => page.evaluate(() => document.getElementById('status').textContent);
const dumpOf = (page) => page.evaluate(() => window.ironpitbrawler.screenDump());
async function untilStatus(page, pattern, timeout = 15000) {
  await page.waitForFunction((p) => new RegExp(p).test(document.getElementById('status').textContent),
    { timeout, polling: 20 }, pattern.source);
}
async function untilRoom(page) {
  await page.waitForFunction(() => /^[2-9A-Z]{8}$/.test(window.ironpitbrawler?.room ?? ''), { timeout: 15000, polling: 20 });
  return page.evaluate(() => window.ironpitbrawler.room);
}
async function until(what, test, timeout = 15000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await what();
    if (test(last)) return last;
    await new Promise((r) => setTimeout(r, 30));
  }
  throw new Error(`never got there; last:\n${last}`);
}
const rowOf = (dump, glyph) => dump.split('\n').slice(1, 26).findIndex((l) => l.includes(glyph)) + 1;
async function typeText(page, text) {
  for (const c of text) await page.keyboard.press(c === '\n' ? 'Enter' : c, { delay: 50 });
}

test('friends make and join a room by its link, play a match, watch, and get a seat back', async () => {
  const server = await startServer();
  const a = await newPage(), b = await newPage(), c = await newPage();
  let native;
  try {
    await a.page.goto(server.base);
    await h.until(a.page, 'running');
    await a.page.waitForSelector('#friend:not([hidden])');
    await a.page.click('#friend');
    const code = await untilRoom(a.page);
    const link = await a.page.$eval('#share-link', (e) => e.value);
    assert.equal(link, `${server.base}?room=${code}`);
    assert.equal(await a.page.evaluate(() => location.search), `?room=${code}`);
    assert.ok(await a.page.$eval('#share-qr', (e) => !e.hidden && e.width > 100), 'a QR code of the link');
    assert.match(await status(a.page), /you are player one/);

    await b.page.goto(link);
    assert.equal(await untilRoom(b.page), code);
    assert.match(await status(b.page), /you are player two/);
    await c.page.goto(link + '&watch=1');
    await untilRoom(c.page);
    assert.match(await status(c.page), /you are watching/);

    // Each seat types its own player's part of the set-up, each step once its screen is up.
    await a.page.focus('#screen');
    await b.page.focus('#screen');
    const twoPreviewed = (d) => d.split('\n')[5]?.[19] === '\u263B';
    const steps = [[a, 'x', 'Main Menu'], [a, '\n', 'NAME'], [a, 'Ann\n', "PLAYER TWO'S NAME"],
      [b, 'Bob\n', 'COLOR'], [a, '\n', twoPreviewed], [b, '\n', 'Ann you have'], [a, '2\n', 'Bob you have']];
    await until(() => dumpOf(a.page), (d) => d.startsWith('graphics'));
    await new Promise((r) => setTimeout(r, 300));
    for (const [who, keys, next] of steps) {
      await typeText(who.page, keys);
      await until(() => dumpOf(a.page), typeof next === 'string' ? (d) => d.includes(next) : next);
    }
    await typeText(b.page, '1\n1\n');
    await typeText(a.page, '2\n');
    const start = await until(() => dumpOf(a.page), (d) => d.includes('CONTROLS') && rowOf(d, '\u263B') > 0);
    // Seat two moves player two with W, as player one's keys are typed. A key that comes
    // before the match reads its keys is lost, as on the PC (a loaded machine may be that
    // late), so W is pressed again until player two moves.
    await b.page.focus('#screen');
    // Moved: player two is no longer where it stood (above it, or hidden by a snare or a
    // trap it stepped on, as the old game draws them).
    const cellOf = (dump, row) => [...dump.split('\n')[row]];
    const from = rowOf(start, '\u263B'), column = cellOf(start, from).indexOf('\u263B');
    const above = (d) => cellOf(d, from)[column] !== '\u263B' &&
      (rowOf(d, '\u263B') === 0 || rowOf(d, '\u263B') < from);
    let moved;
    for (let tries = 0; !moved && tries < 20; tries++) {
      await b.page.keyboard.press('w', { delay: 30 });
      moved = await until(() => dumpOf(a.page), above, 2000).catch(() => undefined);
    }
    assert.ok(moved, "player two's W never moved player two");
    // Every page shows the server's screen, cell for cell, once it rests (a W that came
    // late may still move player two).
    let last = moved;
    const rested = await until(async () => {
      await new Promise((r) => setTimeout(r, 300));
      const now = await dumpOf(a.page);
      const same = now === last;
      last = now;
      return same ? now : null;
    }, (d) => d !== null);
    await until(() => dumpOf(b.page), (d) => d === rested);
    await until(() => dumpOf(c.page), (d) => d === rested);
    // A native program joins the same room by its link (as a watcher: both seats are taken).
    native = h.startProgram(['--headless', `--join=${link}`, '--keys={idle:100000}']);
    await until(async () => native.err(), (e) => e.includes(`room ${code.slice(0, 4)}-${code.slice(4)}, you are a watcher`));

    // Bob's page reloads: Ann is told and the game waits; he gets his seat back.
    await b.page.reload();
    await untilStatus(a.page, /player two has left/);
    assert.equal(await untilRoom(b.page), code);
    await untilStatus(b.page, /you are player two/);
    await untilStatus(a.page, /Both players are here/);

    // The server stops: every page and the native joiner say why.
    server.kill('SIGTERM');
    for (const p of [a.page, b.page, c.page]) {
      await h.until(p, 'ended');
      assert.equal(await status(p), 'The server is restarting.');
    }
    // A room that lets its players go in order is no error.
    for (const p of [a, b, c]) assert.deepEqual(p.errors, []);
    assert.equal(await native.exit, 0);
    assert.match(native.err(), /The server is restarting\./);
    await server.exit;
    const log = server.log();
    for (const line of [`made ${code} 127.0.0.1 -`, `joined ${code} 127.0.0.1 seat 1`, `joined ${code} 127.0.0.1 seat 2`,
      `joined ${code} 127.0.0.1 watcher`, `left ${code} 127.0.0.1 seat 2`, `joined ${code} 127.0.0.1 seat 2 (back)`,
      `ended ${code} - The server is restarting.`]) {
      assert.ok(log.includes(line), `the log says "${line}":\n${log}`);
    }
    assert.match(log, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z made /m);
  } finally {
    native?.kill('SIGKILL');
    for (const p of [a, b, c]) await p.context.close();
    server.kill('SIGKILL');
  }
});

test('Play again by either player in a room is offered to the other, into the same room', async () => {
  const server = await startServer();
  const a = await newPage(), b = await newPage();
  try {
    await a.page.goto(`${server.base}?room=new`);
    const code = await untilRoom(a.page);
    await b.page.goto(`${server.base}?room=${code}`);
    assert.equal(await untilRoom(b.page), code);
    await untilStatus(a.page, /Both players are here/);
    // Player one leaves by the menu's Exit to DOS: both games end, each page offers Play again.
    await a.page.focus('#screen');
    await until(() => dumpOf(a.page), (d) => d.startsWith('graphics'));
    await typeText(a.page, 'x');
    await until(() => dumpOf(a.page), (d) => d.includes('Main Menu'));
    await typeText(a.page, '2222\n');
    for (const [p, words] of [[a.page, 'The game has ended.'], [b.page, 'player one left the game']]) {
      await h.until(p, 'ended');
      await untilStatus(p, new RegExp(`^${words.replace('.', '\\.')}$`));
      assert.equal(await p.$eval('#again', (e) => !e.hidden && !e.classList.contains('asked')), true);
    }
    // Bob plays again: the same room, his seat; Ann's page is asked to come too.
    await b.page.click('#again');
    assert.equal(await untilRoom(b.page), code);
    await untilStatus(b.page, /you are player two.*player one is asked to play again\./);
    await untilStatus(a.page, /^player two wants to play again\.$/);
    assert.equal(await a.page.$eval('#again', (e) => !e.hidden && e.classList.contains('asked')), true);
    // Ann comes: her seat again, and Bob is told.
    await a.page.click('#again');
    assert.equal(await untilRoom(a.page), code);
    await untilStatus(a.page, /you are player one/);
    await untilStatus(b.page, /Both players are here/);
    await until(() => dumpOf(a.page), (d) => d.startsWith('graphics'));
    await typeText(a.page, 'x');
    await until(() => dumpOf(b.page), (d) => d.includes('Main Menu'));
    for (const p of [a, b]) assert.deepEqual(p.errors, []);
    const log = server.log();
    for (const line of [`left ${code} 127.0.0.1 seat 2 closed (its game over)`, `left ${code} 127.0.0.1 seat 1 stop (its game over)`,
      `joined ${code} 127.0.0.1 seat 2 (back)`, `joined ${code} 127.0.0.1 seat 1 (back)`]) {
      assert.ok(log.includes(line), `the log says "${line}":\n${log}`);
    }
  } finally {
    for (const p of [a, b]) await p.context.close();
    server.kill('SIGKILL');
  }
});

test('a code of no room, a code that is none, and a room that timed out', async () => {
  const server = await startServer(['--room-timeout=1']);
  const a = await newPage();
  try {
    await a.page.goto(`${server.base}?room=ZZZZ-ZZZZ`);
    await untilStatus(a.page, /no room of that code/);
    await a.page.goto(`${server.base}?room=hello`);
    await a.page.waitForFunction(() => /room is new, or a room's code/.test(document.body.textContent), { timeout: 15000 });
    const maker = await newPage();
    await maker.page.goto(`${server.base}?room=new`);
    const code = await untilRoom(maker.page);
    await maker.context.close();
    await new Promise((r) => setTimeout(r, 2500));
    await a.page.goto(`${server.base}?room=${code}`);
    await untilStatus(a.page, /no room of that code/);
    assert.match(server.log(), new RegExp(`ended ${code} - The room has ended: nobody played in it for 1 second\\.`));
    assert.match(server.log(), /refused ZZZZZZZZ 127\.0\.0\.1 no such room/);
    const health = spawnSync('curl', ['-s', `${server.base}healthz`], { encoding: 'utf8' });
    assert.match(health.stdout, /^ok: \d+ rooms/);
  } finally {
    await a.context.close();
    server.kill('SIGKILL');
  }
});

test("a page whose socket goes comes back into its seat by itself, the match where it was", async () => {
  const server = await startServer();
  const a = await newPage(), b = await newPage();
  try {
    // The test keeps each socket the page opens, and the bar's every line.
    await a.page.evaluateOnNewDocument(() => {
      const Real = window.WebSocket;
      window.testSockets = [];
      window.WebSocket = function (...args) { const s = new Real(...args); window.testSockets.push(s); return s; };
      window.WebSocket.prototype = Real.prototype;
      window.testLines = [];
      document.addEventListener('DOMContentLoaded', () => {
        const bar = document.getElementById('status');
        new MutationObserver(() => window.testLines.push(bar.textContent))
          .observe(bar, { childList: true, characterData: true, subtree: true });
      });
    });
    await a.page.goto(`${server.base}?room=new`);
    const code = await untilRoom(a.page);
    await b.page.goto(`${server.base}?room=${code}`);
    await untilRoom(b.page);
    await until(() => dumpOf(a.page), (d) => d.startsWith('graphics'));
    await new Promise((r) => setTimeout(r, 300));
    await a.page.focus('#screen');
    await typeText(a.page, 'x');
    await until(() => dumpOf(b.page), (d) => d.includes('Main Menu'));
    const before = await dumpOf(b.page);
    await a.page.evaluate(() => window.testSockets.at(-1).close());
    await until(() => server.log(), (l) => l.includes(`joined ${code} 127.0.0.1 seat 1 (back)`), 30000);
    await until(() => a.page.evaluate(() => window.testSockets.length), (n) => n === 2);
    await untilStatus(a.page, /^Room [2-9A-Z-]+: you are player one(?!.*Reconnecting)/);
    assert.ok(await a.page.evaluate(() => window.testLines.some((l) => /^Room [2-9A-Z-]+: you are player one.* - Reconnecting\.\.\.$/.test(l))),
      `the bar said it was reconnecting: ${JSON.stringify(await a.page.evaluate(() => window.testLines))}`);
    // The same screen, whole, and Ann's keys play on from the new socket.
    assert.equal(await until(() => dumpOf(a.page), (d) => d === before), before);
    await typeText(a.page, '\n');
    await until(() => dumpOf(b.page), (d) => d.includes('NAME'));
    assert.doesNotMatch(server.log(), /refused/);
  } finally {
    for (const p of [a, b]) await p.context.close();
    server.kill('SIGKILL');
  }
});
