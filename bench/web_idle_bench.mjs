// Measures what the web build's page costs while nothing happens: at the idle main menu
// and in an idle paced match (20 passes a second, which still run), over 10 s each, in
// headless Chromium. Three figures, each in % of one core:
//   task      the page's main-thread task time (CDP Performance.getMetrics TaskDuration)
//   script    the part of it spent in JavaScript and WebAssembly (ScriptDuration)
//   renderer  the renderer process's CPU time (CDP SystemInfo.getProcessInfo)
// beside the same for about:blank and for a page that only wakes 20 times a second: the
// browser's own floors on this machine
// and the program's wake-ups per second (the page's waits that ended).
// Usage: node bench/web_idle_bench.mjs [SECONDS]   (after bash scripts/web-test.sh; pin it
// to one core with taskset -c N for steadier figures; IRONPIT_SITE=DIR measures another
// built folder, e.g. one built from an older commit)
import * as h from '../tests/web/harness.mjs';

const seconds = Number(process.argv[2] ?? 10);
const setUp = '\nAnn\nBob\n2\n\n2\n1\n1\n';  // names, colours and points, as in the corpus's full match

const server = await h.serve();
const chromium = await h.launch();
const { page, errors } = await h.openPage(chromium.browser);
const cdp = await page.createCDPSession();
await cdp.send('Performance.enable');
const browserCdp = await chromium.browser.target().createCDPSession();

async function metrics() {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  const value = (name) => list.find((m) => m.name === name).value;
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  const renderer = processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
  return { task: value('TaskDuration'), script: value('ScriptDuration'), renderer, wall: performance.now() / 1000 };
}

// The shares over `seconds` of quiet, after the page has settled for one.
async function quiet(count) {
  await new Promise((ok) => setTimeout(ok, 1000));
  if (count) {
    await page.evaluate(() => {
      window.wakes = 0;
      const wait = Module.page.wait;
      Module.page.wait = (ms) => wait(ms).then((n) => { window.wakes++; return n; });
    });
  }
  const a = await metrics();
  await new Promise((ok) => setTimeout(ok, seconds * 1000));
  const b = await metrics();
  const span = b.wall - a.wall;
  const share = (k) => (100 * (b[k] - a[k])) / span;
  const wakes = count ? (await page.evaluate(() => window.wakes)) / span : 0;
  return { task: share('task'), script: share('script'), renderer: share('renderer'), wakes };
}

async function idle(run, keys) {
  await page.goto(h.address(server.url, run));
  await h.until(page, 'running');
  await page.keyboard.type(keys);
  return quiet(true);
}

const f = (x) => x.toFixed(2).padStart(6);
const row = (name, r) =>
  console.log(`${name.padEnd(28)} task ${f(r.task)}%  script ${f(r.script)}%  renderer ${f(r.renderer)}%` +
              (r.wakes !== undefined ? `  wake-ups ${r.wakes.toFixed(1)}/s` : ''));
console.log(`page CPU while idle, ${seconds} s each (% of one core)`);
await page.goto('about:blank');
const blank = await quiet(false);
row('about:blank (the floor)', { ...blank, wakes: undefined });
// What any page that wakes 20 times a second costs here: the floor of the idle match.
await page.goto('data:text/html,<script>(function next() { setTimeout(next, 50); })()</script>');
row('a bare 20/s timer', { ...(await quiet(false)), wakes: undefined });
row('main menu', await idle({ seed: 1, args: 'zoom' }, ''));
await page.goto('about:blank');
row('match, 20 passes/s, no keys', await idle({ seed: 5, args: 'zoom' }, setUp));
if (errors.length) console.log('console errors:', errors);
await chromium.close();
server.close();
