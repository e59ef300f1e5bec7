// The bar's line of the players' keys, read from the key map the page loaded: which
// keys of this keyboard give each player's moves (8 4 6 2, W A S D) and attack.

// The PC keys of each player, up left right down attack, and the keys that give them
// when no map says otherwise (by place, and by character).
const players = [
  { name: 'player one', keys: ['w', 'a', 's', 'd', 'z'] },
  { name: 'player two', keys: ['8', '4', '6', '2', '1'] },
];
const natural = (pc) => (/[a-z]/.test(pc) ? ['Key' + pc.toUpperCase(), pc] : ['Numpad' + pc]);
const arrows = { ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→' };
const sides = { Left: 'left', Right: 'right' };
const modifiers = { Shift: 'Shift', Control: 'Ctrl', Alt: 'Alt', Meta: 'Meta' };

// A host key as the map writes it, as its keycap shows it.
function keyName(host) {
  let m;
  if ((m = /^Key([A-Z])$/.exec(host)) || (m = /^Digit(\d)$/.exec(host))) return m[1];
  if ((m = /^Numpad(\d)$/.exec(host))) return 'keypad ' + m[1];
  if (arrows[host]) return arrows[host];
  if ((m = /^(Shift|Control|Alt|Meta)(Left|Right)$/.exec(host))) return `${sides[m[2]]} ${modifiers[m[1]]}`;
  if ((m = /^\{code:(\d+)\}$/.exec(host))) return String.fromCharCode(Number(m[1]));
  return host.length === 1 ? host.toUpperCase() : host;
}

// The map's lines as [host key, PC key]; a host key typed by its character is kept in
// lower case, as the map's own matching of letters does.
function entries(text) {
  const out = [];
  for (const line of text.split('\n')) {
    const fields = line.replace(/#.*/, '').trim().split(/\s+/);
    if (fields.length >= 2) out.push([fields[0].length === 1 ? fields[0].toLowerCase() : fields[0], fields[1]]);
  }
  return out;
}

// The names of the keys that give the PC key pc: the map's own first, then the usual
// key unless the map gave that one another meaning.
function keysFor(map, pc) {
  const mapped = map.filter(([, to]) => to === pc).map(([host]) => host);
  const usual = natural(pc).filter((host) => !map.some(([from]) => from === host));
  const hosts = mapped.length > 0 ? mapped : usual.slice(0, 1);
  return [...new Set(hosts.map(keyName))];
}

// "player one W A S D Z, player two keypad 8 4 6 2 1" for the PC's own keys.
export function legend(keymapText = '') {
  const map = entries(keymapText);
  const parts = players.map((p) => [p.name, keysOf(map, p)]).filter(([, keys]) => keys !== null);
  return 'Ironpitbrawler: ' + parts.map(([name, keys]) => `${name} ${keys}`).join(', ');
}

// "player two (keypad 8 4 6 2 1)": one player (0: player one) and its keys, or its name
// alone where the map took one of them away.
export function playerKeys(keymapText, index) {
  const { name } = players[index];
  const keys = keysOf(entries(keymapText), players[index]);
  return keys === null ? name : `${name} (${keys})`;
}

// "keypad 8 4 6 2 1", or null for a key the map took away.
function keysOf(map, { keys }) {
  const found = keys.map((pc) => keysFor(map, pc));
  if (found.some((names) => names.length === 0)) return null;
  const first = found.map((names) => names[0]);
  let text = first.every((n) => n.startsWith('keypad '))
    ? 'keypad ' + first.map((n) => n.slice(7)).join(' ') : first.join(' ');
  const others = found.flatMap((names) => names.slice(1));
  if (others.length > 0) text += ` (or ${others.join(' ')})`;
  return text;
}
