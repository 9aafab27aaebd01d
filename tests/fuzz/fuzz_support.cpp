/*
 * Gives the fuzz targets a scratch folder per process, file helpers and a check that aborts. The
 * folder is made when WorkFolder is first called, and the writing, clearing and listing helpers go
 * through that call. Contents and Exists take full paths, such as the one WriteInput returns.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/core/error_box.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

struct Folder {
  std::string path;
  Folder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    // The process id keeps targets that run side by side out of each other's folders.
    path = (base / ("ravlen-fuzz-" + std::to_string(::getpid()))).string();
    fs::create_directories(path, ec);
    path += "/";
  }
  // Runs at a normal exit only: std::abort in Check skips it, so a broken invariant leaves the
  // folder behind.
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

const std::string& WorkFolder() {
  static Folder folder;
  return folder.path;
}

std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = WorkFolder() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr, "the input file cannot be made");
  // An empty input skips the write, as data may be null then, but still leaves an empty file.
  if (size) Check(std::fwrite(data, 1, size, f) == size, "the input file cannot be written");
  std::fclose(f);
  return path;
}

void ClearWorkFolder() {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(WorkFolder(), ec)) fs::remove_all(e.path(), ec);
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file and an empty one both give an empty string; Exists tells them apart.
  if (!in) return {};
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string ListWorkFolder() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(WorkFolder(), ec))
    names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order.
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& n : names) all += n + "\n";
  return all;
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

void Quiet() {
  static const bool installed = [] {
    platform::SetErrorBoxHandler([](const std::string&, bool) {});
    return true;
  }();
  (void)installed;
}

}  // namespace fuzz
