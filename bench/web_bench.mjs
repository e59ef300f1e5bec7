// Measures the web build in headless Chromium against the native program in the same
// run: unpaced match passes per second, page load to the main menu on loopback, the
// gzip size of what the page transfers, and the page's CPU in an idle paced match.
// Usage: node bench/web_bench.mjs [PASSES]  (after bash scripts/web-test.sh)
import { spawnSync } from 'node:child_process';
import { gzipSync } from 'node:zlib';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import * as h from '../tests/web/harness.mjs';

const passes = Number(process.argv[2] ?? 200000);
const runs = 5;
// Play from the menu, both names, colours and points as in the corpus's full match.
const setUp = '{enter}Ann{enter}Bob{enter}2{enter}{enter}2{enter}1{enter}1{enter}';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function nativeSeconds(idle) {
  const start = process.hrtime.bigint();
  spawnSync(h.program, ['--headless', '--seed=5', `--keys=${setUp}{idle:${idle}}`, 'zoom']);
  return Number(process.hrtime.bigint() - start) / 1e9;
}

// Seconds from the program's start to its end, measured inside the page.
async function pageSeconds(page, server, idle) {
  await page.goto(h.address(server.url, { seed: 5, args: 'zoom', pace: 0, keys: `${setUp}{idle:${idle}}` }));
  await h.until(page, 'ended', 120000);
  return page.evaluate(() => window.ironpitbrawler.runSeconds);
}

const server = await h.serve();
const chromium = await h.launch();
const { page, errors } = await h.openPage(chromium.browser);
await page.evaluateOnNewDocument(() => {
  const t0 = { v: 0 };
  const watch = setInterval(() => {
    const g = window.ironpitbrawler;
    if (!g) return;
    if (g.state === 'running' && !t0.v) t0.v = performance.now();
    if (g.state === 'ended') { g.runSeconds = (performance.now() - t0.v) / 1000; clearInterval(watch); }
  }, 1);
});

const native = [], wasm = [];
for (let i = 0; i < runs; i++) {
  native.push(passes / (nativeSeconds(passes) - nativeSeconds(0)));
  wasm.push(passes / ((await pageSeconds(page, server, passes)) - (await pageSeconds(page, server, 0))));
}
console.log(`match passes/s, unpaced: native ${median(native).toFixed(0)}, wasm in Chromium ` +
            `${median(wasm).toFixed(0)} (${(100 * median(wasm) / median(native)).toFixed(0)}% of native)`);

// Load: navigation start to the first time the main menu is on the screen.
const loads = [];
for (let i = 0; i < runs; i++) {
  server.sent.clear();
  await page.goto(h.address(server.url, { seed: 1, args: 'zoom' }));
  loads.push(await (await page.waitForFunction(() => window.ironpitbrawler?.state === 'running' &&
    window.ironpitbrawler.screenDump().includes('Main Menu') && performance.now(), { polling: 2 })).jsonValue());
}
let raw = 0, gzip = 0;
for (const path of server.sent.keys()) {
  const body = readFileSync(join(h.site, path.endsWith('/') ? path + 'index.html' : path));
  raw += body.length;
  gzip += gzipSync(body, { level: 9 }).length;
}
console.log(`page load to the main menu: ${median(loads).toFixed(0)} ms (median of ${runs})`);
console.log(`transferred: ${(raw / 1024).toFixed(0)} kB, ${(gzip / 1024).toFixed(0)} kB gzipped ` +
            `(${[...server.sent.keys()].join(' ')})`);

// CPU of an idle paced match and of the idle main menu, from the browser's task time.
const cdp = await page.createCDPSession();
await cdp.send('Performance.enable');
async function cpuShare(run, settle) {
  await page.goto(h.address(server.url, run));
  await h.until(page, 'running');
  await page.keyboard.type(settle);
  await new Promise((ok) => setTimeout(ok, 1000));
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const [t0, w0] = [await task(), Date.now()];
  await new Promise((ok) => setTimeout(ok, 5000));
  return (100 * (await task() - t0)) / ((Date.now() - w0) / 1000);
}
const menu = await cpuShare({ seed: 1, args: 'zoom' }, '');
await page.goto('about:blank');
const match = await cpuShare({ seed: 5, args: 'zoom' }, '\nAnn\nBob\n2\n\n2\n1\n1\n');
console.log(`CPU of the page, idle: main menu ${menu.toFixed(2)}%, ` +
            `match at 20 passes/s ${match.toFixed(2)}% of a core`);
if (errors.length) console.log('console errors:', errors);
await chromium.close();
server.close();
