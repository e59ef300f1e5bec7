// The page's address is outside input: an option planted in ?args reaches no program
// (nor the saved sessions), and a parameter of the wrong shape, or one the program
// refuses, ends the page with its message and a link back to the page without it.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import * as h from './harness.mjs';

let server, chromium;
before(async () => { server = await h.serve(); chromium = await h.launch(); });
after(async () => { await chromium?.close(); server?.close(); });

const sessionsDir = '/saved/ironpitbrawler/sessions';

// A page of its own browser profile.
async function freshProfile() {
  const context = await chromium.browser.createBrowserContext();
  after(() => context.close());
  return h.openPage(context);
}

// The sessions the browser's storage holds, with their text, seen from a page that
// saves none.
async function storedSessions(page) {
  await page.goto(h.address(server.url, { pace: 50, save: 0 }));
  await h.until(page, 'running');
  return page.evaluate((dir) => {
    let names = [];
    try { names = window.Module.FS.readdir(dir).filter((n) => n.endsWith('.rec')); } catch { return {}; }
    return Object.fromEntries(names.map((n) => [n, window.Module.FS.readFile(`${dir}/${n}`, { encoding: 'utf8' })]));
  }, sessionsDir);
}

// What the page shows once it has failed or ended: state, exit code, the message over
// the stage and in the bar, the way back.
const outcome = (page) => page.evaluate(() => {
  const failure = document.getElementById('failure'), text = document.getElementById('failure-text');
  const back = document.getElementById('way-back');
  return { state: window.ironpitbrawler.state, exitCode: window.ironpitbrawler.exitCode,
    error: window.ironpitbrawler.error, shown: !failure.hidden, message: text.textContent,
    elements: text.childElementCount, status: document.getElementById('status').textContent,
    back: back.href, program: window.Module !== undefined, planted: window.planted ?? null };
});

test('an option planted through args reaches no program and no saved session', async (t) => {
  // A session played and kept first: the attack would overwrite it or sort after it.
  const { page, errors } = await freshProfile();
  await page.goto(h.address(server.url, { pace: 50 }));
  await h.until(page, 'running');
  await page.keyboard.press('x');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Ann');
  await new Promise((ok) => setTimeout(ok, 300));
  await page.evaluate(() => window.ironpitbrawler.sync());
  const kept = await storedSessions(page);
  assert.equal(Object.keys(kept).length, 1);
  const [existing] = Object.keys(kept);

  const cases = [
    { name: 'a dump named as the newest session', args: `--dump-screen=${sessionsDir}/2099-12-31_23-59-59.rec` },
    { name: 'a dump over the session kept', args: `--dump-screen=${sessionsDir}/${existing}` },
    { name: 'the end of the options', args: '--' },
    { name: 'a word, then an option', args: `zoom --dump-screen=${sessionsDir}/2099-12-31_23-59-59.rec` },
    { name: 'a short option', args: '-x' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await page.goto(h.address(server.url, { keys: '{idle:2}', args: c.args }));
      await h.until(page, 'failed');
      const o = await outcome(page);
      assert.equal(o.program, false, 'the program was not even loaded');
      assert.ok(o.shown);
      assert.match(o.message, /^args is words of letters \(such as zoom\), at most 126 characters, not '/);
      assert.equal(new URL(o.back).searchParams.get('args'), null);
      assert.equal(new URL(o.back).searchParams.get('keys'), '{idle:2}');
      assert.deepEqual(await storedSessions(page), kept);
    });
  }
  await page.close();
  assert.deepEqual(errors, []);
});

test('a bad parameter ends the page with its message and the way back', async (t) => {
  const cases = [
    { name: 'a seed that is no number', run: { seed: 'abc' }, bad: 'seed',
      message: "seed is a whole number from 0 to 16777215, not 'abc'." },
    { name: 'a seed out of range', run: { seed: 16777216 }, bad: 'seed',
      message: "seed is a whole number from 0 to 16777215, not '16777216'." },
    { name: 'a seed given twice', search: 'seed=1&seed=2', bad: 'seed',
      message: 'The address gives seed more than once.' },
    { name: 'a negative pace', run: { pace: -3 }, bad: 'pace',
      message: "pace is a whole number from 0 to 100000, not '-3'." },
    { name: 'a key repeat unknown', run: { 'key-repeat': 'bogus' }, bad: 'key-repeat',
      message: "key-repeat is pc, each or host, not 'bogus'." },
    { name: 'a key map the site lacks', run: { keymap: 'nonesuch' }, bad: 'keymap',
      message: "keymap is pc, laptop or positions, not 'nonesuch'." },
    { name: 'a key map path', run: { keymap: '../../etc/passwd' }, bad: 'keymap',
      message: "keymap is pc, laptop or positions, not '../../etc/passwd'." },
    { name: 'a key script too long', run: { keys: 'x'.repeat(16385) }, bad: 'keys',
      message: "keys is a key script of at most 16384 characters, not '" + 'x'.repeat(40) + "…'." },
    { name: 'a control character in the keys', run: { keys: 'a\nb' }, bad: 'keys',
      message: "keys is a key script without control characters ({enter} for Enter), not 'a\\x0ab'." },
    { name: 'a scaling unknown', run: { scaling: 'huge' }, bad: 'scaling',
      message: "scaling is sharp or integer, not 'huge'." },
    // Quoted as text, never as markup.
    { name: 'markup in a value', run: { seed: '<img src=x onerror="window.planted=1">' }, bad: 'seed',
      message: "seed is a whole number from 0 to 16777215, not '<img src=x onerror=\"window.planted=1\">'." },
    { name: 'a recording handed over that is gone', run: { replay: 'gone' }, bad: 'replay',
      message: 'The recording to watch is no longer kept in this browser: open it again.' },
    { name: 'a recording handed over, named oddly', run: { replay: '../x' }, bad: 'replay',
      message: "replay is a recording opened on this page, not '../x'." },
    // The page passes these on; the program's own line says what is wrong.
    { name: 'a key script the program cannot read', run: { keys: '{nokey}' }, bad: 'keys', exitCode: 2,
      message: /^ironpitbrawler: --keys: .*unknown key script token \{nokey\}/ },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, errors } = await freshProfile();
      // pace and save stay on the way back: only what was wrong is left out.
      const kept = { pace: 50, save: 0 };
      const url = c.search ? `${server.url}?pace=50&save=0&${c.search}` : h.address(server.url, { ...kept, ...c.run });
      await page.goto(url);
      await h.until(page, c.exitCode === undefined ? 'failed' : 'ended');
      const o = await outcome(page);
      assert.ok(o.shown);
      if (typeof c.message === 'string') assert.equal(o.message, c.message);
      else assert.match(o.message, c.message);
      assert.equal(o.status, o.message);
      assert.equal(o.error, o.message);
      assert.equal(o.elements, 0);
      assert.equal(o.planted, null);
      assert.equal(o.exitCode, c.exitCode ?? null);
      const back = new URL(o.back);
      assert.equal(back.origin + back.pathname, server.url);
      assert.equal(back.searchParams.has(c.bad), false, o.back);
      if (c.bad !== 'pace') assert.equal(back.searchParams.get('pace'), '50');
      assert.equal(back.searchParams.get('save'), '0');
      // The way back plays.
      await Promise.all([page.waitForNavigation(), page.click('#way-back')]);
      await h.until(page, 'running');
      assert.equal(await page.$eval('#failure', (f) => f.hidden), true);
      await page.close();
      // The program's own line is its console error; the page refuses without one.
      if (c.exitCode === undefined) assert.deepEqual(errors, []);
      else assert.ok(errors.includes(o.message), JSON.stringify(errors));
    });
  }
});

test('every parameter of its shape is passed on', async (t) => {
  const cases = [
    { seed: 0, pace: 0, 'key-repeat': 'each', keymap: 'laptop', args: 'ZoOm', keys: '{idle:2}' },
    { seed: 16777215, pace: 100000, 'key-repeat': 'host', keymap: 'positions', args: '   zoom', keys: '2' },
    { seed: 7, 'key-repeat': 'pc', keymap: 'pc', args: 'nothing here', keys: '{idle}', scaling: 'sharp', aspect: '' },
  ];
  for (const run of cases) {
    await t.test(JSON.stringify(run), async () => {
      const { page, errors } = await h.openPage(chromium.browser);
      await page.goto(h.address(server.url, run));
      await h.until(page, 'ended');
      const args = await page.evaluate(() => window.Module.arguments);
      for (const name of ['seed', 'pace', 'key-repeat', 'keymap', 'keys'])
        if (run[name] !== undefined) assert.ok(args.includes(`--${name}=${run[name]}`), JSON.stringify(args));
      assert.equal(args.at(-1), run.args);
      assert.equal(await page.evaluate(() => window.ironpitbrawler.exitCode), 0);
      await page.close();
      assert.deepEqual(errors, []);
    });
  }
});

// A key map added to the site is one the page lets through.
test('the key maps the page takes are those of the site', async () => {
  const { page } = await h.openPage(chromium.browser);
  await page.goto(h.address(server.url, { keys: '{idle}' }));
  const taken = await page.evaluate(() => window.Ironpit.params.keymaps);
  await page.close();
  const files = readdirSync(join(h.site, 'data/keymaps')).filter((f) => f.endsWith('.keymap'));
  assert.deepEqual([...taken].sort(), files.map((f) => f.replace(/\.keymap$/, '')).sort());
});
