// A recording opened on the page, handed to the page loaded to watch it: kept in the
// browser's IndexedDB under an id the address names (?replay=ID), as large as the
// program reads; where IndexedDB is refused, in the tab's session storage, which holds
// a few megabytes. Only the newest few are kept. Also the page's ways to open one.

const database = 'ironpitbrawler-handoff', store = 'recordings';
const storageKey = 'ironpitbrawler-replay-';
const kept = 3;
const maxSize = 64 * 1024 * 1024;  // the largest recording the program reads

function open() {
  return new Promise((resolve, reject) => {
    let request;
    try {
      request = indexedDB.open(database, 1);
    } catch (e) {
      reject(e);
      return;
    }
    request.onupgradeneeded = () => request.result.createObjectStore(store);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB refused'));
    request.onblocked = () => reject(new Error('IndexedDB is blocked'));
  });
}

// Runs work(objectStore) in one transaction; resolves with the result it sets.
async function transact(mode, work) {
  const db = await open();
  try {
    return await new Promise((resolve, reject) => {
      const t = db.transaction(store, mode);
      let result;
      work(t.objectStore(store), (r) => { result = r; });
      t.oncomplete = () => resolve(result);
      t.onerror = () => reject(t.error);
      t.onabort = () => reject(t.error ?? new Error('the storage refused it'));
    });
  } finally {
    db.close();
  }
}

// Ids sort by time: the oldest go first.
function newId() {
  const random = new Uint32Array(1);
  crypto.getRandomValues(random);
  return Date.now().toString(36).padStart(9, '0') + '-' + random[0].toString(36);
}

// Keeps the text; resolves with its id. Rejects with an Error whose message says why
// it cannot be kept.
export async function put(text) {
  const id = newId();
  try {
    await transact('readwrite', (s) => {
      s.put(text, id);
      const keys = s.getAllKeys();
      keys.onsuccess = () => {
        for (const old of keys.result.sort().slice(0, -kept)) s.delete(old);
      };
    });
    return id;
  } catch (e) {
    console.warn('The recording could not be kept in IndexedDB:', e);
  }
  try {
    for (let i = sessionStorage.length - 1; i >= 0; i--) {
      const key = sessionStorage.key(i);
      if (key?.startsWith(storageKey)) sessionStorage.removeItem(key);
    }
    sessionStorage.setItem(storageKey + id, text);
    return id;
  } catch (e) {
    throw new Error('this browser keeps no storage for the page, and the recording is too large ' +
      'for its session storage');
  }
}

// The text kept under id, or null.
export async function take(id) {
  try {
    const text = await transact('readonly', (s, done) => {
      const r = s.get(id);
      r.onsuccess = () => done(r.result);
    });
    if (typeof text === 'string') return text;
  } catch (e) {
    // refused: it can only be in the session storage
  }
  try {
    return sessionStorage.getItem(storageKey + id);
  } catch (e) {
    return null;
  }
}

// A recording opened or dropped on the page goes to a page loaded to watch it, at
// the address search() gives with ?replay; one larger than the program reads is
// refused here. notice(text) tells what went wrong.
export function watchOpened({ notice, search }) {
  function watch(file) {
    if (file.size > maxSize) {
      notice(`${file.name} is larger than ${maxSize >> 20} MiB, the largest recording the program reads.`);
      return;
    }
    file.text().then(put).then((id) => {
      const next = new URLSearchParams(search());
      next.set('replay', id);
      location.search = next.toString();
    }).catch((e) => notice(`Cannot open ${file.name}: ${e.message}.`));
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
}
