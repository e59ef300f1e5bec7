// Rooms on a room server (ironpitbrawler --serve): "Play with a friend" makes one, its
// link is shown with a copy button and a QR code, and each seat's token is kept in this
// browser so that a reload (or the page opened again within the room's time) takes the
// same seat back. The socket itself is join.js's.

import qrcode from 'qrcode-generator';

// How long a room's link waits for the friend: the server's default (--unjoined-timeout),
// written here as the welcome has no field for it.
const linkWaitMinutes = 5;

// A room server (ironpitbrawler --serve) says so in its answers' headers: only there can
// a room be made. Resolves with true there; `url` is a file of the site's.
export function roomServer(url) {
  return fetch(url).then((r) => r.headers.get('X-Ironpitbrawler-Rooms') === '1', () => false);
}

// The room the address asks for (?room=CODE, ?room=new), or none.
export function roomOf(params) {
  const keyOf = (code) => `ironpitbrawler-seat-${code}`;
  const given = params.get('room') ?? '';
  // "new", or a code as typed: capitals and digits, dashes dropped.
  const wanted = given.toLowerCase() === 'new' ? 'new' : given.toUpperCase().replace(/-/g, '');
  const room = {
    wanted,                      // "" when the page plays no room
    code: '',                    // once the server has seated us
    seat: null,                  // 1, 2, or 0 for watching
    valid: wanted === '' || wanted === 'new' || /^[2-9A-HJ-NP-Z]{8}$/.test(wanted),
  };

  // The token kept for the room's seat, "" for none.
  room.token = () => {
    if (wanted === '' || wanted === 'new') return '';
    try {
      const kept = JSON.parse(localStorage.getItem(keyOf(wanted)) ?? 'null');
      return kept && /^[0-9A-Z]{1,32}$/.test(kept.token) ? kept.token : '';
    } catch (e) { return ''; }
  };

  // "Room K7QZ-P3MA: you are player two (W A S D or the keypad, Z attacks)"
  room.line = () => {
    const as = room.seat === 1 ? 'player one (W A S D, Z attacks)'
      : room.seat === 2 ? 'player two (W A S D or the keypad, Z attacks)' : 'watching';
    return `Room ${shown(room.code)}: you are ${as}`;
  };
  room.link = (code) => `${location.origin}/?room=${code}`;

  // What to say when a new room's WebSocket did not open: the page cannot read why, so
  // it asks the same server what the upgrade got (503: every server is full).
  room.unopened = (fallback) => {
    if (wanted !== 'new') return Promise.resolve(fallback);
    return fetch('/net?room=new', { method: 'HEAD', cache: 'no-store' }).then(
      (r) => (r.status === 503 ? 'Every server is busy: try again in a minute.' : fallback),
      () => fallback);
  };
  const shown = (code) => code.slice(0, 4) + '-' + code.slice(4);

  // The server's welcome: the seat, the room's code, the seat's token.
  room.seated = (seat, code, token, status) => {
    room.code = code;
    room.seat = seat;
    if (seat !== 0 && token !== '') {
      try { localStorage.setItem(keyOf(code), JSON.stringify({ token, seat, at: Date.now() })); } catch (e) { /* kept nowhere */ }
    }
    const next = new URLSearchParams(location.search);
    next.set('room', code);
    history.replaceState(null, '', '?' + next.toString());
    status.textContent = room.line();
    show(code);
  };

  // The link, its copy button and its QR code over the screen, on the page that made
  // the room only (the friend's and a watcher's have the link already); once both
  // players are here (the room's notice on the status line), a line of its own under
  // the bar, still copyable, that covers nothing of the screen.
  function show(code) {
    const panel = document.getElementById('share');
    if (!panel) return;
    if (room.seat !== 1) { panel.hidden = true; return; }
    const link = room.link(code);
    const text = document.getElementById('share-link');
    text.value = link;
    document.getElementById('share-code').textContent = shown(code);
    const screen = document.getElementById('screen');
    // The maker is told how long the link waits; the room ends if nobody comes.
    let wait = document.getElementById('share-wait');
    if (!wait) {
      wait = document.createElement('p');
      wait.id = 'share-wait';
      text.before(wait);
    }
    wait.textContent = `The link waits ${linkWaitMinutes} minutes for your friend.`;
    document.getElementById('share-copy').onclick = () => {
      // Copied, the keys go to the game again; else the link is selected to copy by hand.
      const done = () => { document.getElementById('share-copy').textContent = 'Copied'; screen.focus(); };
      if (navigator.clipboard) navigator.clipboard.writeText(link).then(done, () => { text.select(); });
      else { text.select(); document.execCommand('copy'); done(); }
    };
    document.getElementById('share-close').onclick = () => { panel.hidden = true; screen.focus(); };
    panel.hidden = false;
    if (panel.classList.contains('line')) return;
    drawQr(document.getElementById('share-qr'), link);
    const status = document.getElementById('status');
    const shrink = () => {
      if (!/Both players are here/.test(status.textContent)) return;
      watching.disconnect();
      panel.classList.add('line');
      document.getElementById('share-qr').hidden = true;
      wait.hidden = true;  // the friend is in
      panel.querySelector('p').replaceChildren('Room ', document.getElementById('share-code'), ':');
      document.getElementById('main').before(panel);  // out of the stage, which fits the screen anew
    };
    const watching = new MutationObserver(shrink);
    watching.observe(status, { childList: true, characterData: true, subtree: true });
    shrink();
  }

  // The QR code's modules as black squares on white, with a quiet zone of four.
  function drawQr(canvas, text) {
    const qr = qrcode(0, 'M');
    qr.addData(text);
    qr.make();
    const n = qr.getModuleCount(), cell = 4, size = (n + 8) * cell;
    canvas.width = canvas.height = size;
    const g = canvas.getContext('2d');
    g.fillStyle = '#fff';
    g.fillRect(0, 0, size, size);
    g.fillStyle = '#000';
    for (let y = 0; y < n; y++) {
      for (let x = 0; x < n; x++) if (qr.isDark(y, x)) g.fillRect((x + 4) * cell, (y + 4) * cell, cell, cell);
    }
    canvas.hidden = false;
  }
  return room;
}
