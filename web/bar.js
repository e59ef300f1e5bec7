// The bar above the screen: the status line, the lasting note beside it, and the
// buttons: full screen, a PNG of the screen, this session's recording, play again and
// play with a friend, and the settings panel's new game (the recording to open is
// handoff.js's, the settings and their panel settings.js's).

// A file for the player to keep, named with the time now.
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

// recording(): the session's text or null; again(): plays again; noSave: the address
// asked to keep nothing.
export function bar({ canvas, stage, picture, recording, again, noSave }) {
  const status = document.getElementById('status');
  // The focus goes back to the screen after each button.
  function button(id, action) {
    document.getElementById(id).addEventListener('click', () => { action(); canvas.focus(); });
  }
  button('fullscreen', () => stage.requestFullscreen());
  button('screenshot', () => picture.toBlob((b) => save(b, `ironpitbrawler-${stamp()}.png`), 'image/png'));
  button('download', () => {
    const text = recording();
    if (text !== null) save(new Blob([text], { type: 'text/plain' }), `ironpitbrawler-${stamp()}.rec`);
  });
  button('again', again);
  // The panel's new game starts as Play again does. A host's or a room's game takes
  // none of them: there the panel says so instead.
  const start = document.getElementById('settings-again');
  if (start) {
    const asked = new URLSearchParams(location.search);
    if (asked.has('code') || asked.has('room')) {
      start.hidden = true;
      document.getElementById('settings-note').textContent =
        "A room's or a host's game is played as it was made: these take effect in your own next game.";
    } else {
      button('settings-again', again);
    }
  }
  button('friend', () => { location.search = '?room=new'; });

  return {
    status,
    notice(text) { status.textContent = text; },
    // A lasting line beside the status: that nothing of the session is kept.
    unkept() {
      const note = document.getElementById('note');
      if (noSave || !note.hidden) return;
      note.textContent = note.title = 'Nothing is kept: this browser refuses the page its storage.';
      note.hidden = false;
    },
    offerFriend() { document.getElementById('friend').hidden = false; },
    // asked: the other player plays again and asks us to come.
    offerAgain(asked = false) {
      const again = document.getElementById('again');
      again.hidden = false;
      again.classList.toggle('asked', asked);
    },
    withdrawAgain() { document.getElementById('again').hidden = true; },
  };
}
