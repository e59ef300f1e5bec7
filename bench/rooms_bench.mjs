// Rooms per core: a room server pinned to one processor core (taskset) with 100, 250,
// 500 and 1,000 rooms, each of two players typing at 8 keys a second in a match drawn
// at 20 passes a second, all on the loopback. For each count: the server's share of
// its core, its memory (and per room, over the server with none), the time from a key
// to the screen showing it (median and 99th percentile) and the rooms' pace (passes a
// second, from pairs of keys; a room under 19 is disturbed). The load comes from
// processes of bench/rooms_load.mjs on the other cores.
// Usage: node bench/rooms_bench.mjs [--rooms=100,250,500,1000] [--seconds=20]
//        [--program=build/ironpitbrawler] [--core=0] [--workers=N]
// (after `cd tests/web && npm ci`, which brings the WebSocket client).
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { createServer } from 'node:net';
import { join, resolve } from 'node:path';

const root = resolve(import.meta.dirname, '..');
const arg = (name, fallback) => process.argv.find((a) => a.startsWith(`--${name}=`))?.split('=')[1] ?? fallback;
const counts = arg('rooms', '100,250,500,1000').split(',').map(Number);
const seconds = Number(arg('seconds', 20));
const program = resolve(arg('program', join(root, 'build/ironpitbrawler')));
const core = Number(arg('core', 0));
const cores = availableParallelism();
const workers = Number(arg('workers', Math.max(1, Math.min(8, cores - 2))));
const others = cores > 1 ? `${(core + 1) % cores}-${cores - 1}` : '0';
const loadCores = core === 0 ? others : `0-${core - 1}${core + 1 < cores ? `,${core + 1}-${cores - 1}` : ''}`;
const setUpRate = 100;  // rooms made a second, over all the load processes
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
if (cores < 2) console.warn('one processor core only: the load shares the server\'s core');
// Whatever ends this process ends the server and the load with it.
const children = new Set();
const killAll = () => { for (const c of children) if (c.exitCode === null && c.signalCode === null) c.kill('SIGKILL'); };
process.on('exit', killAll);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => process.exit(1));
const track = (child) => { children.add(child); child.on('exit', () => children.delete(child)); return child; };

async function freePort() {
  const server = createServer();
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  await new Promise((ok) => server.close(ok));
  return port;
}

// utime + stime in clock ticks (100 a second on Linux), and the resident set in KiB.
const cpuTicks = (pid) => { const f = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' '); return Number(f[11]) + Number(f[12]); };
const status = (pid, field) => Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1]);
const percentile = (sorted, p) => sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] : NaN;

function startServer(port, rooms) {
  // As many files as the hard limit allows: two connections a room.
  const args = ['-c', 'ulimit -n "$(ulimit -Hn)" 2>/dev/null; exec "$@"', 'sh', 'taskset', '-c', String(core), program,
    `--serve=127.0.0.1:${port}`, `--max-rooms=${rooms + 16}`, '--rooms-per-minute=100000', '--joins-per-minute=100000',
    '--connections-per-address=100000', '--rooms-per-address=100000', `--max-connections=${2 * rooms + 256}`,
    '--unseated-share=100', '--unjoined-timeout=86400'];
  const child = track(spawn('sh', args, { stdio: ['ignore', 'pipe', 'pipe'] }));
  const s = { child, err: '', events: {} };
  let partial = '';
  child.stdout.on('data', (d) => {
    const lines = (partial + d).split('\n');
    partial = lines.pop();
    for (const l of lines) { const e = l.split(' ')[1]; s.events[e] = (s.events[e] ?? 0) + 1; }
  });
  child.stderr.on('data', (d) => { s.err += d; });
  // It ends in order and then by the signal itself, as the program does.
  s.exit = new Promise((ok) => child.on('exit', (code, signal) => ok(code ?? signal)));
  return s;
}

function startLoad() {
  const child = track(spawn('taskset', ['-c', loadCores, process.execPath, join(root, 'bench/rooms_load.mjs')],
    { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] }));
  const inbox = [];
  let wake = null;
  child.on('message', (m) => { inbox.push(m); wake?.(); });
  const next = async (timeout = 300000) => {
    const end = Date.now() + timeout;
    while (inbox.length === 0) {
      if (child.exitCode !== null || Date.now() > end) throw new Error('a load process went quiet');
      await new Promise((r) => { wake = r; setTimeout(r, 200); });
    }
    return inbox.shift();
  };
  return { child, next, send: (m) => child.send(m) };
}

async function run(rooms) {
  const port = await freePort();
  const server = startServer(port, rooms);
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; !/serving rooms/.test(server.err); i++) {
    if (i > 250 || server.child.exitCode !== null) throw new Error(`the server did not start: ${server.err}`);
    await sleep(20);
  }
  const pid = server.child.pid;  // sh has become taskset, and that the program
  await sleep(300);
  const idleRss = status(pid, 'VmRSS');
  const load = Array.from({ length: workers }, startLoad);
  await Promise.all(load.map((l) => l.next()));
  const share = (i) => Math.floor(rooms / workers) + (i < rooms % workers ? 1 : 0);
  load.forEach((l, i) => l.send({ do: 'set-up', base, rooms: share(i), rate: setUpRate / workers }));
  const ready = await Promise.all(load.map((l) => l.next()));
  const playing = ready.reduce((a, r) => a + r.ready, 0);
  await sleep(2000);  // settled

  load.forEach((l) => l.send({ do: 'measure' }));
  const t0 = performance.now(), c0 = cpuTicks(pid);
  let rssPeak = 0;
  for (let t = 0; t < seconds; t++) {
    await sleep(1000);
    rssPeak = Math.max(rssPeak, status(pid, 'VmRSS'));
  }
  const cpu = (cpuTicks(pid) - c0) / 100 / ((performance.now() - t0) / 1000) * 100;
  const threads = status(pid, 'Threads');
  load.forEach((l) => l.send({ do: 'report' }));
  const reports = await Promise.all(load.map((l) => l.next()));
  load.forEach((l) => l.send({ do: 'stop' }));
  await Promise.all(load.map((l) => new Promise((ok) => l.child.exitCode !== null ? ok() : l.child.on('exit', ok))));
  server.child.kill('SIGTERM');
  const code = await server.exit;

  const latencies = reports.flatMap((r) => r.latencies).sort((a, b) => a - b);
  const alone = reports.flatMap((r) => r.alone).sort((a, b) => a - b);
  const paces = reports.flatMap((r) => r.paces).sort((a, b) => a - b);
  return {
    rooms, playing, cpu, rss: rssPeak, idleRss, threads, code,
    perRoom: (rssPeak - idleRss) / Math.max(1, playing),
    median: percentile(latencies, 0.5), p99: percentile(latencies, 0.99), keys: latencies.length,
    aloneMedian: percentile(alone, 0.5), aloneP99: percentile(alone, 0.99), aloneKeys: alone.length,
    lost: reports.reduce((a, r) => a + r.lost, 0), closed: reports.reduce((a, r) => a + r.closed, 0),
    paceMedian: percentile(paces, 0.5), paceMin: paces[0] ?? NaN, disturbed: paces.filter((p) => p < 19).length,
    loadDelay: Math.max(...reports.map((r) => r.loopDelayP99)), refused: server.events.refused ?? 0,
  };
}

const rows = [];
for (const n of counts) {
  const r = await run(n);
  rows.push(r);
  console.error(`${n} rooms done: ${JSON.stringify(r)}`);
}
const f = (x, d = 1) => Number.isFinite(x) ? x.toFixed(d) : '-';
console.log(`\nroom server pinned to core ${core}; ${workers} load processes on cores ${loadCores}; ${seconds} s measured a count; ` +
  'each room: 2 players, 8 keys/s each, 20 passes/s');
console.log('| rooms | playing | server CPU (one core) | memory (RSS) | per room | key to screen: median / p99 (keys) | ' +
  'a key behind none of the other player\'s: median / p99 (keys) | lost | pace: median / lowest room (passes/s) | rooms < 19 passes/s |');
console.log('|---|---|---|---|---|---|---|---|---|---|');
for (const r of rows) {
  console.log(`| ${r.rooms} | ${r.playing} | ${f(r.cpu)}% | ${f(r.rss / 1024)} MiB | ${f(r.perRoom)} KiB | ` +
    `${f(r.median)} / ${f(r.p99)} ms (${r.keys}) | ${f(r.aloneMedian)} / ${f(r.aloneP99)} ms (${r.aloneKeys}) | ${r.lost} | ` +
    `${f(r.paceMedian, 2)} / ${f(r.paceMin, 2)} | ${r.disturbed} |`);
}
for (const r of rows) {
  const notes = [];
  if (r.closed) notes.push(`${r.closed} rooms lost a player while measured`);
  if (r.refused) notes.push(`${r.refused} refusals in the server's log`);
  if (r.code !== 0 && r.code !== 'SIGTERM') notes.push(`the server ended with ${r.code} after SIGTERM`);
  if (r.loadDelay > 20) notes.push(`the load's own event loop lagged up to ${f(r.loadDelay)} ms (99th percentile): latencies include it`);
  if (notes.length) console.log(`${r.rooms} rooms: ${notes.join('; ')}`);
}
