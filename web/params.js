// The page's address parameters, checked before anything of them reaches the program:
// each name the page knows has a shape its value must have, and a value of another
// shape is refused with a message that says why. Names the page does not know are
// left alone (they never reach the program).

// The key maps the site holds (data/keymaps/NAME.keymap).
export const keymaps = ['pc', 'laptop', 'positions'];
export const maxKeys = 16384;      // characters of a key script in the address
export const maxCommandLine = 126;  // a DOS command line's length
const comfortNames = 'players-on-top|match-end|any-case|arrows|shop-feedback';

// A short, printable form of a value for a message: control characters as \xNN,
// long values cut.
function shown(value) {
  const cut = value.length > 40 ? value.slice(0, 40) + '…' : value;
  return "'" + cut.replace(/[\u0000-\u001f\u007f-\u009f]/g,
    (c) => '\\x' + c.charCodeAt(0).toString(16).padStart(2, '0')) + "'";
}

const number = (min, max) => (v) =>
  /^\d{1,9}$/.test(v) && Number(v) >= min && Number(v) <= max ? null
    : `a whole number from ${min} to ${max}`;
const oneOf = (...words) => (v) => words.includes(v) ? null
  : words.length === 1 ? `'${words[0]}'` : words.slice(0, -1).join(', ') + ' or ' + words.at(-1);

// name: [check (null when the value is fine, else what it should be), passed to the program]
const table = {
  seed: [number(0, 16777215), true],
  pace: [number(0, 100000), true],
  'key-repeat': [oneOf('pc', 'each', 'host'), true],
  keymap: [oneOf(...keymaps), true],
  keys: [(v) => v.length > maxKeys ? `a key script of at most ${maxKeys} characters`
    : /[\u0000-\u001f\u007f]/.test(v) ? 'a key script without control characters ({enter} for Enter)'
      : null, true],
  // The game reads one word of its command line: letters and blanks only, so that
  // nothing in it is taken for one of the program's options.
  args: [(v) => v.length <= maxCommandLine && /^[A-Za-z ]*$/.test(v) ? null
    : `words of letters (such as zoom), at most ${maxCommandLine} characters`, true],
  continue: [oneOf('0', '1'), true],
  save: [oneOf('0', '1'), true],
  replay: [(v) => /^[0-9a-z-]{1,40}$/.test(v) ? null : 'a recording opened on this page', true],
  // A host's game (join.js): its code in any case, '-' anywhere, as the host shows it.
  code: [(v) => /^[2-9A-HJ-NP-Z]{8,16}$/i.test(v.replaceAll('-', '')) && v.length <= 40 ? null
    : 'a join code such as K7QZ-P3MA (8 to 16 of 2-9 and A-Z without I and O)', true],
  watch: [oneOf('0', '1'), true],
  // A room server's room (room.js): its code as the link gives it, or new to make one.
  room: [(v) => v.toLowerCase() === 'new' || (/^[2-9A-HJ-NP-Z]{8}$/i.test(v.replaceAll('-', '')) && v.length <= 20) ? null
    : "new, or a room's code such as K7QZ-P3MA (8 of 2-9 and A-Z without I and O)", true],
  comforts: [(v) => /^(|on|off)$/.test(v) || new RegExp(`^(${comfortNames})(,(${comfortNames}))*$`).test(v) ? null
    : 'on, off, or comforts by name (players-on-top, match-end, any-case, arrows, shop-feedback)', true],
  computer: [oneOf('1', '2', 'both'), true],
  level: [oneOf('1', '2', '3'), true],
  aspect: [oneOf('', '1'), false],
  scaling: [oneOf('sharp', 'integer'), false],
};

// The parameters of an address's query: { params, problems }, problems being
// [{ name, message }] for each parameter refused.
export function check(search) {
  const params = new URLSearchParams(search);
  const problems = [];
  const seen = new Set();
  for (const [name, value] of params) {
    const entry = Object.hasOwn(table, name) ? table[name] : null;
    if (entry === null) continue;
    if (seen.has(name)) {
      problems.push({ name, message: `The address gives ${name} more than once.` });
      continue;
    }
    seen.add(name);
    const wanted = entry[0](value);
    if (wanted !== null) problems.push({ name, message: `${name} is ${wanted}, not ${shown(value)}.` });
  }
  return { params, problems };
}

// The query without the parameters named (all those that reach the program when
// none is named).
export function without(search, names) {
  const next = new URLSearchParams(search);
  const gone = names.length > 0 ? names : Object.keys(table).filter((n) => table[n][1]);
  for (const name of gone) next.delete(name);
  const text = next.toString();
  return text === '' ? '' : '?' + text;
}

// The parameter a message of the program is about (it names its option), or null.
export function named(message) {
  for (const m of message.matchAll(/--([a-z-]+)/g)) if (Object.hasOwn(table, m[1])) return m[1];
  return null;
}
