// The beep: a square wave, as the PC speaker gives, queued on an SDL audio device.
#include "host/frontends/window/beeper.hpp"

namespace host::frontends::window {
namespace {

constexpr int sample_rate = 44100;
constexpr int tone_hz = 800;
constexpr int tone_samples = sample_rate / 4;
constexpr std::int16_t amplitude = 6000;
// More than this much queued sound and further beeps are dropped, so a beeping loop
// cannot pile up minutes of tone.
constexpr Uint32 max_queued_bytes = 20 * tone_samples * sizeof(std::int16_t);

}  // namespace

Beeper::~Beeper() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Beeper::beep() {
  if (!tried_) {
    tried_ = true;
    audio_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!audio_) return;
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) return;
    tone_.resize(tone_samples);
    for (int i = 0; i < tone_samples; ++i)
      tone_[i] = (2 * i * tone_hz / sample_rate) % 2 == 0 ? amplitude
                                                          : static_cast<std::int16_t>(-amplitude);
    SDL_PauseAudioDevice(device_, 0);
  }
  if (device_ == 0 || SDL_GetQueuedAudioSize(device_) > max_queued_bytes) return;
  SDL_QueueAudio(device_, tone_.data(), static_cast<Uint32>(tone_.size() * sizeof(std::int16_t)));
}

void Beeper::drain(std::uint32_t max_ms) {
  if (device_ == 0) return;
  const Uint64 until = SDL_GetTicks64() + max_ms;
  while (SDL_GetQueuedAudioSize(device_) > 0 && SDL_GetTicks64() < until) SDL_Delay(10);
  if (SDL_GetTicks64() < until) SDL_Delay(50);  // the device's own buffer still plays
}

}  // namespace host::frontends::window
