// The page's settings panel: what it stores in the browser, how the next game takes it,
// and that the address's parameters win over it.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

let server, chromium;
before(async () => { server = await h.serve(); chromium = await h.launch(); });
after(async () => { await chromium?.close(); server?.close(); });

// The screen once the page has played its keys: s then Enter in the main menu, which
// opens the background page only where lower case counts (the any-case comfort).
const run = { seed: 2, args: 'zoom', keys: 's{enter}', pace: 0 };
async function ended(page, extra = {}) {
  await page.goto(h.address(server.url, { ...run, ...extra }));
  await h.until(page, 'ended');
  return page.evaluate(() => window.ironpitbrawler.screenDump());
}

test('the settings panel is kept in the browser and a new game takes it; the address wins', async () => {
  const { page, errors } = await h.openPage(chromium.browser);
  const plain = h.nativeDump(run).dump;
  const comforts = h.nativeDump({ ...run, comforts: '' }).dump;
  assert.notEqual(plain, comforts);
  assert.equal(await ended(page), plain, 'nothing stored: the game as ever');

  // The panel opens from its button; its controls save as they change.
  assert.equal(await page.$eval('#settings', (s) => s.hidden), true);
  await page.click('#settings-button');
  assert.equal(await page.$eval('#settings', (s) => s.hidden), false);
  await page.click('#settings input[name=comforts]');
  await page.select('#settings select[name=level]', '3');
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('ironpitbrawler-settings'))),
    { comforts: 'on', level: '3' });

  // The next game has them; the address's own parameter wins over one stored.
  assert.equal(await ended(page), comforts);
  assert.equal(await page.$eval('#settings input[name=comforts]', (c) => c.checked), true);
  assert.equal(await page.$eval('#settings select[name=level]', (s) => s.value), '3');
  assert.equal(await ended(page, { comforts: 'off' }), plain);

  // Unticked, stored no more; a stored value the panel does not offer is dropped.
  await page.click('#settings-button');
  await page.click('#settings input[name=comforts]');
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('ironpitbrawler-settings'))),
    { level: '3' });
  await page.evaluate(() => localStorage.setItem('ironpitbrawler-settings', '{"pace":"fast","keymap":"laptop"}'));
  assert.deepEqual(await page.evaluate(() => window.Ironpit.settings.stored()), { keymap: 'laptop' });
  assert.equal(await ended(page), plain);
  await page.close();
  assert.deepEqual(errors, []);
});

test('the panel says what each comfort mends, and its button starts a new game with them', async () => {
  const context = await chromium.browser.createBrowserContext();  // nothing stored yet
  const { page, errors } = await h.openPage(context);
  await page.goto(h.address(server.url, run));
  await h.until(page, 'ended');
  await page.click('#settings-button');
  assert.equal(await page.$eval('#settings-button', (b) => b.getAttribute('aria-expanded')), 'true');
  assert.match(await page.$eval('#settings .lead', (p) => p.textContent), /old game.*rough edges.*Comforts mend/);
  // One checkbox each, in the program's names, each with its line; none ticked.
  const each = await page.$$eval('#settings input[name=comfort]', (cs) =>
    cs.map((c) => ({ name: c.value, checked: c.checked, line: c.closest('label').textContent })));
  assert.deepEqual(each.map((c) => c.name), ['players-on-top', 'match-end', 'any-case', 'arrows', 'shop-feedback']);
  for (const c of each) assert.ok(!c.checked && c.line.length > 40, JSON.stringify(c));

  // Some are stored by name, in the program's order; all five are all of them.
  await page.click('#settings input[value=arrows]');
  await page.click('#settings input[value=any-case]');
  const settings = () => page.evaluate(() => JSON.parse(localStorage.getItem('ironpitbrawler-settings')));
  assert.deepEqual(await settings(), { comforts: 'any-case,arrows' });
  assert.equal(await page.$eval('#settings input[name=comforts]', (c) => c.indeterminate && !c.checked), true);
  for (const name of ['players-on-top', 'match-end', 'shop-feedback']) await page.click(`#settings input[value=${name}]`);
  assert.deepEqual(await settings(), { comforts: 'on' });
  assert.equal(await page.$eval('#settings input[name=comforts]', (c) => c.checked && !c.indeterminate), true);
  await page.click('#settings input[name=comforts]');
  assert.deepEqual(await settings(), {});
  assert.equal(await page.$$eval('#settings input[name=comfort]:checked', (cs) => cs.length), 0);

  // The button starts a new game, as Play again does (without the keys), which has them.
  await page.click('#settings input[value=any-case]');
  await Promise.all([page.waitForNavigation({ timeout: 30000 }), page.click('#settings-again')]);
  await h.until(page, 'running');
  const asked = new URLSearchParams(await page.evaluate(() => location.search));
  assert.deepEqual([asked.get('seed'), asked.get('args'), asked.has('keys')], ['2', 'zoom', false]);
  const args = await page.evaluate(() => window.Module.arguments);
  assert.ok(args.includes('--comforts=any-case'), JSON.stringify(args));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  // The panel shows them, ticked as stored.
  assert.deepEqual(await page.$$eval('#settings input[name=comfort]:checked', (cs) => cs.map((c) => c.value)), ['any-case']);

  // A stored list of comforts the program does not have is dropped.
  await page.evaluate(() => localStorage.setItem('ironpitbrawler-settings', '{"comforts":"any-case,any-case"}'));
  assert.deepEqual(await page.evaluate(() => window.Ironpit.settings.stored()), {});
  await page.evaluate(() => localStorage.setItem('ironpitbrawler-settings', '{"comforts":"arrows,speed"}'));
  assert.deepEqual(await page.evaluate(() => window.Ironpit.settings.stored()), {});
  await context.close();
  assert.deepEqual(errors, []);
});
