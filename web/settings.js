// The page's settings, kept in the browser's storage as the settings file is natively,
// and their small panel. The address's parameters win over them.

const storageKey = 'ironpitbrawler-settings';
// The settings the page passes on, with the choices its panel offers ('' is the
// program's own default); the flags are on or absent.
const choices = {
  comforts: null,  // a flag: the checkbox
  keymap: ['', 'pc', 'laptop'],
  'key-repeat': ['', 'pc', 'each', 'host'],
  computer: ['', '1', '2', 'both'],
  level: ['', '1', '2', '3'],
  pace: ['', '10', '20', '30', '40'],
  aspect: null,
};
const flags = ['comforts', 'aspect'];

export function stored() {
  try {
    const saved = JSON.parse(localStorage.getItem(storageKey) ?? '{}');
    const kept = {};
    for (const name of Object.keys(choices)) {
      const value = saved?.[name];
      if (typeof value !== 'string') continue;
      if (flags.includes(name) ? value === 'on' : choices[name].includes(value)) kept[name] = value;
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

// The panel: a row of selects and checkboxes, saved as they change; a new game takes them.
export function panel() {
  const box = document.getElementById('settings');
  const toggle = document.getElementById('settings-button');
  if (!box || !toggle) return;
  const settings = stored();
  for (const [name, values] of Object.entries(choices)) {
    const label = document.createElement('label');
    label.textContent = name + ' ';
    let input;
    if (values === null) {
      input = document.createElement('input');
      input.type = 'checkbox';
      input.checked = settings[name] === 'on';
      input.addEventListener('change', () => save(name, input.checked ? 'on' : ''));
    } else {
      input = document.createElement('select');
      for (const v of values) input.add(new Option(v === '' ? 'default' : v, v));
      input.value = settings[name] ?? '';
      input.addEventListener('change', () => save(name, input.value));
    }
    input.name = name;
    label.append(input);
    box.append(label);
  }
  const note = document.createElement('span');
  note.textContent = 'A new game (Play again, or the page loaded anew) takes them.';
  box.append(note);
  toggle.addEventListener('click', () => { box.hidden = !box.hidden; });
}

function save(name, value) {
  const settings = stored();
  if (value === '') delete settings[name];
  else settings[name] = value;
  store(settings);
}
