// Options > Loading Options and Tools: 902 "check recorded elapsed time against file timestamp".

#include "app/commands/command_modules.h"
#include "app/preferences.h"
#include "app/txla_window.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "resources/command_ids.h"

namespace {

void CmCheckTimestamps(TXLAWindow& w) {
  TXLAWindow::PromptScope prompts(w);
  // With more than one scan loaded, the check of the loaded scans (CheckTimeStamps, and a reload
  // when it corrects a time) runs here first, once the scan time stamps are built.
  if (AskYes("SET PREFERENCE", "Always Check Timestamps Automatically?")) {
    bCheckElapsedTime = 1;
    w.CheckMenuItem(CM_CHECK_TIMESTAMPS, true);
    SaveOneParameterPreference(17, 1);
    float typed = static_cast<float>(xTimestampThreshold);
    if (InputFloat(&typed, typed, true, "threshold for correction factor", nullptr)) {
      if (typed >= kMinTimestampThreshold && typed <= kMaxTimestampThreshold) {
        xTimestampThreshold = typed;
        SaveOneParameterPreference(18, TimestampThresholdEntry(xTimestampThreshold));
      } else {
        // The file keeps thresholds from 1 to 2 only; the threshold in force stays.
        platform::MessageBox("SET PREFERENCE", "threshold for correction factor must lie between 1 and 2",
                             platform::Icon::Information, platform::Buttons::OK, true);
      }
    }
  } else {
    bCheckElapsedTime = 0;
    w.CheckMenuItem(CM_CHECK_TIMESTAMPS, false);
    SaveOneParameterPreference(17, 0);
  }
}

}  // namespace

void BindLoadingOptions(TXLAWindow& w) { w.BindHandler(CM_CHECK_TIMESTAMPS, CmCheckTimestamps); }
