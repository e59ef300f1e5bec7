// Two room servers behind a real nginx on the loopback, with the shipped site's routing
// (packaging/nginx/ironpitbrawler, its TLS left out): the players of a room meet on the
// server that made it, for rooms of either server, /healthz and the page answer through
// nginx, and a browser loading the page again asks the network for index.html alone.
// nginx runs as `nginx -p PREFIX` on ports of its own.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, chmodSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { RoomClient } from './room_client.mjs';
import { launch, openPage, until as pageState } from './harness.mjs';

const root = resolve(import.meta.dirname, '../..');
const program = process.env.IRONPIT_PROGRAM ?? join(root, 'build/ironpitbrawler');
const shipped = readFileSync(join(root, 'packaging/nginx/ironpitbrawler'), 'utf8');
const nginx = ['/usr/sbin/nginx', '/usr/bin/nginx'].find(existsSync) ??
  spawnSync('sh', ['-c', 'command -v nginx'], { encoding: 'utf8' }).stdout.trim();
const skip = nginx ? false : 'nginx is not installed (Debian: nginx; scripts/web-test.sh installs it)';
const client = '127.0.0.2';  // the players' own address, which nginx passes on
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function freePort() {
  const server = createServer();
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  await new Promise((ok) => server.close(ok));
  return port;
}

// The shipped site for the test: the servers' ports are the test's, and the https
// server listens in plain http on the test's port, without certificate or redirect.
export function testSite(site, ports, listen) {
  let s = site.replace(/127\.0\.0\.1:8081/g, `127.0.0.1:${ports.A}`).replace(/127\.0\.0\.1:8082/g, `127.0.0.1:${ports.B}`);
  const blocks = s.split(/^(?=server \{)/m);
  assert.equal(blocks.length, 3, 'the site has its settings, then a plain and a TLS server');
  const [head, plain, tls] = blocks;
  assert.match(plain, /listen 80;/);
  assert.match(tls, /listen 443 ssl/);
  const body = tls.split('\n').filter((l) => !/^\s*(listen|ssl_|add_header Strict-Transport)/.test(l));
  body.splice(1, 0, `    listen ${listen};`);
  return head + body.join('\n');
}

function nginxConf(prefix, site) {
  return `worker_processes 1;
daemon off;
pid ${prefix}/nginx.pid;
error_log ${prefix}/error.log info;
events { worker_connections 256; }
http {
    access_log ${prefix}/access.log;
    client_body_temp_path ${prefix}/tmp/body;
    proxy_temp_path ${prefix}/tmp/proxy;
    fastcgi_temp_path ${prefix}/tmp/fastcgi;
    uwsgi_temp_path ${prefix}/tmp/uwsgi;
    scgi_temp_path ${prefix}/tmp/scgi;
    proxy_max_temp_file_size 0;
${site}
}
`;
}

// A program in the background with its standard output (the room log) and error kept.
function start(command, args) {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const p = { child, out: '', err: '' };
  child.stdout.on('data', (d) => { p.out += d; });
  child.stderr.on('data', (d) => { p.err += d; });
  p.exit = new Promise((ok) => child.on('exit', (code, signal) => ok(code ?? signal)));
  const timer = setTimeout(() => child.kill('SIGKILL'), 120000);  // never left behind
  p.exit.then(() => clearTimeout(timer));
  return p;
}

async function until(what, check, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const got = await check();
    if (got) return got;
    if (Date.now() > end) throw new Error(`${what} did not happen in ${timeout} ms`);
    await sleep(20);
  }
}

const get = async (url) => {
  try {
    const r = await fetch(url);
    return { status: r.status, text: await r.text() };
  } catch {
    return null;
  }
};

let dir, servers = {}, ports, proxy, base, page, built;
before(async () => {
  if (skip) return;
  dir = mkdtempSync(join(tmpdir(), 'ironpit-nginx-'));
  chmodSync(dir, 0o755);
  // The page: the web build where it is there, else a stand-in.
  const site = process.env.IRONPIT_SITE ?? join(root, 'build-web/site');
  built = existsSync(join(site, 'index.html'));
  page = built ? site : join(dir, 'site');
  if (!built) {
    mkdirSync(page);
    writeFileSync(join(page, 'index.html'), '<!doctype html><title>Ironpitbrawler</title>\n');
    writeFileSync(join(page, 'ironpitbrawler.wasm'), '');
  }
  ports = { A: await freePort(), B: await freePort() };
  for (const symbol of ['A', 'B']) {
    servers[symbol] = start(program, [`--serve=127.0.0.1:${ports[symbol]}`, `--server-symbol=${symbol}`,
      '--trusted-proxy=127.0.0.1', `--site-dir=${page}`]);
    await until(`server ${symbol}'s start`, () => /serving rooms/.test(servers[symbol].err) ||
      servers[symbol].child.exitCode !== null);
    assert.equal(servers[symbol].child.exitCode, null, servers[symbol].err);
  }
  const port = await freePort();
  mkdirSync(join(dir, 'tmp'));
  writeFileSync(join(dir, 'nginx.conf'), nginxConf(dir, testSite(shipped, ports, `127.0.0.1:${port}`)));
  proxy = start(nginx, ['-p', dir, '-c', join(dir, 'nginx.conf'), '-e', join(dir, 'error.log')]);
  base = `http://127.0.0.1:${port}`;
  through = { headers: { Origin: base }, localAddress: client };
  await until('nginx\'s start', async () => proxy.child.exitCode !== null || (await get(`${base}/healthz`))?.status === 200);
  assert.equal(proxy.child.exitCode, null, `nginx ended: ${proxy.err}${readFileSync(join(dir, 'error.log'), 'utf8')}`);
});

after(async () => {
  if (skip) return;
  proxy?.child.kill('SIGQUIT');
  for (const s of Object.values(servers)) s.child.kill('SIGTERM');
  await Promise.all([proxy?.exit, ...Object.values(servers).map((s) => s.exit)]);
  rmSync(dir, { recursive: true, force: true });
});

// As a page loaded through nginx connects: from its own address, with its Origin.
let through;

// Makes rooms through nginx until one is the given server's (any server takes a new one).
async function roomOf(symbol) {
  for (let i = 0; i < 8; i++) {
    const maker = await RoomClient.open(base, 'new', through);
    if (maker.room.startsWith(symbol)) return maker;
    await maker.close();
  }
  throw new Error(`nginx gave no new room to server ${symbol} in 8 tries`);
}

test('both players of a room meet on the server that made it, for rooms of either server', { skip }, async () => {
  for (const symbol of ['A', 'B']) {
    const other = symbol === 'A' ? servers.B : servers.A;
    const one = await roomOf(symbol);
    assert.equal(one.seat, 1);
    assert.match(one.room, /^[2-9A-HJ-NP-Z]{8}$/);
    // The friend types the code as it is shown, in small letters.
    const shown = `${one.room.slice(0, 4)}-${one.room.slice(4)}`.toLowerCase();
    const two = await RoomClient.open(base, shown, through);
    assert.equal(two.room, one.room);
    assert.equal(two.seat, 2);
    // One game: a key from seat two leaves the title screen on seat one's screen too.
    two.keys('x');
    await one.until((c) => c.text().includes('Main Menu'), 10000, 'the main menu');
    one.keys('\r');
    await two.until((c) => c.text().includes("PLAYER ONE'S NAME:"), 10000, 'the name question');
    // The server that made it logged both joins, with the players' address that nginx
    // passed on; the other server never heard of the room.
    const log = servers[symbol].out;
    assert.match(log, new RegExp(`^\\S+ joined ${one.room} ${client.replace(/\./g, '\\.')} seat 1$`, 'm'), log);
    assert.match(log, new RegExp(`^\\S+ joined ${one.room} ${client.replace(/\./g, '\\.')} seat 2$`, 'm'), log);
    assert.doesNotMatch(other.out, new RegExp(one.room));
    await Promise.all([one.close(), two.close()]);
  }
  // A code of neither server is refused as unknown (by whichever server nginx chose).
  await assert.rejects(RoomClient.open(base, 'CZZZ-ZZZZ', through), /no room/);
});

test('a room\'s code reaches its server in each form the servers read', { skip }, async () => {
  const one = await roomOf('B');
  const shown = `${one.room.slice(0, 4)}-${one.room.slice(4)}`;
  const forms = [
    `%${one.room.charCodeAt(0).toString(16)}${one.room.slice(1)}`,  // its first symbol %-encoded
    `%${one.room.toLowerCase().charCodeAt(0).toString(16)}${one.room.slice(1)}`,  // in small letters too
    `%20%20${one.room}`,  // blanks before it
    `+${encodeURIComponent(shown.toLowerCase())}`,  // a blank as a form sends it, then as shown
  ];
  // Each twice: nginx takes turns among the servers for what it cannot route.
  for (const form of forms) {
    for (let i = 0; i < 2; i++) {
      const watcher = await RoomClient.open(base, form, { ...through, watch: true, raw: true }).catch((e) => { throw new Error(`${form}: ${e.message}`); });
      assert.equal(watcher.room, one.room, form);
      await watcher.close();
    }
  }
  await one.close();
});

test('/healthz/SYMBOL answers from that server alone, /healthz from any live one', { skip }, async () => {
  for (const symbol of ['A', 'B']) assert.equal((await get(`${base}/healthz/${symbol}`))?.status, 200, symbol);
  // Server B stops: its own check fails, A's and the site's go on.
  servers.B.child.kill('SIGTERM');
  await servers.B.exit;
  try {
    assert.equal((await get(`${base}/healthz/B`))?.status, 502);
    assert.equal((await get(`${base}/healthz/A`))?.status, 200);
    for (let i = 0; i < 3; i++) assert.equal((await get(`${base}/healthz`))?.status, 200);
  } finally {
    servers.B = start(program, servers.B.child.spawnargs.slice(1));
    await until('server B\'s start again', () => /serving rooms/.test(servers.B.err) || servers.B.child.exitCode !== null);
  }
  assert.equal(servers.B.child.exitCode, null, servers.B.err);
  await until('B\'s check through nginx', async () => (await get(`${base}/healthz/B`))?.status === 200);
});

test('/metrics answers each server\'s own machine directly, and nothing through nginx', { skip }, async () => {
  for (const symbol of ['A', 'B']) {
    const own = await get(`http://127.0.0.1:${ports[symbol]}/metrics`);
    assert.equal(own?.status, 200, symbol);
    assert.match(own.text, /^ironpitbrawler_rooms \d+$/m, symbol);
  }
  for (const path of ['/metrics', '/metrics?x=1', '//metrics', '/metrics/', '/%6detrics']) {
    const r = await get(`${base}${path}`);
    assert.equal(r?.status, 404, path);
    assert.doesNotMatch(r.text, /ironpitbrawler_/, path);
  }
});

test('/healthz and the page answer through nginx', { skip }, async () => {
  const health = await get(`${base}/healthz`);
  assert.equal(health?.status, 200);
  assert.match(health.text, /^ok/);
  const index = await get(`${base}/?room=new`);
  assert.equal(index?.status, 200);
  assert.match(index.text, /<title>Ironpitbrawler<\/title>/);
});

// One visit of the page in the browser: each request the page made (CDP's Network
// domain), whether it reached the network (not served from the memory or disk cache),
// its status and headers; the console's errors; the lines nginx logged meanwhile.
async function visit(browser, url) {
  const { page: tab, errors } = await openPage(browser);
  const cdp = await tab.createCDPSession();
  await cdp.send('Network.enable');
  const requests = new Map();
  cdp.on('Network.requestWillBeSent', (e) => {
    if (/^https?:/.test(e.request.url)) requests.set(e.requestId, { url: e.request.url.slice(base.length), network: true });
  });
  cdp.on('Network.requestServedFromCache', (e) => { if (requests.has(e.requestId)) requests.get(e.requestId).network = false; });
  cdp.on('Network.responseReceived', (e) => {
    const r = requests.get(e.requestId);
    if (!r) return;
    r.status = e.response.status;
    r.cacheControl = Object.entries(e.response.headers).find(([k]) => k.toLowerCase() === 'cache-control')?.[1];
    if (e.response.fromDiskCache || e.response.fromPrefetchCache || e.response.fromServiceWorker) r.network = false;
  });
  const logged = readFileSync(join(dir, 'access.log'), 'utf8').split('\n').length;
  await tab.goto(url);
  await pageState(tab, 'running');
  // The last request of a load: whether the server makes rooms (its answer shows the button).
  await tab.waitForFunction(() => !document.getElementById('friend').hidden, { timeout: 10000 });
  await sleep(500);  // anything late
  await tab.close();
  const log = readFileSync(join(dir, 'access.log'), 'utf8').split('\n').slice(logged - 1, -1);
  return { requests: [...requests.values()], errors, log };
}

test('a repeat visit of the page through nginx makes at most 4 requests, data files included', {
  skip: skip || (!built && 'no web build (cmake --preset web) to load'),
}, async (t) => {
  const chromium = await launch();
  try {
    const first = await visit(chromium.browser, `${base}/`);
    const again = await visit(chromium.browser, `${base}/`);
    const reached = (v) => v.requests.filter((r) => r.network);
    t.diagnostic(`first visit: ${first.requests.length} requests, ${reached(first).length} to the network, ` +
      `${first.log.length} logged by nginx`);
    t.diagnostic(`repeat visit: ${again.requests.length} requests, ${reached(again).length} to the network ` +
      `(${reached(again).map((r) => r.url).join(' ')}), ${again.log.length} logged by nginx`);
    // The first visit: every request answered, the console without an error.
    assert.deepEqual(first.requests.filter((r) => !(r.status < 400)), [], 'a request refused on the first visit');
    assert.deepEqual(first.errors, []);
    // What the page needs on each load is under /assets/, kept for a year; the rest is
    // asked for again.
    for (const r of first.requests) {
      assert.equal(r.cacheControl, r.url.startsWith('/assets/') ? 'public, max-age=31536000, immutable' : 'no-cache', r.url);
    }
    assert.ok(first.requests.some((r) => /^\/assets\/PITBRAWL-[0-9a-f]{16}\.FNT$/.test(r.url)), 'the data files are assets');
    // The second: at most 4 requests reach the network, by the browser's count and by nginx's.
    assert.ok(reached(again).length <= 4, JSON.stringify(again.requests));
    assert.ok(again.log.length <= 4, again.log.join('\n'));
    assert.deepEqual(again.errors, []);
  } finally {
    await chromium.close();
  }
});

test('a household behind one address: four pages make and join two rooms, reload and play', {
  skip: skip || (!built && 'no web build (cmake --preset web) to load'),
}, async () => {
  const chromium = await launch();
  const status = (p) => p.evaluate(() => document.getElementById('status').textContent);
  const roomOfPage = async (p) => {
    await p.waitForFunction(() => /^[2-9A-Z]{8}$/.test(window.ironpitbrawler?.room ?? ''), { timeout: 20000, polling: 50 });
    return p.evaluate(() => window.ironpitbrawler.room);
  };
  const untilStatus = (p, pattern) => p.waitForFunction((re) => new RegExp(re).test(document.getElementById('status').textContent),
    { timeout: 20000, polling: 50 }, pattern.source);
  const logged = readFileSync(join(dir, 'error.log'), 'utf8').length;
  try {
    // Each page a browser of its own (storage of its own), all from this machine's address.
    const pages = [];
    for (let i = 0; i < 4; i++) {
      const context = await chromium.browser.createBrowserContext();
      pages.push(await context.newPage());
    }
    const rooms = [];
    for (const [maker, friend] of [[pages[0], pages[1]], [pages[2], pages[3]]]) {
      await maker.goto(`${base}/`);
      await pageState(maker, 'running');
      await maker.waitForSelector('#friend:not([hidden])', { timeout: 20000 });
      await maker.click('#friend');
      const code = await roomOfPage(maker);
      await friend.goto(await maker.$eval('#share-link', (e) => e.value));
      assert.equal(await roomOfPage(friend), code);
      await untilStatus(friend, /you are player two/);
      rooms.push(code);
    }
    assert.notEqual(rooms[0], rooms[1]);
    // Every page loads again and is back in its seat.
    for (const p of pages) await p.reload();
    for (const [i, p] of pages.entries()) {
      assert.equal(await roomOfPage(p), rooms[i >> 1]);
      await untilStatus(p, i % 2 ? /you are player two/ : /you are player one/);
    }
    // And plays: the friend's key leaves the title on the maker's screen.
    for (const [maker, friend] of [[pages[0], pages[1]], [pages[2], pages[3]]]) {
      await friend.focus('#screen');
      await friend.keyboard.press('x');
      await maker.waitForFunction(() => window.ironpitbrawler.screenDump().includes('Main Menu'), { timeout: 20000, polling: 50 });
    }
    for (const p of pages) assert.doesNotMatch(await status(p), /No room server|refused|busy/);
    assert.doesNotMatch(readFileSync(join(dir, 'error.log'), 'utf8').slice(logged), /limiting (requests|connections)/);
  } finally {
    await chromium.close();
  }
});

test('the shipped site, TLS and all, is one that nginx takes', { skip: skip || (!spawnSync('sh', ['-c', 'command -v openssl']).stdout.length && 'openssl is not installed') }, () => {
  // A throwaway certificate where the site names certbot's.
  const cert = join(dir, 'cert.pem'), key = join(dir, 'key.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=games.example.org',
    '-keyout', key, '-out', cert], { stdio: 'ignore' });
  const site = shipped.replace(/\/etc\/letsencrypt\/live\/games\.example\.org\/fullchain\.pem/, cert)
    .replace(/\/etc\/letsencrypt\/live\/games\.example\.org\/privkey\.pem/, key);
  writeFileSync(join(dir, 'tls.conf'), nginxConf(dir, site));
  const check = spawnSync(nginx, ['-t', '-p', dir, '-c', join(dir, 'tls.conf'), '-e', join(dir, 'error-t.log')], { encoding: 'utf8' });
  assert.equal(check.status, 0, check.stderr);
});
