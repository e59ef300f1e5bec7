// The beep: a square wave, as the PC speaker gives, queued on an SDL audio device.
#include "frontends/window/beeper.hpp"

namespace host::frontends::window {
namespace {

constexpr int sample_rate = 44100;
constexpr int tone_hz = 800;
constexpr int tone_samples = sample_rate / 4;
constexpr std::int16_t amplitude = 6000;
constexpr Uint32 tone_bytes = tone_samples * sizeof(std::int16_t);
// A tone is 44100 / 4 = 11025 samples, or 22050 bytes, so the limit comes to 441000 bytes.
constexpr Uint32 max_queued_bytes = Beeper::max_queued_beeps * tone_bytes;

}  // namespace

Beeper::~Beeper() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Beeper::beep() {
  // Set before the attempt, so a failed start is not retried on later beeps.
  if (!tried_) {
    tried_ = true;
    audio_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!audio_) return;
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    // With no callback the device plays what is queued; with no allowed changes SDL converts, so
    // the tone's format holds.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) return;
    tone_.resize(tone_samples);
    // The integer division counts half periods: samples 0-27 give 0 (high), 28 gives 44800 / 44100
    // = 1 (low).
    for (int i = 0; i < tone_samples; ++i)
      tone_[i] = (2 * i * tone_hz / sample_rate) % 2 == 0 ? amplitude
                                                          : static_cast<std::int16_t>(-amplitude);
    // SDL opens devices paused.
    SDL_PauseAudioDevice(device_, 0);
  }
  if (device_ == 0 || SDL_GetQueuedAudioSize(device_) > max_queued_bytes) return;
  SDL_QueueAudio(device_, tone_.data(), static_cast<Uint32>(tone_.size() * sizeof(std::int16_t)));
}

double Beeper::queued_beeps() const {
  // 33075 bytes still queued read as 1.5.
  return device_ == 0 ? 0.0 : static_cast<double>(SDL_GetQueuedAudioSize(device_)) / tone_bytes;
}

void Beeper::drain(std::uint32_t max_ms) {
  if (device_ == 0) return;
  // The deadline ends the loop even if the device stops consuming its queue.
  const Uint64 until = SDL_GetTicks64() + max_ms;
  while (SDL_GetQueuedAudioSize(device_) > 0 && SDL_GetTicks64() < until) SDL_Delay(10);
  if (SDL_GetTicks64() < until) SDL_Delay(50);  // the device's own buffer still plays
}

}  // namespace host::frontends::window
