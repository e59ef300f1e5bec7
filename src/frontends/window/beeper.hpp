// The speaker's beep through SDL audio: 800 Hz for a quarter second, beeps queued one
// after another; silent where there is no audio device.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace host::frontends::window {

class Beeper {
 public:
  Beeper() = default;
  Beeper(const Beeper&) = delete;
  Beeper& operator=(const Beeper&) = delete;
  ~Beeper();

  // Queues one beep after those still sounding. Opens the audio device on first use.
  void beep();
  // Waits until the queued beeps have sounded, at most max_ms.
  void drain(std::uint32_t max_ms);

  // For tests: whether an audio device was opened, and how many beeps' worth of tone
  // wait on it (a fraction while one is sounding).
  bool has_device() const { return device_ != 0; }
  double queued_beeps() const;
  // Beeps queued beyond this many still sounding are dropped, so a beeping loop cannot
  // pile up minutes of tone.
  static constexpr int max_queued_beeps = 20;

 private:
  bool tried_ = false;  // the device has been looked for
  bool audio_ = false;  // SDL's audio is up
  SDL_AudioDeviceID device_ = 0;
  std::vector<std::int16_t> tone_;
};

}  // namespace host::frontends::window
