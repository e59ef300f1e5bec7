// The browser network tests' and benchmark's own helpers beside harness.mjs: native
// programs in the background, a host on a free loopback port and its join link.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { extname } from 'node:path';
export * from './harness.mjs';
import { program, site } from './harness.mjs';

// A TCP port on the loopback nobody listens on now (the host takes the same UDP port).
export async function freePort() {
  const server = createServer();
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  await new Promise((ok) => server.close(ok));
  return port;
}

// The native program in the background: exit (a promise of its exit code, -1 when
// killed), err() its standard error so far, kill().
export function startProgram(args) {
  const child = spawn(program, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const exit = new Promise((ok) => child.on('exit', (code) => ok(code ?? -1)));
  const timer = setTimeout(() => child.kill('SIGKILL'), 120000);  // never left behind
  exit.then(() => clearTimeout(timer));
  return { child, exit, err: () => err, kill: (signal) => { if (child.exitCode === null) child.kill(signal); } };
}

// A headless host on the loopback serving the built site; resolves once it has printed
// its join link.
export async function startHost(args, code, extra = []) {
  const port = await freePort();
  const host = startProgram(['--headless', `--host=127.0.0.1:${port}`, `--code=${code}`,
    `--site-dir=${site}`, ...extra, ...args]);
  const end = Date.now() + 10000;
  let link;
  while (!(link = /^join: (\S+)$/m.exec(host.err())?.[1])) {
    if (Date.now() > end || host.child.exitCode !== null) throw new Error(`no join link from the host: ${host.err()}`);
    await new Promise((r) => setTimeout(r, 20));
  }
  return { ...host, port, link };
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.svg': 'image/svg+xml' };
export const contentType = (name) => types[extname(name)] ?? 'application/octet-stream';
