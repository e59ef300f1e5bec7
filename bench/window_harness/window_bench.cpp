// Measures a front end inside the real program: start to the first frame of the main
// menu, CPU of an idle match, and the time to show a screen that changed everywhere.
// Built and run by bench/window_bench.sh (kept out of the Google Benchmark program: it
// has its own main and needs the front ends); writes "name value unit" lines.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "host/command_line/command_line.hpp"
#include "host/pictures/picture.hpp"
#include "host/pictures/screen_dump.hpp"
#include "host/registry/frontend_registry.hpp"
#include "host/system/data_dirs.hpp"
#include "platform/errors.hpp"
#include "platform/frontend.hpp"
#include "platform/key_script.hpp"
#include "shell/game_flow.hpp"

namespace {

using namespace platform;
using namespace host;
using host::picture::Picture;

// Results go to BENCH_OUT (the front ends own standard output), else standard error.
std::FILE* out() {
  static std::FILE* f =
      std::getenv("BENCH_OUT") ? std::fopen(std::getenv("BENCH_OUT"), "a") : stderr;
  return f != nullptr ? f : stderr;
}

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Wraps the real front end: watches the frames and the polls after the key script
// (the machine plays it), and leaves like a user when the measurement is done.
class Watch : public Frontend {
 public:
  Watch(Frontend& inner, double idle_ms) : inner_(inner), idle_ms_(idle_ms) {}
  void present(const Screen& m) override {
    inner_.present(m);
    const double t = now_ms();
    if (first_frame_ms < 0) first_frame_ms = t;
    if (menu_ms < 0 && text_row(m, 1).find("Main Menu") != std::string::npos) menu_ms = t;
  }
  void wait_for_input(Clock::time_point deadline) override {
    if (!done_) inner_.wait_for_input(deadline);
  }
  // Called only once the script is used up; a match pass polls once.
  void take_keys(Keyboard& kb) override {
    if (done_) return;
    if (!script_done_) {
      script_done_ = true;
      idle_start_ms = now_ms();
      idle_start_cpu = cpu_ms();
    }
    ++idle_polls;
    const double t = now_ms();
    if (idle_ms_ <= 0 ? (menu_ms >= 0 || t - start_ms > 5000) : t - idle_start_ms >= idle_ms_) {
      idle_end_ms = t;
      idle_end_cpu = cpu_ms();
      done_ = true;
      return;
    }
    inner_.take_keys(kb);
  }
  bool closed() const override { return done_ || inner_.closed(); }
  bool takes_user_keys() const override { return inner_.takes_user_keys(); }
  void beep() override { inner_.beep(); }
  void finish(const Screen& m, int code) override { inner_.finish(m, code); }

  double start_ms = now_ms();
  double first_frame_ms = -1, menu_ms = -1;
  double idle_start_ms = 0, idle_start_cpu = 0, idle_end_ms = 0, idle_end_cpu = 0;
  long idle_polls = 0;  // takings of keys after the script: in a match, one per pass

 private:
  Frontend& inner_;
  bool script_done_ = false;
  bool done_ = false;
  double idle_ms_;
};

std::unique_ptr<Frontend> make(const std::string& kind, Options o) {
  o.frontend = kind;
  try {
    return make_frontend(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kind.c_str(), e.what());
    std::exit(2);
  }
}

// Two text screens that differ in every cell, shown one after the other.
void redraw(Frontend& f, int frames, const char* kind) {
  auto a = std::make_unique<Machine>(), b = std::make_unique<Machine>();
  for (int i = 0; i < TextScreen::rows * TextScreen::cols; ++i) {
    a->text.cells[i] = {static_cast<std::uint8_t>(33 + i % 90),
                        static_cast<std::uint8_t>(0x01 + i % 7)};
    b->text.cells[i] = {static_cast<std::uint8_t>(34 + i % 90),
                        static_cast<std::uint8_t>(0x1E - i % 7)};
  }
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    const double t = now_ms();
    f.present(i % 2 ? *b : *a);
    times.push_back(now_ms() - t);
  }
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  if (std::string(kind) == "window") {  // the part before SDL: drawing the 640x400 picture
    Picture picture;
    const double t = now_ms();
    for (int i = 0; i < frames; ++i) {
      const Machine& m = i % 2 ? *b : *a;
      picture.update(m.mode, m.text, m.graphics, {});
    }
    std::fprintf(out(), "%s redraw_picture_only %.3f ms\n", kind, (now_ms() - t) / frames);
  }
  std::fprintf(out(), "%s redraw_mean %.3f ms\n%s redraw_median %.3f ms\n%s redraw_p99 %.3f ms\n",
               kind, sum / frames, kind, times[frames / 2], kind, times[frames * 99 / 100]);
}

}  // namespace

// window_bench KIND startup|idle_match SECONDS|idle_menu SECONDS|redraw FRAMES [options...]
// The idle runs start measuring when the key script (--keys) is used up.
int main(int argc, char** argv) {
  const double t0 = std::getenv("BENCH_T0_MS") ? std::atof(std::getenv("BENCH_T0_MS")) : now_ms();
  if (argc < 3) return 2;
  const std::string kind = argv[1], what = argv[2];
  int arg = 3;
  const double amount = what == "startup" ? 0 : std::atof(argv[arg++]);
  Options o = parse_options(std::vector<std::string>(argv + arg, argv + argc));
  auto inner = make(kind, o);
  if (what == "redraw") {
    redraw(*inner, static_cast<int>(amount), kind.c_str());
    std::fflush(out());
    inner->finish(*std::make_unique<Machine>(), 0);
    return 0;
  }
  const bool idle = what.rfind("idle", 0) == 0;
  Watch watch(*inner, idle ? amount * 1000 : 0);
  auto m = std::make_unique<Machine>();
  m->command_line = o.command_line;
  m->data_dirs = data_search_dirs(o.data_dir);
  m->frontend = &watch;
  m->script = ScriptPlayer(std::move(o.keys));
  m->pacer = Pacer(o.pace);
  shell::run_program(*m, o.seed);
  watch.finish(*m, 0);
  if (what == "startup") {
    if (watch.menu_ms >= 0)
      std::fprintf(out(), "%s start_to_menu %.1f ms\n", kind.c_str(), watch.menu_ms - t0);
    else
      std::fprintf(out(), "%s start_to_menu n/a (no main menu shown)\n", kind.c_str());
    std::fprintf(out(), "%s start_to_first_frame %.1f ms\n", kind.c_str(),
                 watch.first_frame_ms - t0);
  } else {
    const double wall = watch.idle_end_ms - watch.idle_start_ms;
    const double cpu = watch.idle_end_cpu - watch.idle_start_cpu;
    std::fprintf(out(), "%s %s_cpu %.1f ms over %.1f s (%.2f %% of one core)\n", kind.c_str(),
                 what.c_str(), cpu, wall / 1000, 100 * cpu / wall);
    if (what == "idle_match")
      std::fprintf(out(), "%s %s_passes %.1f per second (--pace=%d)\n", kind.c_str(), what.c_str(),
                   watch.idle_polls * 1000.0 / wall, o.pace);
  }
  std::fflush(out());
  return 0;
}
