// Light-scattering files: .dlsdat and every converter of instrument exports.  The first byte
// picks the reader; a converter that reports no file wrote none, and every file it wrote reads
// back through the .dlsdat reader.  An ALV export whose text ends inside its correlation block
// (no empty line or quoted title after it, fewer than 1000 lines) was cut: it writes nothing.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "distrib/dls_converters.h"
#include "numerics/nrutil.h"
#include "scandata/dlsdat_format.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

// Whether the first data line (the third line) of a .dlsdat text begins with a positive lag.
bool FirstLagPositive(const std::string& text) {
  std::size_t at = 0;
  for (int line = 0; line < 2 && at != std::string::npos; ++line) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return false;
  const double lag = std::strtod(text.c_str() + at, nullptr);
  return lag > 0 && std::isfinite(lag);
}

// The .dlsdat files of a folder, each read back; their number.
int ReadBackFolder(const std::string& folder) {
  int files = 0;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    ++files;
    DlsHeader h{};
    int n = 0;
    float *x = nullptr, *y = nullptr;
    if (ReadDlsdatFile(e.path().string().c_str(), &h, &n, &x, &y, 1) != 1) {
      // The reader's data end at the first line without a positive lag: an export whose
      // first lag is 0 or negative converts to a file without points for it.
      fuzz::Check(!FirstLagPositive(fuzz::Contents(e.path().string())),
                  "a converted file does not read back");
      continue;
    }
    fuzz::Check(n >= 1 && x && y, "a converted file reads back without points");
    free_vector(x, 1, n);
    free_vector(y, 1, n);
  }
  return files;
}

// Whether an ALV export's text ends inside its correlation block: after the line holding the
// block's title ("Lag [ms]", else "Correlation"), every line up to the end of the text holds
// something other than blanks and does not begin with a double quote, and there are fewer than
// 1000 of them.  Line ends are LF, CR LF or a lone CR.
bool AlvBlockRunsToTheEnd(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
    text.erase(at, 1);
  for (char& c : text)
    if (c == '\r') c = '\n';
  std::size_t title = text.find("Lag [ms]");
  if (title == std::string::npos) title = text.find("Correlation");
  if (title == std::string::npos) return false;
  std::size_t line = text.find('\n', title);
  int lines = 0;
  while (line != std::string::npos && line + 1 < text.size()) {
    ++line;
    const std::size_t end = std::min(text.find('\n', line), text.size());
    const std::size_t first = text.find_first_not_of(" \t", line);
    if (first == std::string::npos || first >= end || text[first] == '"') return false;
    if (++lines >= 1000) return false;
    line = end == text.size() ? std::string::npos : end;
  }
  return true;
}

int Convert(int which, const char* in, const char* out) {
  switch (which) {
    case 0:
      return ConvertDlsDynamics7(in, out, 1.33f, 0.01f, 633e-9f, 90, 20);
    case 1:
      return ConvertDlsPSDynamics6(in, out, 1.33f, 0.01f, 633e-9f, 90, 20);
    case 2:
      return ConvertDlsPhotoCor(in, out);
    case 3:
      return ConvertDlsALV(in, out);
    case 4:
      return ConvertDlsTwoColumnG2(in, out, 1e-6f, 1, 20, 0, 1, 1.33f, 0.01f, 90, 633e-9f);
    case 5:
      return ConvertDlsTwoColumnG2m1(in, out, 20, 0, 1, 1.33f, 0.01f, 90, 633e-9f);
    case 6:
      return ConvertDlsBIC(in, out);
    case 7:
      return ConvertDlsOldDosBIC(in, out);
    case 8:
      return ConvertDlsPSv4(in, out, 1.33f, 0.01f, 633e-9f, 90, 20, 8);
    case 9:
      return ConvertDlsPS99v520(in, out, 1.33f, 0.01f, 8, 90, 633e-9f);
    default:
      return ConvertDlsPS99v526(in, out, 1.33f, 0.01f, 8, (which & 1) != 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet();
  fuzz::ClearWorkFolder();
  if (size == 0) return 0;
  const int which = data[0] % 13;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string in = fuzz::WriteInput("export.txt", data + 1, size - 1);
  if (which == 12) {
    DlsHeader h{};
    int n = -1;
    float *x = nullptr, *y = nullptr;
    const int ok = ReadDlsdatFile(in.c_str(), &h, &n, &x, &y, data[0] & 16);
    if (ok) {
      fuzz::Check(n >= 1 && x && y, "a .dlsdat read without points");
      free_vector(x, 1, n);
      free_vector(y, 1, n);
    } else {
      fuzz::Check(n == 0 && !x && !y, "a failed .dlsdat read returned points");
    }
  } else {
    const std::string folder = fuzz::WorkFolder() + "out/";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const int written = Convert(which, in.c_str(), (folder + "00001.dlsdat").c_str());
    fuzz::Check(written >= 0, "a negative count of files");
    fuzz::Check(ReadBackFolder(folder) == written, "the files written are not the files reported");
    if (which == 3 && AlvBlockRunsToTheEnd(bytes))
      fuzz::Check(written == 0, "an ALV export cut inside its correlation block was converted");
  }
  fuzz::Check(fuzz::Contents(in) == bytes, "a reader changed its input");
  return 0;
}
