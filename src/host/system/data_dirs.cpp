/*
 * Builds the ordered list of folders to search for data files, deriving the installed one from the
 * running executable's own path.
 */
#include "host/system/data_dirs.hpp"

#include <filesystem>
#include <system_error>

namespace host {
namespace {

std::string installed_data_dir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto share = exe.parent_path().parent_path() / "share" / "ironpitbrawler";
    // With an error code passed, a failed check yields false instead of throwing, so control falls
    // through to the build folder.
    if (std::filesystem::is_directory(share, ec)) return share.string();
  }
  return IRONPIT_BUILD_DATA_DIR;
}

}  // namespace

std::vector<std::string> data_search_dirs(const std::string& data_dir) {
  if (!data_dir.empty()) return {data_dir};
  return {".", installed_data_dir()};
}

}  // namespace host
