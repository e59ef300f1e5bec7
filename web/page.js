// The page's side of the web build: the game's arguments from the URL, its data files,
// the saved sessions in the browser's storage, the canvas, the keys, the beep, the
// buttons, and window.ironpitbrawler for tests.
'use strict';
(function () {
  // Every parameter the page knows is checked (params.js) before the program sees it.
  const { params, problems } = Ironpit.params.check(location.search);
  // What the game is given: those, and the stored settings (settings.js) where they give none.
  const asked = Ironpit.settings.merged(params);
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const status = document.getElementById('status');
  const dataFiles = ['PITBRAWL.SCN', 'PITBRAWL.FNT', 'PITBRAWL.PAT'];
  const recordingPath = '/session.rec';
  // Sessions are saved as natively, under XDG_DATA_HOME, here a folder kept in IndexedDB.
  const dataHome = '/saved';
  const sessionsDir = dataHome + '/ironpitbrawler/sessions';
  const sessionName = /^(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)(?:-(\d+))?\.rec$/;
  const join = window.ironpitJoin(params, status);  // ?code=: a host's game (join.js)

  const game = {
    // then "choosing" while continuing is offered, "running", "ended"; "failed" when the
    // program cannot start (a parameter refused, a file that cannot be loaded)
    state: 'loading',
    exitCode: null,
    error: null,  // the message shown when it failed or the program ended with an error
    lastDump: '',
    screenDump() {
      if (game.state === 'running') return Module.UTF8ToString(Module._ironpit_screen_dump());
      return game.lastDump;
    },
    // The text of this session's recording, or null.
    recording() {
      const path = saving ? sessionFiles()[0] : recordingPath;
      try { return Module.FS.readFile(path, { encoding: 'utf8' }); } catch (e) { return null; }
    },
    // Resolves once the saved sessions are in the browser's storage.
    sync: () => syncSessions(),
    join,
    room: '',  // a room server's room: its code, once the server has made or found it
  };
  window.ironpitbrawler = game;

  // --- the command line, as URL parameters ------------------------------------------
  // A recording opened on the page, handed over under the id ?replay names (handoff.js).
  const watching = params.has('replay');
  const noSave = params.get('save') === '0';
  let saving = false;  // the program keeps this session in the sessions folder

  // A session resumed or a recording watched brings its own seed and DOS command line.
  function commandLine(resume) {
    const args = [];
    // The program keeps a session where the players' keys are all it gets; else the
    // page records one for its "Save recording" (a resumed one goes on in its file).
    saving = !noSave && (resume || (!watching && !params.has('keys')));
    if (!saving && !resume) args.push('--record=' + recordingPath);
    if (noSave) args.push('--no-save');
    if (resume) args.push('--continue');
    const passed = ['pace', 'keys', 'keymap', 'key-repeat'];
    const fresh = ['seed', 'comforts', 'computer', 'level'];  // a recording brings its own
    for (const name of watching || resume ? passed : [...fresh, ...passed]) {
      if (asked.has(name)) args.push('--' + name + (asked.get(name) === '' ? '' : '=' + asked.get(name)));
    }
    if (watching) args.push('--replay=/replay.rec');
    else if (!resume && params.has('args') && params.get('args') !== '') args.push(params.get('args'));
    return args;
  }

  // --- saved sessions --------------------------------------------------------------
  // The session files, newest first, as the program orders them.
  function sessionFiles() {
    let names = [];
    try { names = Module.FS.readdir(sessionsDir); } catch (e) { return []; }
    const key = (name) => { const m = sessionName.exec(name); return m && [m[1], Number(m[2] ?? 1)]; };
    return names.filter((n) => key(n) !== null).sort((a, b) => {
      const [x, y] = [key(a), key(b)];
      return x[0] !== y[0] ? (x[0] < y[0] ? 1 : -1) : y[1] - x[1];
    }).map((n) => sessionsDir + '/' + n);
  }

  // Writes the folder to IndexedDB; one write at a time, another one after it if asked
  // for meanwhile. The recorder has written each key to the file already.
  let syncing = null, syncAgain = false, keysSinceSync = false;
  function syncSessions() {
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
        return syncSessions();
      }
    });
    return syncing;
  }
  // Only once keys have come (a session in which none was typed is not kept), and only
  // when the session's file changed: a few seconds after a key, not on a timer that
  // wakes the page while nobody types.
  const syncDelay = 3000;
  let syncTimer = null, syncStarted = false, syncedStamp = '';
  function sessionStamp() {
    const newest = saving ? sessionFiles()[0] : undefined;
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
      syncSessions();
    }
  }
  function keyCame() {
    keysSinceSync = true;
    if (syncStarted && syncTimer === null) {
      syncTimer = setTimeout(() => { syncTimer = null; syncIfChanged(); }, syncDelay);
    }
  }
  function startSyncing() {
    syncStarted = true;
    window.addEventListener('pagehide', syncIfChanged);
    document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') syncIfChanged(); });
  }

  // "Continue where you left off" or "New game", when a saved session is there and the
  // address asks for nothing else.
  function choose(start) {
    const offered = !params.has('keys') && !params.has('args') && !watching && !noSave;
    if (params.get('continue') === '1') return start(true);
    if (!offered || sessionFiles().length === 0) return start(false);
    game.state = 'choosing';
    status.textContent = 'A saved session is here.';
    const offer = document.getElementById('offer');
    offer.hidden = false;
    const pick = (resume) => () => { offer.hidden = true; start(resume); };
    document.getElementById('continue').addEventListener('click', pick(true), { once: true });
    document.getElementById('new-game').addEventListener('click', pick(false), { once: true });
    document.getElementById('continue').focus();
  }

  // --- the screen ------------------------------------------------------------------
  // The program's picture, 640x400, kept off the page; the canvas on the page shows it
  // fitted to the stage as the window does: the largest rectangle of its shape (16:10,
  // or 4:3 with ?aspect), enlarged in whole steps without smoothing and the rest of the
  // way smoothly, so rows stay even without blurring the glyphs; with ?scaling=integer
  // in whole steps only.
  const picture = document.createElement('canvas');
  picture.width = 640;
  picture.height = 400;
  const pictureContext = picture.getContext('2d', { alpha: false });
  const stage = document.getElementById('stage');
  const aspect = asked.has('aspect');
  const wholeSteps = params.get('scaling') === 'integer';
  game.picture = picture;

  // The rows from firstRow of the program's RGBA bytes (a view of its memory) changed.
  function draw(rgba, width, height, firstRow, rows) {
    drawn = true;
    if (picture.width !== width || picture.height !== height) {
      picture.width = width;
      picture.height = height;
      fit();
    }
    const image = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
    pictureContext.putImageData(image, 0, 0, 0, firstRow, width, rows);
    show();
  }

  // The picture's place in an area of w x h device pixels (as the window's layout).
  function place(w, h) {
    const pw = picture.width, ph = aspect ? picture.width * 3 / 4 : picture.height;
    const step = Math.min(Math.floor(w / pw), Math.floor(h / ph));
    if (wholeSteps && step >= 1) return [pw * step, ph * step];
    if (w * ph <= h * pw) return [w, Math.floor(w * ph / pw)];
    return [Math.floor(h * pw / ph), h];
  }

  // Sizes the canvas for the stage: its pixels are the whole-step enlargement, the
  // browser smooths that to the size shown (no resampling when it is a whole step).
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const [w, h] = place(Math.floor(stage.clientWidth * ratio), Math.floor(stage.clientHeight * ratio));
    if (w <= 0 || h <= 0) return;
    const whole = w % picture.width === 0 && h % picture.height === 0;
    const step = Math.max(1, Math.ceil(Math.max(w / picture.width, h / picture.height)));
    if (canvas.width !== picture.width * step || canvas.height !== picture.height * step) {
      canvas.width = picture.width * step;
      canvas.height = picture.height * step;
    }
    canvas.style.width = (w / ratio) + 'px';
    canvas.style.height = (h / ratio) + 'px';
    canvas.classList.toggle('smooth', !whole);
    show();
  }

  // Onto the canvas once a frame at most, however often the program draws.
  let framePending = false;
  function show() {
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(() => {
      framePending = false;
      context.imageSmoothingEnabled = false;
      context.drawImage(picture, 0, 0, canvas.width, canvas.height);
    });
  }
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);  // the device pixel ratio changes with zoom
  document.addEventListener('fullscreenchange', fit);
  fit();

  // --- keys and gamepads -------------------------------------------------------------
  // Events for the program's keyboard layer, oldest first; flags as web.cpp reads them.
  const events = [];
  const kind = { keyDown: 0, keyUp: 1, blur: 2, padDown: 3, padUp: 4 };
  let wake = null;
  function post(e) {
    const k = e.flags & 7;
    if (k === kind.keyDown || k === kind.padDown) keyCame();
    events.push(e);
    if (wake !== null) wake();
    if (join.active) join.wakeUp();
  }
  // Keys the game uses, kept from the browser while the screen has focus.
  const kept = /^(Backspace|Tab|Escape|Enter|F([1-9]|10)|Arrow.*|Home|End|PageUp|PageDown|Insert|Delete| )$/;
  function keyEvent(e, down) {
    if (down) startSound();
    if (kept.test(e.key) && !e.altKey && !e.metaKey) e.preventDefault();
    if (e.isComposing || e.metaKey) return;
    const altGraph = e.getModifierState('AltGraph');
    sendKey(down, { code: e.code, key: e.key, repeat: e.repeat, ctrl: e.ctrlKey && !altGraph,
      alt: e.altKey && !altGraph, numLock: e.getModifierState('NumLock'), time: e.timeStamp });
  }
  // A key as the keyboard gives it; the touch controls type theirs through here too.
  function sendKey(down, k) {
    const flags = (down ? kind.keyDown : kind.keyUp) | (k.repeat ? 8 : 0) | (k.ctrl ? 16 : 0) |
      (k.alt ? 32 : 0) | (k.numLock ? 64 : 0);
    post({ flags, code: k.code, key: k.key, time: k.time ?? performance.now() });
  }
  canvas.addEventListener('keydown', (e) => keyEvent(e, true));
  canvas.addEventListener('keyup', (e) => keyEvent(e, false));
  // Keys held while the focus leaves are let go: their releases go elsewhere.
  const letGo = () => post({ flags: kind.blur, time: performance.now() });
  canvas.addEventListener('blur', letGo);
  window.addEventListener('blur', letGo);
  canvas.addEventListener('pointerdown', () => { startSound(); canvas.focus(); });
  // On a phone or tablet: touch controls, two sets (two players on one tablet) until
  // asked for one (one player of a game played over the network).
  game.touch = Ironpit.touchControls({ main: document.getElementById('main'), sendKey, keyEvent, startSound });

  // Pads in the standard layout: up, down, left, right (stick or D-pad), south, Start,
  // Back, as bits in that order; polled while one is connected.
  const padControls = [
    (p) => p.buttons[12]?.pressed || p.axes[1] < -0.5,
    (p) => p.buttons[13]?.pressed || p.axes[1] > 0.5,
    (p) => p.buttons[14]?.pressed || p.axes[0] < -0.5,
    (p) => p.buttons[15]?.pressed || p.axes[0] > 0.5,
    (p) => p.buttons[0]?.pressed,
    (p) => p.buttons[9]?.pressed,
    (p) => p.buttons[8]?.pressed,
  ];
  const padHeld = [0, 0];
  let padTimer = null;
  function pollPads() {
    const pads = [...navigator.getGamepads()].filter((p) => p && p.connected).slice(0, 2);
    if (pads.length === 0) { clearInterval(padTimer); padTimer = null; }
    for (let n = 0; n < 2; n++) {
      let held = 0;
      if (pads[n]) padControls.forEach((pressed, c) => { if (pressed(pads[n])) held |= 1 << c; });
      for (let c = 0; c < padControls.length; c++) {
        const bit = 1 << c;
        if ((held ^ padHeld[n]) & bit) {
          post({ flags: (held & bit ? kind.padDown : kind.padUp) | (n << 8) | (c << 12), time: performance.now() });
        }
      }
      padHeld[n] = held;
    }
  }
  window.addEventListener('gamepadconnected', () => { if (padTimer === null) padTimer = setInterval(pollPads, 16); });

  // Resolves after ms milliseconds, or at once when an event comes; 0 just lets the
  // page draw and handle its events. With the number of events waiting: the program
  // asks for them only then.
  const channel = new MessageChannel();
  let nextTick = null;
  channel.port1.onmessage = () => { const t = nextTick; nextTick = null; if (t) t(events.length); };
  function wait(ms) {
    return new Promise((resolve) => {
      if (ms <= 0 || events.length > 0) {
        nextTick = resolve;
        channel.port2.postMessage(0);
        return;
      }
      const timer = setTimeout(done, ms);
      function done() { clearTimeout(timer); wake = null; resolve(events.length); }
      wake = done;
    });
  }

  // --- sound: the speaker's beep, 800 Hz for a quarter second --------------------------
  // The audio context runs only while a beep sounds: a running one costs CPU all along.
  let audio = null;
  let soundFree = 0;  // when the last queued beep ends
  let beeping = 0;    // beeps queued and not yet ended
  function startSound() {
    if (audio !== null || !window.AudioContext) return;
    audio = new AudioContext();
    audio.suspend();
  }
  function beep() {
    if (audio === null) return;  // browsers allow no sound before a key or a click
    if (beeping++ === 0) audio.resume();
    const start = Math.max(audio.currentTime, soundFree);
    const tone = audio.createOscillator();
    const level = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 800;
    level.gain.value = 0.1;
    tone.connect(level).connect(audio.destination);
    tone.onended = () => { if (--beeping === 0) audio.suspend(); };
    tone.start(start);
    tone.stop(start + 0.25);
    soundFree = start + 0.25;
  }

  // --- buttons ---------------------------------------------------------------------
  function stamp() {
    const d = new Date(), two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
           `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
  }
  function save(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }
  function button(id, action) {
    document.getElementById(id).addEventListener('click', () => { action(); canvas.focus(); });
  }
  button('fullscreen', () => document.getElementById('stage').requestFullscreen());
  button('screenshot', () => picture.toBlob((b) => save(b, `ironpitbrawler-${stamp()}.png`), 'image/png'));
  button('download', () => {
    const text = game.recording();
    if (text !== null) save(new Blob([text], { type: 'text/plain' }), `ironpitbrawler-${stamp()}.rec`);
  });
  button('again', () => {
    // A room plays again in the same room, the seat taken back by its token.
    if (join.room.wanted !== '') location.search = '?room=' + (game.room || join.room.wanted);
    else location.search = playAgainSearch();
  });
  button('friend', () => { location.search = '?room=new'; });
  join.onSeated = (code) => { game.room = code; };

  // Playing again starts afresh: no script, no replay, no session continued unasked.
  function playAgainSearch() {
    const next = new URLSearchParams(params);
    for (const p of problems) next.delete(p.name);
    next.delete('keys');
    next.delete('replay');
    next.delete('continue');
    return next.toString();
  }

  // A recording opened or dropped on the page is watched from the start.
  Ironpit.handoff.watchOpened({ notice: (text) => notice(text), search: playAgainSearch });

  // --- the program -----------------------------------------------------------------
  function notice(text) { status.textContent = text; }
  // A lasting line of the bar beside the status: that nothing of the session is kept.
  function unkept() {
    const note = document.getElementById('note');
    if (noSave || !note.hidden) return;
    note.textContent = note.title = 'Nothing is kept: this browser refuses the page its storage.';
    note.hidden = false;
  }

  const failure = Ironpit.failure({ game, status });

  let lastError = null;  // the program's last line on standard error
  let drawn = false;     // the program has shown a screen
  function ended(exitCode, dump) {
    game.lastDump = dump;
    game.exitCode = exitCode;
  }
  function finished(exitCode) {
    syncSessions();  // the session's last line, or a session without keys gone
    game.exitCode = exitCode;
    game.state = 'ended';
    status.textContent = exitCode === 0 ? 'The program has ended.' : `The program has ended (exit code ${exitCode}).`;
    // A room says why it let us go (the server restarting, the game over) in the
    // program's last line.
    if (join.room.wanted !== '' && exitCode === 0 && lastError) status.textContent = lastError.replace(/^ironpitbrawler: /, '');
    else if (join.active && exitCode === 0 && join.hostLeft) status.textContent = 'The host has left the game.';
    else if (exitCode !== 0 && lastError !== null) {
      // its own words
      failure.programFailed(join.active ? lastError.replace(/^ironpitbrawler: /, '') : lastError, drawn);
    }
    document.getElementById('again').hidden = false;
  }

  // A parameter refused: the program is not loaded at all.
  if (problems.length > 0) {
    failure.refused(problems.map((p) => p.message).join(' '), [...new Set(problems.map((p) => p.name))]);
    return;
  }

  // The key map asked for by name (keymaps/NAME.keymap, where the program looks for it).
  const wanted = [...dataFiles];
  if (asked.has('keymap')) wanted.push(`keymaps/${asked.get('keymap')}.keymap`);
  const fetched = wanted.map((name) =>
    fetch('data/' + name).then((r) => {
      if (!r.ok) throw new Error(`data/${name}: ${r.status} ${r.statusText}`);
      return r.arrayBuffer();
    }).then((b) => [name, new Uint8Array(b)]));
  const recording = watching ? Ironpit.handoff.take(params.get('replay')) : null;
  const args = [];  // filled in once the saved sessions are read
  let keymapText = '';  // the PC's own keys unless a map is asked for

  window.Module = {
    arguments: args,
    env: { XDG_DATA_HOME: dataHome },
    page: { draw, beep, wait, ended, notice, nextEvent: () => events.shift(), net: join.net,
      status: (text) => { if (join.active) join.showStatus(text); } },
    preRun: [() => {
      Module.addRunDependency('data files');
      Module.addRunDependency('saved sessions');
      Module.FS.mkdir(dataHome);
      if (join.active) {
        // The program starts once the host answers.
        Module.addRunDependency('host');
        join.open(() => Module.removeRunDependency('host'), (text) => failure.cannotLoad(text));
      }
      // Without IndexedDB at all (the browser-storage file system would abort the
      // program) the folder lives in memory only.
      let storage = null;
      try { storage = window.indexedDB ?? null; } catch (e) { /* refused */ }
      if (storage !== null) Module.FS.mount(Module.IDBFS, {}, dataHome);
      const readSessions = storage !== null ? (done) => Module.FS.syncfs(true, done)
        : (done) => done(new Error('this browser has no IndexedDB'));
      readSessions((e) => {
        if (e) {
          console.warn('No sessions from the browser\'s storage:', e);
          unkept();
        }
        if (join.active) {
          args.push(...join.args());
          for (const name of ['keymap', 'key-repeat']) if (params.has(name)) args.push('--' + name + '=' + params.get(name));
          Module.removeRunDependency('saved sessions');
          return;
        }
        choose((resume) => {
          args.push(...commandLine(resume));
          startSyncing();
          Module.removeRunDependency('saved sessions');
        });
      });
      if (recording !== null) {
        Module.addRunDependency('recording');
        recording.then((text) => {
          if (text === null) {
            failure.refused('The recording to watch is no longer kept in this browser: open it again.', ['replay']);
            return;
          }
          Module.FS.writeFile('/replay.rec', text);
          Module.removeRunDependency('recording');
        });
      }
      Promise.all(fetched).then((files) => {
        Module.FS.mkdir('/keymaps');
        for (const [name, bytes] of files) {
          Module.FS.writeFile('/' + name, bytes);
          if (name.startsWith('keymaps/')) keymapText = new TextDecoder().decode(bytes);
        }
        Module.removeRunDependency('data files');
      }, (e) => {
        failure.cannotLoad('Cannot load the game: ' + e.message);
        console.error(e);
      });
    }],
    onRuntimeInitialized() {
      game.state = 'running';
      // A room server (ironpitbrawler --serve) says so in its answers' headers: only there
      // can a room be made. The icon is there wherever the page is.
      if (!join.active) {
        fetch('icon.svg').then((r) => {
          if (r.headers.get('X-Ironpitbrawler-Rooms') === '1') document.getElementById('friend').hidden = false;
        }, () => {});
      }
      if (join.room.wanted !== '') return canvas.focus();  // the room's welcome says the rest
      status.textContent = join.active
        ? (join.watching ? `Watching ${join.where}` : `Joining ${join.where}: you are player two, keypad 8 4 6 2 1`)
        : Ironpit.legend(keymapText);
      canvas.focus();
    },
    onExit: finished,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.error(text);
      lastError = text;
      status.textContent = text;
    },
  };
  // Loaded only now that its command line is known to be sound.
  const program = document.createElement('script');
  program.src = 'ironpitbrawler.js';
  program.onerror = () => failure.cannotLoad('Cannot load the game: ironpitbrawler.js did not load.');
  document.body.append(program);
})();
