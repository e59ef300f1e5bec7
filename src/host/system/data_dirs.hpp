// Where the title screen's data files are looked for, in order.
#pragma once

#include <string>
#include <vector>

namespace host {

// The --data-dir folder if given; else the current folder, then the folder the
// program was installed with: ../share/ironpitbrawler beside the program's bin/
// folder, or the source tree's data/ for a program run from its build tree.
std::vector<std::string> data_search_dirs(const std::string& data_dir);

}  // namespace host
