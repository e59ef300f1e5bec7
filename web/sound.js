// The PC speaker's beep on the page: 800 Hz for a quarter second, through WebAudio.
// The audio context runs only while a beep sounds: a running one costs CPU all along.

let audio = null;
let soundFree = 0;  // when the last queued beep ends
let beeping = 0;    // beeps queued and not yet ended

// Browsers allow no sound before a key or a click: each of them calls this.
export function startSound() {
  if (audio !== null || !window.AudioContext) return;
  audio = new AudioContext();
  audio.suspend();
}

export function beep() {
  if (audio === null) return;
  if (beeping++ === 0) audio.resume();
  const start = Math.max(audio.currentTime, soundFree);
  const tone = audio.createOscillator();
  const level = audio.createGain();
  tone.type = 'square';
  tone.frequency.value = 800;
  level.gain.value = 0.1;
  tone.connect(level).connect(audio.destination);
  tone.onended = () => { if (--beeping === 0) audio.suspend(); };
  tone.start(start);
  tone.stop(start + 0.25);
  soundFree = start + 0.25;
}
