// Measures a page joined to a native headless host over its WebSocket on loopback: a
// key's way from the page's keydown to the page's screen showing its change (the
// host's menu cursor moving; the game's own pass is 50 ms at its default pace), and the
// bytes per second to and from a page while the screen stands still.
// Usage: node bench/web_network_bench.mjs [KEYS] [IDLE_SECONDS]  (after scripts/web-test.sh)
import * as h from '../tests/web/net_harness.mjs';

const keys = Number(process.argv[2] ?? 40);
const idleSeconds = Number(process.argv[3] ?? 10);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const host = await h.startHost(['--keys={idle:100000000}', 'zoom'], 'BENC-H234');
const chromium = await h.launch();
try {
  const { page } = await h.openPage(chromium.browser);
  await page.goto(host.link);
  await h.until(page, 'running');
  await page.waitForFunction(() => /round trip/.test(document.getElementById('status').textContent));
  const times = [];
  for (let i = 0; i < keys; i++) {
    // 2 and 8 move the main menu's cursor down and up: each key changes the screen.
    times.push(await page.evaluate(async (key) => {
      const canvas = document.getElementById('screen');
      const game = window.ironpitbrawler;
      const before = game.screenDump();
      const tick = () => new Promise((r) => { const c = new MessageChannel(); c.port1.onmessage = r; c.port2.postMessage(0); });
      const t0 = performance.now();
      canvas.dispatchEvent(new KeyboardEvent('keydown', { code: `Digit${key}`, key, bubbles: true }));
      canvas.dispatchEvent(new KeyboardEvent('keyup', { code: `Digit${key}`, key, bubbles: true }));
      while (game.screenDump() === before) {
        if (performance.now() - t0 > 2000) return NaN;
        await tick();
      }
      return performance.now() - t0;
    }, i % 2 === 0 ? '2' : '8'));
    await new Promise((r) => setTimeout(r, 60));
  }
  const ok = times.filter((t) => !Number.isNaN(t));
  console.log(`key to screen through WebSocket: median ${median(ok).toFixed(1)} ms, ` +
    `best ${Math.min(...ok).toFixed(1)} ms, worst ${Math.max(...ok).toFixed(1)} ms over ${ok.length} keys` +
    (ok.length < times.length ? ` (${times.length - ok.length} never showed)` : ''));

  const count = () => page.evaluate(() => { const j = window.ironpitbrawler.join; return [j.received, j.sent, j.messagesIn, j.messagesOut]; });
  const [r0, s0, mi0, mo0] = await count();
  await new Promise((r) => setTimeout(r, idleSeconds * 1000));
  const [r1, s1, mi1, mo1] = await count();
  // Frame headers: 2 bytes each from the host, 6 (with the mask) from the page.
  const down = (r1 - r0 + 2 * (mi1 - mi0)) / idleSeconds, up = (s1 - s0 + 6 * (mo1 - mo0)) / idleSeconds;
  console.log(`idle, over ${idleSeconds} s: ${down.toFixed(1)} B/s to the page, ${up.toFixed(1)} B/s from it ` +
    `(WebSocket frames; ${((mi1 - mi0) / idleSeconds).toFixed(1)} and ${((mo1 - mo0) / idleSeconds).toFixed(1)} messages/s)`);
} finally {
  await chromium.close();
  host.kill('SIGKILL');
}
