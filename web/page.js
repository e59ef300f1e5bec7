// The page's side of the web build: the game's arguments from the URL, its data files,
// the canvas, the keys, the beep, the buttons, and window.ironpitbrawler for tests.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const status = document.getElementById('status');
  const dataFiles = ['PITBRAWL.SCN', 'PITBRAWL.FNT', 'PITBRAWL.PAT'];
  const recordingPath = '/session.rec';
  const replayKey = 'ironpitbrawler-replay';

  const game = {
    state: 'loading',  // then "running", then "ended"
    exitCode: null,
    lastDump: '',
    screenDump() {
      if (game.state === 'running') return Module.UTF8ToString(Module._ironpit_screen_dump());
      return game.lastDump;
    },
  };
  window.ironpitbrawler = game;

  // --- the command line, as URL parameters ------------------------------------------
  function commandLine() {
    const args = ['--record=' + recordingPath];
    // A recording brings its own seed and DOS command line.
    const replay = params.has('replay') ? sessionStorage.getItem(replayKey) : null;
    for (const name of replay !== null ? ['pace', 'keys', 'keymap'] : ['seed', 'pace', 'keys', 'keymap']) {
      if (params.has(name)) args.push('--' + name + '=' + params.get(name));
    }
    if (replay !== null) args.push('--replay=/replay.rec');
    if (params.has('aspect')) args.push('--aspect');
    if (replay === null && params.has('args') && params.get('args') !== '') args.push(params.get('args'));
    return { args, replay };
  }

  // --- the screen ------------------------------------------------------------------
  let image = null;
  let pixels32 = null;
  function draw(argb, width, height) {
    if (image === null || image.width !== width || image.height !== height) {
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
      pixels32 = new Uint32Array(image.data.buffer);
      fit();
    }
    // 0xAARRGGBB to the canvas's bytes R, G, B, A (a little-endian 0xAABBGGRR).
    for (let i = 0; i < argb.length; i++) {
      const p = argb[i];
      pixels32[i] = (p & 0xff00ff00) | ((p >>> 16) & 0xff) | ((p & 0xff) << 16);
    }
    context.putImageData(image, 0, 0);
  }

  // Whole steps of the picture in device pixels, as large as fits; smaller only when
  // the stage is; or with ?aspect the largest 4:3 rectangle.
  function fit() {
    const stage = document.getElementById('stage');
    const ratio = window.devicePixelRatio || 1;
    const w = stage.clientWidth * ratio, h = stage.clientHeight * ratio;
    const shape = params.has('aspect') ? [640, 480] : [canvas.width, canvas.height];
    let scale = Math.min(w / shape[0], h / shape[1]);
    if (!params.has('aspect') && scale >= 1) scale = Math.floor(scale);
    canvas.style.width = (shape[0] * scale / ratio) + 'px';
    canvas.style.height = (shape[1] * scale / ratio) + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  // --- keys ------------------------------------------------------------------------
  const keys = [];
  let wake = null;
  // Keys the game uses, kept from the browser while the screen has focus.
  const kept = /^(Backspace|Tab|Escape|Enter|F([1-9]|10)|Arrow.*|Home|End|PageUp|PageDown|Insert|Delete| )$/;
  canvas.addEventListener('keydown', (e) => {
    startSound();
    if (kept.test(e.key) && !e.altKey && !e.metaKey) e.preventDefault();
    if (e.isComposing || e.metaKey) return;
    keys.push({ key: e.key, code: e.code, ctrl: e.ctrlKey, alt: e.altKey });
    if (wake !== null) wake();
  });
  canvas.addEventListener('pointerdown', () => { startSound(); canvas.focus(); });

  // Resolves after ms milliseconds, or at once when a key comes; 0 just lets the page
  // draw and handle its events.
  const channel = new MessageChannel();
  let nextTick = null;
  channel.port1.onmessage = () => { const t = nextTick; nextTick = null; if (t) t(); };
  function wait(ms) {
    return new Promise((resolve) => {
      if (ms <= 0 || keys.length > 0) {
        nextTick = resolve;
        channel.port2.postMessage(0);
        return;
      }
      const timer = setTimeout(done, ms);
      function done() { clearTimeout(timer); wake = null; resolve(); }
      wake = done;
    });
  }

  // --- sound: the speaker's beep, 800 Hz for a quarter second --------------------------
  let audio = null;
  let soundFree = 0;  // when the last queued beep ends
  function startSound() {
    if (audio !== null || !window.AudioContext) return;
    audio = new AudioContext();
  }
  function beep() {
    if (audio === null) return;  // browsers allow no sound before a key or a click
    const start = Math.max(audio.currentTime, soundFree);
    const tone = audio.createOscillator();
    const level = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 800;
    level.gain.value = 0.1;
    tone.connect(level).connect(audio.destination);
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
  button('screenshot', () => canvas.toBlob((b) => save(b, `ironpitbrawler-${stamp()}.png`), 'image/png'));
  button('download', () => {
    let text = '';
    try { text = Module.FS.readFile(recordingPath, { encoding: 'utf8' }); } catch (e) { return; }
    save(new Blob([text], { type: 'text/plain' }), `ironpitbrawler-${stamp()}.rec`);
  });
  button('again', () => { location.search = playAgainSearch(); });

  // Playing again starts afresh: no script, no replay.
  function playAgainSearch() {
    const next = new URLSearchParams(params);
    next.delete('keys');
    next.delete('replay');
    return next.toString();
  }

  // A recording opened or dropped on the page is watched from the start.
  function watch(file) {
    file.text().then((text) => {
      sessionStorage.setItem(replayKey, text);
      const next = new URLSearchParams(playAgainSearch());
      next.set('replay', '1');
      location.search = next.toString();
    });
  }
  document.getElementById('open').addEventListener('change', (e) => {
    if (e.target.files.length > 0) watch(e.target.files[0]);
  });
  document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dropping'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    if (e.dataTransfer.files.length > 0) watch(e.dataTransfer.files[0]);
  });

  // --- the program -----------------------------------------------------------------
  function ended(exitCode, dump) {
    game.lastDump = dump;
    game.exitCode = exitCode;
  }
  function finished(exitCode) {
    game.exitCode = exitCode;
    game.state = 'ended';
    status.textContent = exitCode === 0 ? 'The program has ended.' : `The program has ended (exit code ${exitCode}).`;
    document.getElementById('again').hidden = false;
  }

  const fetched = dataFiles.map((name) =>
    fetch('data/' + name).then((r) => {
      if (!r.ok) throw new Error(`data/${name}: ${r.status} ${r.statusText}`);
      return r.arrayBuffer();
    }).then((b) => [name, new Uint8Array(b)]));
  const { args, replay } = commandLine();

  window.Module = {
    arguments: args,
    page: { draw, beep, wait, ended, nextKey: () => keys.shift() },
    preRun: [() => {
      Module.addRunDependency('data files');
      if (replay !== null) Module.FS.writeFile('/replay.rec', replay);
      Promise.all(fetched).then((files) => {
        for (const [name, bytes] of files) Module.FS.writeFile('/' + name, bytes);
        Module.removeRunDependency('data files');
      }, (e) => { status.textContent = 'Cannot load the game: ' + e.message; console.error(e); });
    }],
    onRuntimeInitialized() {
      game.state = 'running';
      status.textContent = 'Ironpitbrawler: player one W A S D Z, player two keypad 8 4 6 2 1';
      canvas.focus();
    },
    onExit: finished,
    print: (text) => console.log(text),
    printErr: (text) => { console.error(text); status.textContent = text; },
  };
})();
