// Shared by the browser tests and the browser benchmark: a loopback server for the
// built folder, a headless Chromium, the native program's dumps, and page helpers.
import { spawnSync, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';

const root = resolve(import.meta.dirname, '../..');
export const site = process.env.IRONPIT_SITE ?? join(root, 'build-web/site');
export const program = process.env.IRONPIT_PROGRAM ?? join(root, 'build/ironpitbrawler');
export const replays = join(root, 'tests/replays');

// The path of a file of the site's by its own name (PITBRAWL.FNT): under assets/, with
// the hash of its content in its name, as the site's index.html names it.
export function siteFile(folder, name) {
  const dot = name.lastIndexOf('.');
  const hashed = new RegExp(`assets/${name.slice(0, dot)}-[0-9a-f]{16}\\${name.slice(dot)}`);
  const found = hashed.exec(readFileSync(join(folder, 'index.html'), 'utf8'));
  if (!found) throw new Error(`${folder}/index.html names no ${name}`);
  return join(folder, found[0]);
}

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.svg': 'image/svg+xml',
};

// Serves the folder on 127.0.0.1 at a free port; counts the bytes each path sent.
// Addresses may be long (a key script in one): up to 256 KiB of request head.
export async function serve(folder = site) {
  const sent = new Map();
  const server = createServer({ maxHeaderSize: 256 * 1024 }, (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const file = join(folder, path.endsWith('/') ? path + 'index.html' : path);
    let body;
    try { body = readFileSync(file); } catch { res.writeHead(404).end(); return; }
    sent.set(path, body.length);
    res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(body);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { url: `http://127.0.0.1:${server.address().port}/`, sent, close: () => server.close() };
}

function chromiumPath() {
  return process.env.CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'ironpit-chromium-'));
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: false, args,
    defaultViewport: { width: 1280, height: 900 } });
  return { browser, close: async () => { await browser.close(); rmSync(profile, { recursive: true, force: true }); } };
}

// A page that collects console errors and uncaught exceptions.
export async function openPage(browser) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  return { page, errors };
}

// The page's address for a run: seed, keys, pace, args and others as URL parameters.
export function address(base, run) {
  const q = new URLSearchParams();
  for (const [k, v] of Object.entries(run)) if (v !== undefined) q.set(k, String(v));
  return `${base}?${q}`;
}

export async function until(page, state, timeout = 30000) {
  await page.waitForFunction((s) => window.ironpitbrawler?.state === s, { timeout, polling: 20 }, state);
}

// The native headless program's dump for the same run.
export function nativeDump({ seed, keys, args, replay, comforts }) {
  const dir = mkdtempSync(join(tmpdir(), 'ironpit-dump-'));
  try {
    const argv = ['--headless', `--dump-screen=${join(dir, 'dump')}`];
    if (seed !== undefined) argv.push(`--seed=${seed}`);
    if (keys !== undefined) argv.push(`--keys=${keys}`);
    if (replay !== undefined) argv.push(`--replay=${replay}`);
    if (comforts !== undefined) argv.push(comforts === '' ? '--comforts' : `--comforts=${comforts}`);
    if (args) argv.push(args);
    const r = spawnSync(program, argv, { encoding: 'utf8' });
    if (r.error) throw r.error;
    if (!existsSync(join(dir, 'dump'))) throw new Error(`${program} wrote no dump: ${r.stderr}`);
    return { dump: readFileSync(join(dir, 'dump'), 'utf8'), status: r.status };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// A recording's seed, DOS command line, comforts and keys (without its check lines), as
// URL parameters. The header's keyword lines hold a blank; key lines never do.
export function recordingRun(text) {
  const lines = text.split('\n').filter((line) => !line.startsWith('check '));
  const seed = Number(/^seed (\d+)$/.exec(lines[1])[1]);
  const quoted = /^command-line "(.*)"$/.exec(lines[2])[1];
  const args = quoted.replace(/\{code:(\d+)\}|\{\{/g, (t, n) => (n ? String.fromCharCode(Number(n)) : '{'));
  let first = 3;
  const run = { seed, args };
  for (; first < lines.length && lines[first].includes(' '); first++) {
    const comforts = /^comforts (.*)$/.exec(lines[first]);
    if (comforts) run.comforts = comforts[1];
  }
  return { ...run, keys: lines.slice(first).join('') };
}

// A key pressed and let go with the `code` and `key` given, as the browser reports them:
// the keypad's digits with Num Lock on ('Numpad4', '4') or off ('Numpad8', 'ArrowUp'),
// which puppeteer's own keys do not choose.
export async function pressKey(page, code, key, keyCode) {
  const cdp = await page.createCDPSession();
  const text = key.length === 1 ? key : undefined;
  await cdp.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', code, key, text, windowsVirtualKeyCode: keyCode });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key, windowsVirtualKeyCode: keyCode });
  await cdp.detach();
}
