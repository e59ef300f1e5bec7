// A room server's joiner in Node, for the tests and the benchmark: the WebSocket at
// /net?room=CODE (or room=new), the hello, and the screen kept up from the server's
// whole snapshots, changes and rows, as the page and the native joiner keep it.
import WebSocket from 'ws';

export const protocolVersion = 4;
const magic = [0x49, 0x50, 0x42, 0x4e];  // "IPBN"
const type = { hello: 1, keys: 2, resend: 3, ping: 4, welcome: 16, refused: 17, whole: 18, changes: 19, beep: 20, pong: 21, notice: 22, rows: 23 };
export const refusals = { 1: 'version', 2: 'code', 3: 'too soon', 4: 'full', 5: 'no room', 6: 'busy', 7: 'stopping' };
const textCells = 6;  // mode, cursor row, column and shown, the two ports
export const cols = 80, rows = 25;
const maxKeys = 15;   // one message's keys

// Offset of a text cell's glyph in the snapshot (row and column from 1).
export const cellAt = (row, col) => textCells + ((row - 1) * cols + (col - 1)) * 2;

function header(t, seq, size) {
  const b = Buffer.alloc(5 + size);
  b[0] = t;
  b.writeUInt32BE(seq >>> 0, 1);
  return b;
}

export function helloMessage(seq, { watch = false, code = '', token = '' } = {}) {
  const b = header(type.hello, seq, 4 + 2 + 1 + 1 + code.length + (token ? 1 + token.length : 0));
  let at = 5;
  for (const m of magic) b[at++] = m;
  b.writeUInt16BE(protocolVersion, at); at += 2;
  b[at++] = watch ? 2 : 1;
  b[at++] = code.length; at += b.write(code, at, 'latin1');
  if (token) { b[at++] = token.length; b.write(token, at, 'latin1'); }
  return b;
}

// Plain characters as one-byte keys ("\r" is Enter).
export function keysMessage(seq, text) {
  const b = header(type.keys, seq, 1 + 2 * text.length);
  b[5] = text.length;
  for (let i = 0; i < text.length; i++) { b[6 + 2 * i] = 1; b[7 + 2 * i] = text.charCodeAt(i); }
  return b;
}

export function pingMessage(seq, stamp) {
  const b = header(type.ping, seq, 4);
  b.writeUInt32BE(stamp >>> 0, 5);
  return b;
}

// A joiner of one room. Resolves once welcomed; rejects with the refusal or the close.
export class RoomClient {
  // `raw`: the room goes into the address as it is given, %-encoding and all.
  static open(base, room, { watch = false, token = '', timeout = 10000, headers = {}, localAddress, onChange, raw = false } = {}) {
    const c = new RoomClient(base, raw ? room : encodeURIComponent(room), watch, token, { headers, localAddress }, onChange);
    return c.welcomed(timeout);
  }

  constructor(base, room, watch, token, connect, onChange) {
    this.seq = 0;
    this.snap = null;
    this.notices = [];
    this.closed = false;
    this.onChange = onChange;  // (client, offsets changed: [start, end) pairs, arrival time)
    const url = `${base.replace(/^http/, 'ws')}/net?room=${room}${watch ? '&watch=1' : ''}`;
    this.ws = new WebSocket(url, { ...connect, perMessageDeflate: false, maxPayload: 1 << 20 });
    this.ws.binaryType = 'nodebuffer';
    this.closedPromise = new Promise((ok) => this.ws.on('close', () => { this.closed = true; ok(); }));
    this.ws.on('error', (e) => { this.error = e; });
    this.ws.on('open', () => this.send(helloMessage(this.seq++, { watch, token })));
    this.ws.on('message', (data, binary) => binary && this.receive(data));
  }

  welcomed(timeout) {
    return new Promise((ok, fail) => {
      const timer = setTimeout(() => fail(new Error(`no welcome in ${timeout} ms`)), timeout);
      this.onWelcome = () => { clearTimeout(timer); ok(this); };
      this.onRefused = (why) => { clearTimeout(timer); fail(Object.assign(new Error(`refused: ${why}`), { refusal: why })); };
      this.closedPromise.then(() => {
        clearTimeout(timer);
        fail(new Error(`closed before a welcome${this.error ? `: ${this.error.message}` : ''}`));
      });
    });
  }

  send(bytes) {
    if (this.ws.readyState === WebSocket.OPEN) this.ws.send(bytes);
  }

  keys(text) {
    for (let i = 0; i < text.length; i += maxKeys) this.send(keysMessage(this.seq++, text.slice(i, i + maxKeys)));
  }

  ping(stamp) { this.send(pingMessage(this.seq++, stamp)); }

  close() { this.ws.close(); return this.closedPromise; }
  kill() { this.ws.terminate(); return this.closedPromise; }

  receive(b) {
    const now = performance.now();
    if (b.length < 5) return;
    const t = b[0];
    if (t === type.welcome) {
      this.role = b[7] === 2 ? 'watcher' : 'player';
      if (b.length > 8) {
        this.seat = b[8];
        const n = b[9];
        this.room = b.toString('latin1', 10, 10 + n);
        const m = b[10 + n];
        this.token = b.toString('latin1', 11 + n, 11 + n + m);
      }
    } else if (t === type.refused) {
      this.refusal = refusals[b[7]] ?? `reason ${b[7]}`;
      this.onRefused?.(this.refusal);
    } else if (t === type.whole) {
      this.snap = Buffer.from(b.subarray(5));
      this.onWelcome?.();
      this.onWelcome = null;
      this.onChange?.(this, [0, this.snap.length], now);
    } else if (t === type.changes && this.snap) {
      const changed = [];
      for (let at = 9; at + 4 <= b.length;) {
        const offset = b.readUInt16BE(at), length = b.readUInt16BE(at + 2);
        b.copy(this.snap, offset, at + 4, at + 4 + length);
        changed.push(offset, offset + length);
        at += 4 + length;
      }
      this.onChange?.(this, changed, now);
    } else if (t === type.rows && this.snap) {
      // The head, a mask of the text rows that follow (bit 0: row 1), each row's cells.
      b.copy(this.snap, 0, 5, 5 + textCells);
      const mask = b.readUInt32BE(5 + textCells);
      const changed = [0, textCells];
      let at = 5 + textCells + 4;
      for (let r = 0; r < rows; r++) {
        if (!(mask & (1 << r))) continue;
        const offset = textCells + r * cols * 2;
        b.copy(this.snap, offset, at, at + cols * 2);
        changed.push(offset, offset + cols * 2);
        at += cols * 2;
      }
      this.onChange?.(this, changed, now);
    } else if (t === type.pong) {
      this.onPong?.(b.readUInt32BE(5), now);
    } else if (t === type.notice) {
      this.notices.push({ final: b[5] === 1, text: b.toString('latin1', 7, 7 + b[6]) });
    }
  }

  glyph(row, col) { return this.snap ? this.snap[cellAt(row, col)] : 0; }

  // One row of the text screen as characters (code page 437's ASCII part as itself).
  row(r) {
    let s = '';
    for (let c = 1; c <= cols; c++) s += String.fromCharCode(this.glyph(r, c));
    return s;
  }

  text() {
    const lines = [];
    for (let r = 1; r <= rows; r++) lines.push(this.row(r));
    return lines.join('\n');
  }

  // Resolves once pred(this) holds after a change, rejects after `timeout` ms.
  until(pred, timeout = 10000, what = 'the screen') {
    if (pred(this)) return Promise.resolve(this);
    return new Promise((ok, fail) => {
      const previous = this.onChange;
      const timer = setTimeout(() => {
        this.onChange = previous;
        fail(new Error(`${what} did not show in ${timeout} ms:\n${this.snap ? this.text() : '(no screen)'}`));
      }, timeout);
      this.onChange = (c, changed, now) => {
        previous?.(c, changed, now);
        if (pred(this)) {
          clearTimeout(timer);
          this.onChange = previous;
          ok(this);
        }
      };
    });
  }
}

// The keys from the title screen to the first match of a fresh game, in turns: who
// types them (seat 1 or 2) and the text on the screen that must show first.
export const setUpSteps = [
  { seat: 1, cue: null, keys: 'x' },                          // leaves the title screen
  { seat: 1, cue: 'Main Menu', keys: '\r' },                  // Play Ironpitbrawler
  { seat: 1, cue: "PLAYER ONE'S NAME:", keys: 'Ann\r' },
  { seat: 2, cue: "PLAYER TWO'S NAME:", keys: 'Bob\r' },
  { seat: 1, cue: 'PLEASE CHOOSE COLOR', keys: '\r' },         // the colours as they are
  { seat: 2, cue: 'PLEASE CHOOSE COLOR', keys: '\r' },
  { seat: 1, cue: 'Ann you have 2 point', keys: '1\r1\r' },   // strength, dexterity
  { seat: 2, cue: 'Bob you have 2 point', keys: '1\r1\r' },
];
export const matchCue = 'GAMES COMPLETED';
