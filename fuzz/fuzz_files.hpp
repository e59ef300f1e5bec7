// Fuzz support: a private data folder where each input is written as a data file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine.hpp"

struct FuzzDataDir {
  FuzzDataDir()
      : dir(std::filesystem::temp_directory_path() /
            ("ironpit-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
    machine.data_dirs = {dir.string()};
  }
  void write(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::filesystem::path dir;
  platform::Machine machine;
};
