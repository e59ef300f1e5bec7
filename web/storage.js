// The saved sessions in the browser's storage: as natively, the program keeps them in
// the sessions folder under XDG_DATA_HOME, here a folder kept in IndexedDB (Emscripten's
// IDBFS). Read before the program starts, written back a while after keys come, and
// offered on the next visit: "Continue where you left off" or "New game".

export const dataHome = '/saved';
const sessionsDir = dataHome + '/ironpitbrawler/sessions';
const sessionName = /^(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)(?:-(\d+))?\.rec$/;
// Only once keys have come (a session in which none was typed is not kept), and only
// when the session's file changed: a few seconds after a key, not on a timer that
// wakes the page while nobody types.
const syncDelay = 3000;

// unkept() is told when the browser refuses the page its storage.
export function sessions({ game, status, unkept }) {
  const kept = {
    saving: false,  // the program keeps this session in the sessions folder
    files,
    sync,
    keyCame,
    start,
    read,
    choose,
  };

  // The session files, newest first, as the program orders them.
  function files() {
    let names = [];
    try { names = Module.FS.readdir(sessionsDir); } catch (e) { return []; }
    const key = (name) => { const m = sessionName.exec(name); return m && [m[1], Number(m[2] ?? 1)]; };
    return names.filter((n) => key(n) !== null).sort((a, b) => {
      const [x, y] = [key(a), key(b)];
      return x[0] !== y[0] ? (x[0] < y[0] ? 1 : -1) : y[1] - x[1];
    }).map((n) => sessionsDir + '/' + n);
  }

  // Writes the folder to IndexedDB; one write at a time, another one after it if asked
  // for meanwhile. The recorder has written each key to the file already. Resolves once
  // the sessions are in the browser's storage.
  let syncing = null, syncAgain = false, keysSinceSync = false;
  function sync() {
    if (syncing !== null) {
      syncAgain = true;
      return syncing;
    }
    syncing = new Promise((done) => Module.FS.syncfs(false, (e) => {
      if (e) {
        console.warn('The session could not be kept in the browser\'s storage:', e);
        unkept();
      }
      done();
    })).then(() => {
      syncing = null;
      if (syncAgain) {
        syncAgain = false;
        return sync();
      }
    });
    return syncing;
  }

  let syncTimer = null, syncStarted = false, syncedStamp = '';
  function sessionStamp() {
    const newest = kept.saving ? files()[0] : undefined;
    if (newest === undefined) return '';
    try {
      const s = Module.FS.stat(newest);
      return `${newest} ${s.size} ${s.mtime.getTime()}`;
    } catch (e) { return ''; }
  }
  function syncIfChanged() {
    if (!keysSinceSync) return;
    keysSinceSync = false;
    const stamp = sessionStamp();
    if (stamp !== syncedStamp) {
      syncedStamp = stamp;
      sync();
    }
  }
  // A key pressed (or a pad's button).
  function keyCame() {
    keysSinceSync = true;
    if (syncStarted && syncTimer === null) {
      syncTimer = setTimeout(() => { syncTimer = null; syncIfChanged(); }, syncDelay);
    }
  }
  // Once the program runs with its command line.
  function start() {
    syncStarted = true;
    window.addEventListener('pagehide', syncIfChanged);
    document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') syncIfChanged(); });
  }

  // Before the program starts: the folder, with what the browser kept of it; done()
  // then. Without IndexedDB at all (the browser-storage file system would abort the
  // program) the folder lives in memory only.
  function read(done) {
    Module.FS.mkdir(dataHome);
    let storage = null;
    try { storage = window.indexedDB ?? null; } catch (e) { /* refused */ }
    if (storage !== null) Module.FS.mount(Module.IDBFS, {}, dataHome);
    const readSessions = storage !== null ? (finished) => Module.FS.syncfs(true, finished)
      : (finished) => finished(new Error('this browser has no IndexedDB'));
    readSessions((e) => {
      if (e) {
        console.warn('No sessions from the browser\'s storage:', e);
        unkept();
      }
      done();
    });
  }

  // "Continue where you left off" or "New game", where a saved session is there and
  // `offered` (the address asks for nothing else); `continued`: continue unasked.
  // begin(resume) once the choice is made.
  function choose({ offered, continued }, begin) {
    if (continued) return begin(true);
    if (!offered || files().length === 0) return begin(false);
    game.state = 'choosing';
    status.textContent = 'A saved session is here.';
    const offer = document.getElementById('offer');
    offer.hidden = false;
    const pick = (resume) => () => { offer.hidden = true; begin(resume); };
    document.getElementById('continue').addEventListener('click', pick(true), { once: true });
    document.getElementById('new-game').addEventListener('click', pick(false), { once: true });
    document.getElementById('continue').focus();
  }

  return kept;
}
