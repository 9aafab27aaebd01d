#include "scandata/work_folder.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "platform/core/dialog_host.h"
#include "platform/core/program_paths.h"

namespace {

FolderWriteProbe gProbe;
// Folders already reported as refusing writes, so that reloads and Runs do not repeat the notice.
std::set<std::string> gReported;

bool ProbeFolder(const std::string& folder) {
  std::error_code ec;
  const std::filesystem::path dir =
      folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
  if (!std::filesystem::is_directory(dir, ec)) return false;
  for (int k = 0; k < 100; ++k) {
    const std::filesystem::path probe = dir / (".ravlen-write-probe-" + std::to_string(k));
    // "x": never opens (and so never removes) a file that is already there.
    std::FILE* f = std::fopen(probe.string().c_str(), "wx");
    if (!f) {
      if (std::filesystem::exists(probe, ec)) continue;
      return false;
    }
    std::fclose(f);
    std::filesystem::remove(probe, ec);
    return true;
  }
  return false;
}

}  // namespace

bool FolderAcceptsFiles(const std::string& folder) { return gProbe ? gProbe(folder) : ProbeFolder(folder); }

FolderWriteProbe SetFolderWriteProbe(FolderWriteProbe probe) {
  FolderWriteProbe previous = std::move(gProbe);
  gProbe = std::move(probe);
  return previous;
}

std::string WorkFolderFor(const std::string& dataFolder) {
  if (szTempFolder.empty() || FolderAcceptsFiles(dataFolder)) return dataFolder;
  if (gReported.insert(dataFolder).second)
    platform::MessageBox("LOAD",
                         "the data folder " + dataFolder +
                             " cannot be written to:\nwork files of this data set go to " + szTempFolder,
                         platform::Icon::Information, platform::Buttons::OK, true);
  return szTempFolder;
}

std::string SaveFolderFor(const std::string& folder) {
  if (folder.empty() || szTempFolder.empty()) return folder;
  const bool separator = folder.back() == '/' || folder.back() == '\\';
  // A folder that is not there is left to the dialog, which shows one that is.
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::path(folder), ec)) return folder;
  // The probe and WorkFolderFor see a folder with its separator, as the loaders hand it over.
  if (FolderAcceptsFiles(separator ? folder : folder + "/")) return folder;
  std::string temp = szTempFolder;
  if (!separator && temp.size() > 1 && (temp.back() == '/' || temp.back() == '\\')) temp.pop_back();
  return temp;
}
