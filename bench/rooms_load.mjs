// The room benchmark's load generator, one process of several (bench/rooms_bench.mjs
// starts them): rooms of two players each, both typing at a human's 8 keys a second.
// Each room is made (room=new) and joined by its code, brought from the title screen to
// its first match by both seats, and then each player walks to and fro between two
// floor squares by their start square, far from the other. Measured for each key: the
// time from sending it to the first screen change on the player's two squares (key to
// screen); for each room its pace, from pairs of keys sent together, which the game
// reads in two passes one after the other.
import { monitorEventLoopDelay } from 'node:perf_hooks';
import { RoomClient, setUpSteps, matchCue, cellAt } from '../tests/web/room_client.mjs';

const keyInterval = 125;   // 8 keys a second
const pairEvery = 8;       // one slot in 8 sends two keys, the next none: still 8 a second
const unshownAfter = 1000; // a key whose move never shows by then is counted as lost
const floor = 250, glyphs = { 1: 1, 2: 2 };
const homes = { 1: [2, 2], 2: [11, 41] };  // the start squares (row, column)
// The neighbours to walk to, in order of preference, with the keys there and back.
const ways = {
  1: [{ d: [0, 1], there: 'd', back: 'a' }, { d: [1, 0], there: 's', back: 'w' }],
  2: [{ d: [0, -1], there: 'a', back: 'd' }, { d: [-1, 0], there: 'w', back: 's' }],
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const stats = { latencies: [], alone: [], lost: 0, paces: [], setUpFailed: 0, closedEarly: 0 };
const rooms = [];
let measuring = false;

// One seat's walker in a match.
class Walker {
  constructor(client, seat) {
    this.c = client;
    this.partner = null;
    this.seat = seat;
    this.home = homes[seat];
    this.pending = null;  // the key waited for: { t, cells, pair: [times] | null }
    this.gaps = [];
    this.slot = 0;
  }

  // Picks the square to walk to: the first floor neighbour on `screen` (seat one's, which
  // the other seat's may still be behind).
  plan(screen) {
    const [r, c] = this.home;
    this.way = ways[this.seat].find((w) => screen.glyph(r + w.d[0], c + w.d[1]) === floor);
    this.alt = [r + this.way.d[0], c + this.way.d[1]];
  }

  tick() {
    const now = performance.now();
    if (this.pending) {
      if (now - this.pending.t < unshownAfter) return;  // still on its way: skip this slot
      if (measuring) stats.lost++;
      this.pending = null;
    }
    const slot = this.slot++ % pairEvery;
    if (slot === 1) return;  // the pair's second key was this slot's
    const atHome = this.at === 'home';
    const key = atHome ? this.way.there : this.way.back;
    const cells = [cellAt(...this.home), cellAt(...this.alt)];
    if (slot === 0) {
      // There and back again: two passes in a row, each showing a move.
      this.pending = { t: now, cells, pair: [] };
      this.c.keys(key + (atHome ? this.way.back : this.way.there));
    } else {
      // A key that waits behind none of the other player's is read by the next pass.
      this.pending = { t: now, cells, pair: null, alone: !this.partner.pending };
      this.at = atHome ? 'alt' : 'home';
      this.c.keys(key);
    }
  }

  changed(ranges, now) {
    const p = this.pending;
    if (!p) return;
    const hit = p.cells.some((cell) => ranges.some((x, i) => i % 2 === 0 && x <= cell && cell < ranges[i + 1]));
    if (!hit) return;
    if (p.pair) {
      p.pair.push(now);
      if (p.pair.length < 2) return;
      if (measuring) this.gaps.push(p.pair[1] - p.pair[0]);
    } else if (measuring) {
      stats.latencies.push(now - p.t);
      if (p.alone) stats.alone.push(now - p.t);
    }
    this.pending = null;
  }
}

async function setUp(base, index) {
  const one = await RoomClient.open(base, 'new');
  const two = await RoomClient.open(base, one.room);
  const room = { one, two, index };
  // Each pings once a second, as a page does.
  room.pingers = [one, two].map((c) => setInterval(() => c.ping(Math.floor(performance.now()) >>> 0), 1000));
  rooms.push(room);
  const seats = { 1: one, 2: two };
  for (const s of setUpSteps) {
    const c = seats[s.seat];
    if (s.cue) await c.until((x) => x.text().includes(s.cue), 20000, s.cue);
    for (const k of s.keys) { c.keys(k); await sleep(keyInterval); }
  }
  // A start square under an object (a snare, say) or without a floor square beside it:
  // a restart (O, Y, Enter) places the objects afresh.
  const playable = (x) => x.row(13).startsWith(matchCue) && !x.row(14).includes('RESTART') &&
    [1, 2].every((seat) => x.glyph(...homes[seat]) === glyphs[seat] &&
      ways[seat].some((w) => x.glyph(homes[seat][0] + w.d[0], homes[seat][1] + w.d[1]) === floor));
  for (let tries = 0; ; tries++) {
    try {
      await one.until((x) => x.row(13).startsWith(matchCue), 20000, 'the match');
      await one.until(playable, 1000, 'a match to walk in');
      break;
    } catch (e) {
      if (tries === 5 || !one.row(13).startsWith(matchCue)) throw e;
      for (const k of 'oy\r') { one.keys(k); await sleep(keyInterval); }
    }
  }
  room.walkers = [new Walker(one, 1), new Walker(two, 2)];
  room.walkers[0].partner = room.walkers[1];
  room.walkers[1].partner = room.walkers[0];
  for (const w of room.walkers) {
    w.plan(one);
    w.at = 'home';
    w.c.onChange = (c, ranges, now) => w.changed(ranges, now);
  }
  return room;
}

function start(room) {
  // Each player's own rhythm: the slots begin at a random moment.
  for (const w of room.walkers) {
    setTimeout(() => { w.timer = setInterval(() => w.tick(), keyInterval); }, Math.random() * keyInterval);
  }
}

const loopDelay = monitorEventLoopDelay({ resolution: 10 });

process.on('message', async (m) => {
  if (m.do === 'set-up') {
    // Rooms made at m.rate a second, set up side by side.
    const jobs = [];
    for (let i = 0; i < m.rooms; i++) {
      jobs.push(setUp(m.base, i).then(start, (e) => {
        if (stats.setUpFailed++ < 3) console.error(`a room's set-up failed: ${e.message}`);
      }));
      await sleep(1000 / m.rate);
    }
    await Promise.all(jobs);
    process.send({ ready: rooms.filter((r) => r.walkers).length, failed: stats.setUpFailed });
  } else if (m.do === 'measure') {
    stats.latencies = [];
    stats.alone = [];
    stats.lost = 0;
    for (const r of rooms) for (const w of r.walkers ?? []) w.gaps = [];
    loopDelay.reset();
    loopDelay.enable();
    measuring = true;
  } else if (m.do === 'report') {
    measuring = false;
    loopDelay.disable();
    const paces = [];
    let closed = 0;
    for (const r of rooms) {
      if (r.one.closed || r.two.closed) {
        if (closed++ < 3) console.error(`a room lost a player: ${[r.one, r.two].flatMap((c) => c.notices.map((n) => n.text)).join('; ') || 'no notice'}`);
      }
      const gaps = (r.walkers ?? []).flatMap((w) => w.gaps);
      // A room that showed no pair of keys in all that time keeps no pace worth the name: 0.
      if (r.walkers) paces.push(gaps.length > 0 ? 1000 / (gaps.reduce((a, b) => a + b, 0) / gaps.length) : 0);
    }
    process.send({ latencies: stats.latencies, alone: stats.alone, lost: stats.lost, paces, closed,
      loopDelayP99: loopDelay.percentile(99) / 1e6 });
  } else if (m.do === 'stop') {
    for (const r of rooms) {
      r.pingers.forEach(clearInterval);
      for (const w of r.walkers ?? []) clearInterval(w.timer);
    }
    await Promise.all(rooms.flatMap((r) => [r.one.close(), r.two.close()]));
    process.exit(0);
  }
});
process.on('disconnect', () => process.exit(1));  // the benchmark has gone
process.send({ up: true });
