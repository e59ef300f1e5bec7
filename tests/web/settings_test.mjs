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
