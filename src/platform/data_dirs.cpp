/*
 * Lists the folders searched for data files: a given folder alone, or else the current one and
 * then the installed one.
 */
#include "platform/data_dirs.hpp"

#include <system_error>

namespace platform {
namespace {

// An executable at /usr/bin/x gives /usr/share/ironpitbrawler; without that folder, or when the
// link cannot be read, the build-time path is used.
std::filesystem::path installed_data_dir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto share = exe.parent_path().parent_path() / "share" / "ironpitbrawler";
    if (std::filesystem::is_directory(share, ec)) return share;
  }
  return IRONPIT_BUILD_DATA_DIR;
}

}  // namespace

std::vector<std::filesystem::path> data_search_dirs(const std::string& data_dir) {
  if (!data_dir.empty()) return {data_dir};
  return {std::filesystem::path("."), installed_data_dir()};
}

std::vector<std::filesystem::path> data_search_dirs(const Machine& m) { return data_search_dirs(m.data_dir); }

}  // namespace platform
