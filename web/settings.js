// The page's settings, kept in the browser's storage as the settings file is natively,
// and their panel: the comforts, each with a line on what it mends, the other settings,
// and a button that starts a new game with them (bar.js's, as Play again). The
// address's parameters win over them.

const storageKey = 'ironpitbrawler-settings';
// The settings the page passes on, with the choices its panel offers ('' is the
// program's own default); the flags are on or absent.
const choices = {
  comforts: null,  // 'on' (all of them) or some by name: the checkboxes
  keymap: ['', 'pc', 'laptop'],
  'key-repeat': ['', 'pc', 'each', 'host'],
  computer: ['', '1', '2', 'both'],
  level: ['', '1', '2', '3'],
  pace: ['', '10', '20', '30', '40'],
  aspect: null,
};
const flags = ['comforts', 'aspect'];

// The comforts in the program's order, and what each mends, in a player's words.
const comforts = [
  ['players-on-top', 'Players on top',
    'a player standing on a snare, a warp or a sprung trap is drawn over it (the old game hides the player under it, even at the start of a match).'],
  ['match-end', 'A clear match end',
    "keys still typed when a match ends are dropped and the winner's name shows for a moment (in the old game the killing blow's key lands in the stat question: \"Redo from start\")."],
  ['any-case', 'Any case',
    'the menus, the colour chooser and the pages take lower-case letters too (the old game takes capitals only).'],
  ['arrows', 'Arrow keys',
    "the cursor keys work as the keypad's 8 2 4 6 everywhere, in a match too."],
  ['shop-feedback', 'Shop feedback',
    'a beep for an item you cannot afford, and no potion used up at full hit points.'],
];
const comfortNames = comforts.map(([name]) => name);

// A stored comforts value: 'on', or names of comforts, each once.
function comfortsValue(value) {
  if (value === 'on') return true;
  const names = value.split(',');
  return names.every((n) => comfortNames.includes(n)) && new Set(names).size === names.length;
}

export function stored() {
  try {
    const saved = JSON.parse(localStorage.getItem(storageKey) ?? '{}');
    const kept = {};
    for (const name of Object.keys(choices)) {
      const value = saved?.[name];
      if (typeof value !== 'string') continue;
      const fine = name === 'comforts' ? comfortsValue(value)
        : flags.includes(name) ? value === 'on' : choices[name].includes(value);
      if (fine) kept[name] = value;
    }
    return kept;
  } catch (e) {
    return {};
  }
}

function store(settings) {
  try { localStorage.setItem(storageKey, JSON.stringify(settings)); } catch (e) { /* private mode */ }
}

// The address's parameters with the stored settings added where it gives none; a
// stored flag is a parameter of its own (?aspect, ?comforts=on).
export function merged(params) {
  const out = new URLSearchParams(params);
  for (const [name, value] of Object.entries(stored())) {
    if (out.has(name) || value === '') continue;
    out.set(name, name === 'aspect' ? '' : value);
  }
  return out;
}

// The panel: a line on the game, the comforts (all, or each with what it mends), a row
// of the other settings, all saved as they change, and the button for a new game.
export function panel() {
  const box = document.getElementById('settings');
  const toggle = document.getElementById('settings-button');
  if (!box || !toggle) return;
  const settings = stored();
  const element = (tag, props = {}, ...children) => {
    const e = Object.assign(document.createElement(tag), props);
    e.append(...children);
    return e;
  };

  box.append(element('p', { className: 'lead' },
    'This is the old game exactly as it was, rough edges included. ' +
    'Comforts mend those edges; none is on unless you tick it.'));

  // The comforts: "all of them" and one checkbox each; stored as 'on' when all are
  // ticked, else by name.
  const group = element('fieldset', { className: 'comforts' }, element('legend', {}, 'Comforts'));
  const all = element('input', { type: 'checkbox', name: 'comforts' });
  group.append(element('label', { className: 'all' }, all, ' All of them'));
  const each = comforts.map(([name, title, mends]) => {
    const input = element('input', { type: 'checkbox', name: 'comfort', value: name });
    group.append(element('label', {}, input, ' ', element('span', {}, element('b', {}, title), ': ' + mends)));
    return input;
  });
  const given = settings.comforts ?? '';
  for (const input of each) input.checked = given === 'on' || given.split(',').includes(input.value);
  const shown = () => {
    const on = each.filter((c) => c.checked).length;
    all.checked = on === each.length;
    all.indeterminate = on > 0 && on < each.length;
  };
  shown();
  all.addEventListener('change', () => {
    for (const input of each) input.checked = all.checked;
    shown();
    save('comforts', all.checked ? 'on' : '');
  });
  for (const input of each) {
    input.addEventListener('change', () => {
      shown();
      const on = each.filter((c) => c.checked).map((c) => c.value);
      save('comforts', on.length === each.length ? 'on' : on.join(','));
    });
  }
  box.append(group);

  const row = element('div', { className: 'others' });
  for (const [name, values] of Object.entries(choices)) {
    if (name === 'comforts') continue;
    let input;
    if (values === null) {
      input = element('input', { type: 'checkbox', checked: settings[name] === 'on' });
      input.addEventListener('change', () => save(name, input.checked ? 'on' : ''));
    } else {
      input = element('select');
      for (const v of values) input.add(new Option(v === '' ? 'default' : v, v));
      input.value = settings[name] ?? '';
      input.addEventListener('change', () => save(name, input.value));
    }
    input.name = name;
    row.append(element('label', {}, name + ' ', input));
  }
  box.append(row);

  // A new game takes them: this button (bar.js starts it, as Play again does).
  const start = element('button', { type: 'button', id: 'settings-again' }, 'Start a new game with these settings');
  const note = element('span', { id: 'settings-note' }, 'They take effect in a new game.');
  // What the address gives wins over the panel, in the new game too.
  const fromAddress = Object.keys(choices).filter((name) => new URLSearchParams(location.search).has(name));
  if (fromAddress.length > 0) {
    note.textContent += ` The address sets ${fromAddress.join(', ')}: it wins over the panel.`;
  }
  box.append(element('div', { className: 'start' }, start, ' ', note));
  toggle.setAttribute('aria-expanded', 'false');
  toggle.setAttribute('aria-controls', 'settings');
  toggle.addEventListener('click', () => {
    box.hidden = !box.hidden;
    toggle.setAttribute('aria-expanded', String(!box.hidden));
  });
}
function save(name, value) {
  const settings = stored();
  if (value === '') delete settings[name];
  else settings[name] = value;
  store(settings);
}
