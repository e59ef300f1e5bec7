// The program's command line from the page's address, whose parameters mirror the
// program's options (checked by params.js first), and the address that plays again.

// Where the page has the program record a session it does not keep.
export const recordingPath = '/session.rec';

// params: the address's; asked: those with the stored settings where it gives none;
// problems: the parameters refused.
export function commandLine({ params, asked, problems }) {
  // A recording opened on the page, handed over under the id ?replay names (handoff.js).
  const watching = params.has('replay');
  const noSave = params.get('save') === '0';
  return {
    watching,
    noSave,
    // A saved session may be offered only where the address asks for nothing else.
    offered: !params.has('keys') && !params.has('args') && !watching && !noSave,
    continued: params.get('continue') === '1',
    // The arguments, and whether the program keeps the session (where the players' keys
    // are all it gets; else the page records one for its "Save recording", and a
    // resumed one goes on in its file). A session resumed or a recording watched
    // brings its own seed and DOS command line.
    args(resume) {
      const args = [];
      const saving = !noSave && (resume || (!watching && !params.has('keys')));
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
      return { args, saving };
    },
    // A joiner's own keyboard settings, after the joiner's arguments.
    keyboardArgs: () => ['keymap', 'key-repeat'].filter((name) => params.has(name))
      .map((name) => '--' + name + '=' + params.get(name)),
    // Playing again starts afresh: no script, no replay, no session continued unasked.
    againSearch() {
      const next = new URLSearchParams(params);
      for (const p of problems) next.delete(p.name);
      next.delete('keys');
      next.delete('replay');
      next.delete('continue');
      return next.toString();
    },
  };
}
