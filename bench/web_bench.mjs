// Measures the web build in headless Chromium against the native program in the same
// run: unpaced match passes per second, page load to the main menu on loopback and the
// gzip size of what the page transfers. (The page's CPU while idle: web_idle_bench.mjs.)
// Passes per second come from runs long enough for the page's clock: at least PASSES
// (default 2M) and at least 2 s of the page's run, the same key script and seed for the
// native program, each run less one without the idle passes (start-up and set-up); by
// the clock and by the CPU time of the process (the renderer's, the native program's).
// Usage: node bench/web_bench.mjs [PASSES]  (after bash scripts/web-test.sh; pin it to
// one core with taskset -c N for steadier figures; IRONPIT_SITE=DIR and
// IRONPIT_PROGRAM=PATH measure other builds, e.g. ones built from an older commit)
import { spawnSync } from 'node:child_process';
import { gzipSync } from 'node:zlib';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import * as h from '../tests/web/harness.mjs';

const least = Number(process.argv[2] ?? 2000000);
const leastSeconds = 2;
const runs = 5;
// Play from the menu, both names, colours and points as in the corpus's full match.
const setUp = '{enter}Ann{enter}Bob{enter}2{enter}{enter}2{enter}1{enter}1{enter}';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The native program's run: wall and CPU seconds (its own, as the shell that waited
// for it reads them: cutime and cstime of /proc/self/stat, in clock ticks).
function nativeRun(idle) {
  const start = process.hrtime.bigint();
  const r = spawnSync('sh', ['-c', '"$0" "$@" >/dev/null; cat /proc/$$/stat', h.program, '--headless', '--seed=5',
    `--keys=${setUp}{idle:${idle}}`, 'zoom'], { encoding: 'utf8' });
  const wall = Number(process.hrtime.bigint() - start) / 1e9;
  if (r.error) throw r.error;
  const fields = r.stdout.slice(r.stdout.lastIndexOf(')') + 2).split(' ');
  const ticks = Number(fields[13]) + Number(fields[14]);  // cutime, cstime
  return { wall, cpu: ticks / 100 };
}

const server = await h.serve();
const chromium = await h.launch();
const { page, errors } = await h.openPage(chromium.browser);
const browserCdp = await chromium.browser.target().createCDPSession();
async function rendererCpu() {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  return processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
}
// Seconds from the program's start to its end, measured inside the page.
await page.evaluateOnNewDocument(() => {
  const t0 = { v: 0 };
  const watch = setInterval(() => {
    const g = window.ironpitbrawler;
    if (!g) return;
    if (g.state === 'running' && !t0.v) t0.v = performance.now();
    if (g.state === 'ended') { g.runSeconds = (performance.now() - t0.v) / 1000; clearInterval(watch); }
  }, 1);
});
async function pageRun(idle) {
  await page.goto('about:blank');
  const cpu = await rendererCpu();
  await page.goto(h.address(server.url, { seed: 5, args: 'zoom', pace: 0, keys: `${setUp}{idle:${idle}}` }));
  await h.until(page, 'ended', 300000);
  return { wall: await page.evaluate(() => window.ironpitbrawler.runSeconds), cpu: (await rendererCpu()) - cpu };
}

// Enough passes for both clocks.
let passes = least;
for (;;) {
  const s = (await pageRun(passes)).wall - (await pageRun(0)).wall;
  if (s >= leastSeconds) break;
  passes = Math.ceil((passes * 1.2 * leastSeconds) / Math.max(s, 0.05) / 100000) * 100000;
}
const rate = { native: { wall: [], cpu: [] }, wasm: { wall: [], cpu: [] } };
for (let i = 0; i < runs; i++) {
  for (const [side, run] of [['native', nativeRun], ['wasm', pageRun]]) {
    const [a, b] = [await run(passes), await run(0)];
    for (const k of ['wall', 'cpu']) rate[side][k].push(passes / (a[k] - b[k]));
  }
}
console.log(`match passes/s, unpaced, ${passes} passes (median of ${runs}):`);
for (const k of ['wall', 'cpu']) {
  const [n, w] = [median(rate.native[k]), median(rate.wasm[k])];
  console.log(`  by ${k === 'wall' ? 'the clock   ' : 'CPU time    '} native ${n.toFixed(0).padStart(8)}   ` +
              `wasm in Chromium ${w.toFixed(0).padStart(8)}   ${(100 * w / n).toFixed(0)}% of native`);
}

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

if (errors.length) console.log('console errors:', errors);
await chromium.close();
server.close();
