// Joining a host from the page: ?code=CODE plays a host's game as its second player
// (&watch=1 watches it), through a WebSocket to the host that served the page, or to
// ?join=HOST:PORT. The socket is opened here; the program's joiner (Module.page.net)
// takes its messages and sends its own, one per binary frame.

import { roomOf } from './room.js';

export function joining(params, status) {
  const code = params.get('code') ?? '';
  const watching = params.get('watch') === '1';
  const given = params.get('join');
  const room = roomOf(params);  // ?room=CODE or ?room=new: a room server's room
  const join = {
    active: code !== '' || room.wanted !== '',
    room,
    watching,
    where: given ?? location.host,
    // "opening", "open", "closed", "lost" (it ended without the other side's close
    // frame: a reset, an end of stream, code 1006), or "blocked" when the browser forbids it
    state: 'none',
    hostLeft: false,
    reconnects: 0,  // sockets made again after a lost connection
    received: 0,  // payload bytes, both ways, and their messages
    sent: 0,
    messagesIn: 0,
    messagesOut: 0,
    status: '',   // the program's line: the host and the round trip
    player: 'player two',  // with its keys, for a host's game (program.js sets them)
    // A room whose game is over keeps the socket open after its last word, until one of
    // the players plays again there: then the other is asked to come too (offered: the
    // room's words), or until the room ends.
    over: false,
    offered: '',
    onOffer: null,    // (text): asked to play again
    onRoomEnd: null,  // (text): the room ended while we waited
  };
  if (!join.active) return join;

  let socket = null;
  const queue = [];
  let wake = null;
  const woken = () => { const w = wake; wake = null; if (w) w(); };

  // The program's side, through Module.page.net.
  join.net = {
    state: () => ({ opening: 0, open: 1, lost: 3 })[join.state] ?? 2,
    send(bytes) {
      if (join.state !== 'open') return;
      socket.send(bytes);
      join.sent += bytes.length;
      join.messagesOut++;
    },
    next: () => queue.shift() ?? null,
    // Until a message, the socket's end or another wake-up (a key: wakeUp()), or ms.
    wait(ms) {
      return new Promise((resolve) => {
        if (queue.length > 0 || join.state === 'closed' || join.state === 'lost' || ms <= 0) { resolve(); return; }
        const timer = setTimeout(done, ms);
        function done() { clearTimeout(timer); resolve(); }
        wake = done;
      });
    },
    close() {
      if (!socket) return;
      if (room.wanted !== '' && join.over && join.state === 'open') linger();
      else socket.close(1000);
    },
    seated: (seat, roomCode, token) => {
      room.seated(seat, roomCode, token, status);
      if (join.onSeated) join.onSeated(roomCode);
    },
    count: (sent) => (sent ? join.sent : join.received),
  };
  join.wakeUp = woken;

  // A notice's form and words (bytes: type, sequence number, form, length, text): 0 a
  // line, 1 the room's last word, 2 its last word asking us to play again.
  const noticeOf = (bytes) => (bytes[0] === 22 && bytes.length >= 7 && bytes.length === 7 + bytes[6]
    ? { form: bytes[5], text: new TextDecoder().decode(bytes.subarray(7)) } : null);
  // The program is done: the socket stays, pinged so that the server keeps it, and only
  // the room's last words are read.
  let lingering = false;
  function linger() {
    lingering = true;
    queue.length = 0;
    let seq = 0x40000000;  // above the program's own numbers
    const ping = () => {
      if (join.state !== 'open') return clearInterval(pinging);
      const m = new Uint8Array(9);
      const v = new DataView(m.buffer);
      v.setUint8(0, 4);
      v.setUint32(1, seq++);
      v.setUint32(5, 0);
      socket.send(m);
    };
    const pinging = setInterval(ping, 5000);
  }
  function lingered(n) {
    if (!n || n.form === 0) return;
    if (n.form === 2) {
      if (join.onOffer) join.onOffer(n.text);
    } else if (join.onRoomEnd) {
      join.onRoomEnd(n.text);
    }
  }

  // The program's arguments: the joiner's, and the page's own keyboard settings.
  join.args = () => {
    if (room.wanted === '') return [`--${watching ? 'watch' : 'join'}=${join.where}`, `--code=${code}`, '--no-save'];
    const token = room.token();
    return [`--${watching ? 'watch' : 'join'}=${join.where}`, '--room', ...(token ? [`--seat-token=${token}`] : []), '--no-save'];
  };

  // Opens the socket; onOpen() once it is open, else onFail(text) says why not.
  join.open = (onOpen, onFail) => {
    if (!room.valid) {
      join.state = 'blocked';
      onFail(`"${params.get('room')}" is no room's code: a code has 8 letters and digits, as K7QZ-P3MA.`);
      return;
    }
    if (given !== null && !/^[A-Za-z0-9.-]+:\d{1,5}$|^\[[0-9A-Fa-f:.]+\]:\d{1,5}$/.test(given)) {
      join.state = 'blocked';
      onFail(`"${given}" is no HOST:PORT to join.`);
      return;
    }
    const secure = location.protocol === 'https:';
    if (given !== null && secure) {
      // A page that came over https may not open a plain ws:// link, and a host has no
      // certificate for wss://.
      join.state = 'blocked';
      onFail(`This page came over https, and the browser lets it open no plain link to ${given}. ` +
             `Open http://${given}/?code=${encodeURIComponent(code)} instead.`);
      return;
    }
    scheme = given === null && secure ? 'wss' : 'ws';
    const target = room.wanted !== ''
      ? `/net?room=${encodeURIComponent(room.wanted)}${watching ? '&watch=1' : ''}`
      : `/net?code=${encodeURIComponent(code)}`;
    openSocket(target, onOpen, (why) => {
      if (why !== null) {
        join.state = 'blocked';
        onFail(`The browser refused to reach ${join.where}: ${why}`);
      } else if (room.wanted === '') {
        onFail(`No game answers at ${join.where}, or it turned this page away (a wrong code?).`);
      } else {
        room.unopened(`No room server answers at ${join.where}.`).then(onFail);
      }
    });
  };

  // A room's socket made again after its connection was lost: the program greets the
  // room anew with its seat's token. Whatever the old socket still says is not heard.
  join.net.reopen = (roomCode) => {
    const old = socket;
    socket = null;
    if (old) {
      old.onopen = old.onmessage = old.onclose = null;
      try { old.close(1000); } catch (e) { /* gone already */ }
    }
    queue.length = 0;
    join.over = false;
    join.hostLeft = false;
    join.reconnects++;
    openSocket(`/net?room=${encodeURIComponent(roomCode)}${watching ? '&watch=1' : ''}`, null, null);
  };

  let scheme = 'ws';
  // The socket to `target`; onOpen() once it is open, onUnopened(why) when it never
  // opened (why: the browser's refusal, else null). Without them (a socket made again),
  // its state alone tells the program.
  function openSocket(target, onOpen, onUnopened) {
    join.state = 'opening';
    let s;
    try {
      s = new WebSocket(`${scheme}://${join.where}${target}`);
    } catch (e) {
      join.state = onUnopened ? 'blocked' : 'closed';
      if (onUnopened) onUnopened(e.message);
      woken();
      return;
    }
    socket = s;
    s.binaryType = 'arraybuffer';
    let opened = false;
    s.onopen = () => { opened = true; join.state = 'open'; if (onOpen) onOpen(); woken(); };
    s.onmessage = (e) => {
      if (!(e.data instanceof ArrayBuffer)) return;
      const bytes = new Uint8Array(e.data);
      join.received += bytes.length;
      join.messagesIn++;
      // A room's last word, even one that comes before the program is done with the last.
      const n = room.wanted !== '' ? noticeOf(bytes) : null;
      if (n && n.form !== 0) join.over = true;
      if (n?.form === 2) join.offered = n.text;
      if (lingering) return lingered(n);
      queue.push(bytes);
      woken();
    };
    s.onclose = (e) => {
      const was = join.state;
      const lost = was === 'open' && (!e.wasClean || e.code === 1006);
      join.state = lost ? 'lost' : 'closed';
      if (was === 'open' && !lost) join.hostLeft = true;
      woken();
      if (!opened && onUnopened) onUnopened(null);
    };
  }

  // The bar's part while joined: the program's line (the host and the round trip).
  join.showStatus = (text) => {
    join.status = text;
    // In a room, the room and the seat stay in front; the round trip and the room's
    // notices follow them.
    if (room.code !== '') status.textContent = room.line() + text.replace(/^Ironpitbrawler - (joined|watching) \S+/, '');
    else if (watching) status.textContent = text.replace(/^Ironpitbrawler - /, '');
    // A host's game: which player this page plays stays in front too.
    else status.textContent = `You are ${join.player}` + text.replace(/^Ironpitbrawler/, '');
  };
  return join;
}
