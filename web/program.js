// The page's entry, and the program on it: what it is given (its command line from the
// address, its data files, the saved sessions), the Module the Emscripten glue takes,
// its start and its end; window.ironpitbrawler for tests. The other files are the parts
// of the page this sets up.

import { bar as makeBar } from './bar.js';
import { screen } from './canvas.js';
import { commandLine, recordingPath } from './commandline.js';
import { failure as makeFailure } from './failure.js';
import * as handoff from './handoff.js';
import { joining } from './join.js';
import * as keys from './keys.js';
import { legend, playerKeys } from './legend.js';
import { watchPads } from './pads.js';
import * as parameters from './params.js';
import { roomServer } from './room.js';
import * as settings from './settings.js';
import { beep, startSound } from './sound.js';
import { dataHome, sessions } from './storage.js';
import { touchControls } from './touch.js';

// The site's files under their hashed names, as the site step wrote them into index.html.
const files = JSON.parse(document.getElementById('site-files').textContent);
const dataFiles = ['PITBRAWL.SCN', 'PITBRAWL.FNT', 'PITBRAWL.PAT'];

// For tests and the console: the address's checks and the stored settings.
window.Ironpit = { params: parameters, settings };
settings.panel();

// Every parameter the page knows is checked (params.js) before the program sees it.
const { params, problems } = parameters.check(location.search);
// What the game is given: those, and the stored settings (settings.js) where they give none.
const asked = settings.merged(params);
const line = commandLine({ params, asked, problems });
const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
const shown = screen({ canvas, stage, aspect: asked.has('aspect'), wholeSteps: params.get('scaling') === 'integer' });
const bar = makeBar({ canvas, stage, picture: shown.picture, recording: () => game.recording(),
  again: () => playAgain(), noSave: line.noSave });
const status = bar.status;
const join = joining(params, status);  // ?code= or ?room=: a host's game or a room's (join.js)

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
    const path = kept.saving ? kept.files()[0] : recordingPath;
    try { return Module.FS.readFile(path, { encoding: 'utf8' }); } catch (e) { return null; }
  },
  // Resolves once the saved sessions are in the browser's storage.
  sync: () => kept.sync(),
  join,
  room: '',  // a room server's room: its code, once the server has made or found it
  picture: shown.picture,  // the 640x400 canvas the program draws on, before fitting
};
window.ironpitbrawler = game;
const kept = sessions({ game, status, unkept: bar.unkept });

// The keys: each one wakes the program (keys.js), and a joiner's socket wait; a press
// is what makes a session worth keeping.
keys.onPosted((e) => {
  if (keys.pressed(e)) kept.keyCame();
  if (join.active) join.wakeUp();
});
keys.listen(canvas);
watchPads();
// On a phone or tablet: touch controls, two sets (two players on one tablet) until
// asked for one (one player of a game played over the network).
game.touch = touchControls({ main: document.getElementById('main'), sendKey: keys.sendKey,
  keyEvent: keys.keyEvent, startSound });

function playAgain() {
  // A room plays again in the same room, the seat taken back by its token.
  if (join.room.wanted !== '') location.search = '?room=' + (game.room || join.room.wanted);
  else location.search = line.againSearch();
}
join.onSeated = (code) => { game.room = code; };
// The other player of a room's game that is over plays again there: we are asked too.
function offered() {
  status.textContent = join.offered;  // the Play again button beside it is lit
  bar.offerAgain(true);
}
join.onOffer = () => { if (game.state === 'ended') offered(); };
join.onRoomEnd = (text) => {
  if (game.state !== 'ended') return;
  status.textContent = text;
  bar.withdrawAgain();  // the room is gone
};
// A recording opened or dropped on the page is watched from the start.
handoff.watchOpened({ notice: bar.notice, search: line.againSearch });

const failure = makeFailure({ game, status });
let lastError = null;  // the program's last line on standard error

function ended(exitCode, dump) {
  game.lastDump = dump;
  game.exitCode = exitCode;
}
function finished(exitCode) {
  kept.sync();  // the session's last line, or a session without keys gone
  game.exitCode = exitCode;
  game.state = 'ended';
  status.textContent = exitCode === 0 ? 'The program has ended.' : `The program has ended (exit code ${exitCode}).`;
  // A room says why it let us go (the server restarting, the game over) in the
  // program's last line.
  if (join.room.wanted !== '' && exitCode === 0 && lastError) status.textContent = lastError.replace(/^ironpitbrawler: /, '');
  else if (join.active && exitCode === 0 && join.hostLeft) status.textContent = 'The host has left the game.';
  else if (exitCode !== 0 && lastError !== null) {
    if (join.active) console.error(lastError);
    // its own words
    failure.programFailed(join.active ? lastError.replace(/^ironpitbrawler: /, '') : lastError, shown.drawn);
  }
  bar.offerAgain();
  if (join.offered) offered();  // asked before the program was done
}

// A parameter refused: the program is not loaded at all.
if (problems.length > 0) {
  failure.refused(problems.map((p) => p.message).join(' '), [...new Set(problems.map((p) => p.name))]);
} else {
  load();
}

// The data files (under the program's own names) and the key map asked for by name
// (keymaps/NAME.keymap, where the program looks for it), fetched at once; then the
// program's script, which fetches its .wasm.
function load() {
  const wanted = dataFiles.map((name) => [name, files.data[name]]);
  if (asked.has('keymap')) wanted.push([`keymaps/${asked.get('keymap')}.keymap`, `data/keymaps/${asked.get('keymap')}.keymap`]);
  const fetched = wanted.map(([name, url]) =>
    fetch(url).then((r) => {
      if (!r.ok) throw new Error(`${url}: ${r.status} ${r.statusText}`);
      return r.arrayBuffer();
    }).then((b) => [name, new Uint8Array(b)]));
  const recording = line.watching ? handoff.take(params.get('replay')) : null;
  const args = [];  // filled in once the saved sessions are read
  let keymapText = '';  // the PC's own keys unless a map is asked for

  window.Module = {
    arguments: args,
    env: { XDG_DATA_HOME: dataHome },
    // The program's .wasm under its hashed name.
    locateFile: (path, prefix) => (path.endsWith('.wasm') ? files.wasm : prefix + path),
    page: { draw: shown.draw, beep, wait: keys.wait, ended, notice: bar.notice, nextEvent: keys.nextEvent, net: join.net,
      status: (text) => { if (join.active) join.showStatus(text); } },
    preRun: [() => {
      Module.addRunDependency('data files');
      Module.addRunDependency('saved sessions');
      if (join.active) {
        // The program starts once the host answers.
        Module.addRunDependency('host');
        join.open(() => Module.removeRunDependency('host'), (text) => failure.cannotLoad(text));
      }
      kept.read(() => {
        if (join.active) {
          args.push(...join.args(), ...line.keyboardArgs());
          Module.removeRunDependency('saved sessions');
          return;
        }
        kept.choose(line, (resume) => {
          const given = line.args(resume);
          kept.saving = given.saving;
          args.push(...given.args);
          kept.start();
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
      Promise.all(fetched).then((loaded) => {
        Module.FS.mkdir('/keymaps');
        for (const [name, bytes] of loaded) {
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
      // Only a room server can make a room; the icon is there wherever the page is.
      if (!join.active) roomServer(files.icon).then((rooms) => { if (rooms) bar.offerFriend(); });
      if (join.room.wanted !== '') return canvas.focus();  // the room's welcome says the rest
      join.player = playerKeys(keymapText, 1);  // a host's joiner types on its keyboard as player two
      status.textContent = join.active
        ? (join.watching ? `Watching ${join.where}` : `Joining ${join.where}: you are ${join.player}`)
        : legend(keymapText);
      canvas.focus();
    },
    onExit: finished,
    print: (text) => console.log(text),
    printErr: (text) => {
      // A joiner's lines say how its game went (a room's notice, the host gone): an error
      // only where it ends with one, which finished() logs.
      if (join.active) console.log(text);
      else console.error(text);
      lastError = text;
      status.textContent = text;
    },
  };
  // Loaded only now that its command line is known to be sound.
  const program = document.createElement('script');
  program.src = files.program;
  program.onerror = () => failure.cannotLoad(`Cannot load the game: ${files.program} did not load.`);
  document.body.append(program);
}
