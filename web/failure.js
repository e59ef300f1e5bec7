// What the page shows when the game cannot start or the program ends with an error: the
// message (as text, whatever it quotes) in the bar and over the stage, and a link back
// to the page without the parameters at fault.

import * as params from './params.js';

export function failure({ game, status }) {
  const without = (names) => params.without(location.search, names);
  const playWithout = (names) => names.length > 0 ? `Play without ${names.join(', ')}` : 'Play with the usual settings';

  function show(message, search, label) {
    game.error = message;
    status.textContent = message;
    document.getElementById('failure-text').textContent = message;
    const back = document.getElementById('way-back');
    back.href = location.pathname + search;
    back.textContent = label;
    document.getElementById('failure').hidden = false;
    back.focus();
  }
  function failed(message, search, label) {
    game.state = 'failed';
    show(message, search, label);
  }

  return {
    // Parameters the page refused (or one whose recording is gone): the program
    // does not start.
    refused(message, names) { failed(message, without(names), playWithout(names)); },
    // A file of the game's that did not come: the same page may do better later.
    cannotLoad(message) { failed(message, location.search, 'Try again'); },
    // The program ended with an error, `message` its last line on standard error. Over
    // the stage too when it ended before it showed anything (a command line it
    // refused), the way back leaving out the parameter its message names (or all
    // that reach the program).
    programFailed(message, drawn) {
      if (drawn) {
        game.error = message;
        status.textContent = message;
        return;
      }
      const name = params.named(message);
      const names = name !== null ? [name] : [];
      show(message, without(names), playWithout(names));
    },
  };
}
