// Scan files (and blanks, foreign scans): the reader never changes its input, returns arrays
// only on success, and what it read is written and read back to the same number of points.

#include <cstdint>
#include <cstdio>
#include <string>

#include "numerics/nrutil.h"
#include "scandata/scanfile_format.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Scan {
  ScanHeader header{};
  int count = 0;
  float *radius = nullptr, *signal = nullptr, *third = nullptr;
  ~Scan() {
    if (radius) free_vector(radius, 1, count);
    if (signal) free_vector(signal, 1, count);
    if (third) free_vector(third, 1, count);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet();
  fuzz::ClearWorkFolder();
  const std::string in = fuzz::WriteInput("00001.RA1", data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const bool foreign = size > 0 && (data[0] & 1);
  Scan s;
  std::uint8_t tag = 0;
  const int ok = foreign
                     ? ReadForeignScanFile(in.c_str(), &s.header, &s.count, &s.radius, &s.signal, &s.third)
                     : ReadScanFile(in.c_str(), &s.header, &s.count, &s.radius, &s.signal, &s.third, &tag, 0);
  fuzz::Check(fuzz::Contents(in) == bytes, "the reader changed its input");
  if (!ok) {
    fuzz::Check(!s.radius && !s.signal && !s.third, "arrays returned on failure");
    return 0;
  }
  fuzz::Check(s.count >= 1 && s.radius && s.signal, "a scan read without points");
  const std::string out = fuzz::WorkFolder() + "00002.RA1";
  if (WriteScanFile(out.c_str(), s.count, s.radius, s.signal, s.third, nullptr, 0, &s.header) == 1) {
    fuzz::Check(!fuzz::Exists(out), "a failed write left a file");
    return 0;
  }
  // A data line that begins with the digit 0 ends the data (the instrument's end marker), so a
  // radius written as "0.xxxx" ends the scan there; any other scan reads back whole.
  bool endMarker = false;
  for (int i = 1; i <= s.count; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%1.4f", static_cast<double>(s.radius[i]));
    endMarker = endMarker || text[0] == '0';
  }
  if (endMarker) return 0;
  Scan back;
  fuzz::Check(ReadForeignScanFile(out.c_str(), &back.header, &back.count, &back.radius, &back.signal,
                                  &back.third) == 1,
              "a written scan does not read back");
  fuzz::Check(back.count == s.count, "a written scan reads back with another number of points");
  return 0;
}
