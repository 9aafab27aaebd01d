// List files and xp files: the list text is read byte for byte or refused as too long, parsing
// never fails on any text, and the xp parser's file list stays within its buffer.

#include <cstdint>
#include <string>

#include "scandata/list_files.h"
#include "scandata/xp_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet();
  fuzz::ClearWorkFolder();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string list = fuzz::WriteInput("list.RA1", data, size);
  const std::size_t limit = 4096;
  std::string text = "untouched";
  const int read = ReadListText(list, limit, text);
  if (size > limit) {
    fuzz::Check(read == 2 && text == "untouched", "a list beyond the limit was taken");
  } else {
    fuzz::Check(read == 0 && text == bytes, "a list was not read byte for byte");
  }
  const ParsedList parsed = ParseListText(bytes);
  fuzz::Check(parsed.everyNth >= 1, "an every-n-th factor below 1");
  const XpFileContents xp = ParseXpFileText(bytes, fuzz::WorkFolder() + "run.xp");
  fuzz::Check(xp.status != XpFileContents::kRead || !xp.selection.empty(),
              "an xp file read without a folder");
  fuzz::Check(xp.settings.size() <= 18, "more settings than lines 4 to 21");
  fuzz::Check(fuzz::Contents(list) == bytes, "the reader changed its input");
  return 0;
}
