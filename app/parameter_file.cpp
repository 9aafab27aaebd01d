/*
 * Saves the fit's parameters as one flat list of numbers and loads them back into the globals. A
 * table of entries ties each position in the list to a global, so saving walks the table and
 * loading stores by index. Loading runs in a fixed order: the model flags are reset, the entries
 * are read with their follow-ups, and the result is packed into the fit vector before the window's
 * marks follow it. Numbers that cannot be used leave their globals alone and are gathered for one
 * notice at the end.
 */
#include "app/parameter_file.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ask_yes.h"
#include "app/buffer_mismatch.h"
#include "app/command_window.h"
#include "app/globals.h"
#include "app/model_reset.h"
#include "app/parameter_file_entries.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/lamm_options.h"
#include "lammsystems/globals.h"
#include "numerics/cvector.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/prompts.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"

using tmpparams::Converted;
using tmpparams::Entry;
using tmpparams::InIntRange;
using tmpparams::Kind;
using tmpparams::Missing;
using tmpparams::ReadNumbers;

namespace {

// Reads the model's entries and remembers the ones it had to leave.
class EntryReader {
 public:
  // Keeps a reference, so the numbers must outlive the reader. Read indexes them unchecked:
  // entries 1 to 94 rely on the length test in LoadTmpParams, later ones on Present.
  explicit EntryReader(const std::vector<float>& numbers) : numbers_(numbers) {}

  // Positions count from zero: a file of 95 numbers holds entry 94 but not entry 95.
  bool Present(int index) const { return index < static_cast<int>(numbers_.size()); }
  // The global of a present entry from its number (an unusable number keeps it, and is named in
  // the notice when noted).
  void Read(const Entry& e, bool noted = true) {
    // Such entries are saved with the others but not taken back on loading.
    if (e.kind == Kind::Written) return;
    double v = 0;
    if (Converted(e, numbers_[e.index], &v))
      e.set(v);
    else if (noted)
      Refused(e);
  }
  // The global of an entry the file does not hold.
  static void Default(const Entry& e) {
    // An entry with any other rule keeps the value its global has now.
    if (e.missing == Missing::Zero) e.set(0);
    if (e.missing == Missing::One) e.set(1);
  }
  // The two grid limits: both usable and in order, or both kept.
  void ReadGridLimits(const Entry& upper, const Entry& lower) {
    double u = 0, l = 0;
    const bool upperUsable = Converted(upper, numbers_[upper.index], &u);
    const bool lowerUsable = Converted(lower, numbers_[lower.index], &l);
    // Limits 7.2 and 6.0 are stored, and equal limits pass too. With upper 6.0 and lower 7.0
    // neither is stored, and the notice names the lower one.
    if (upperUsable && lowerUsable && l <= u) {
      upper.set(u);
      lower.set(l);
      return;
    }
    if (!upperUsable) Refused(upper);
    if (!lowerUsable || (upperUsable && l > u)) Refused(lower);
  }
  void Refused(const Entry& e) {
    // A long name is cut to fit the buffer. An entry with an empty name gives just its number,
    // without brackets.
    char name[96];
    std::snprintf(name, sizeof name, "entry %d%s%s%s", e.index, *e.name ? " (" : "", e.name,
                  *e.name ? ")" : "");
    refused_ += refused_.empty() ? name : std::string(", ") + name;
  }
  const std::string& refused() const { return refused_; }

 private:
  const std::vector<float>& numbers_;
  std::string refused_;
};

// Entry 72: the continuous model of the file selected by its command.  What the reader stored
// before is packed first, so that the command's own unpacking keeps it; the command's presets of
// the components give way to the file's afterwards.
void SelectContinuousModel(CommandWindow& w, int code, const std::vector<Entry>& entries,
                           EntryReader& reader) {
  // Zero or less means no continuous model, so what was read so far stands.
  if (code < 1) return;
  CopyParamsToFitVector();
  ResetModelFlags(w);
  if (code >= 2) bFitMAndS = 1;
  // These two models keep their scaling values in the third component's slots. They must be copied
  // out before the command below presets the components.
  if (code == 5 || code == 6) {
    xScalingBs = pCompExtra[3];
    bFitScalingBs = pbFitCompExtra[3];
    xScalingKs = pConc[3];
    bFitScalingKs = pbFitConc[3];
  }
  if (code == 6) bFMNoDiffusion = pbFitConc[2];
  const int commands[] = {0,
                          CM_CONTINUOUS_CS,
                          CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT,
                          CM_CONTINUOUS_CS_FF0,
                          CM_CONTINUOUS_CS_FF0_WITH_DISCRETE,
                          CM_CONTINUOUS_CS_SCALING_LAW,
                          CM_F_MVS_M_SCALING_LAW};
  // Code 4 picks the fifth command of the list. Code 9 falls back to the first model, yet has
  // already set bFitMAndS above like other codes from 2 up.
  w.SendCommand(commands[code > 6 ? 1 : code]);
  // Refusals are not noted here, since ReadModel has already named them on its first pass through
  // these entries.
  for (int i = 1; i <= 36; ++i) reader.Read(entries[static_cast<std::size_t>(i)], false);
}

// Entry 72's code: codes beyond 6 are continuous models without a code of their own (c(s)).
bool ReadModelCode(const std::vector<float>& numbers, int* code) {
  const double v = numbers[72];
  // Tested before the cast, because converting a NaN or an out-of-range number to int is
  // undefined. A value of 2.9 gives code 2.
  if (!std::isfinite(v) || !InIntRange(v)) return false;
  *code = static_cast<int>(std::trunc(v));
  return true;
}

// Entries 1-94, with the follow-ups of some.
void ReadModel(CommandWindow& w, const std::vector<float>& numbers, EntryReader& reader) {
  const std::vector<Entry>& entries = tmpparams::Entries();
  for (int i = 1; i <= 94; ++i) {
    const Entry& e = entries[static_cast<std::size_t>(i)];
    if (i == 72) {
      int code = 0;
      if (ReadModelCode(numbers, &code))
        SelectContinuousModel(w, code, entries, reader);
      else
        reader.Refused(e);
      continue;
    }
    // The grid limits are judged as a pair, so entry 94 is consumed here and the loop ends.
    if (i == 93) {
      reader.ReadGridLimits(e, entries[94]);
      break;
    }
    reader.Read(e);
    // The follow-ups run even if the entry was refused, and then work from the value that was
    // kept.
    if (i == 42) {
      ApplyLeftFitLimit();
      ApplyRightFitLimit();
    }
    if (i == 43) nLammGrid = nGridSize;
    if (i == 53) VBARRHO = VBAR * fBufferDensity;
    if (i == 62) xDtMaxRelIncrease = xFixedDt;
  }
}

// Entries 95-186, each present or by its rule for a missing entry.
void ReadOptional(EntryReader& reader) {
  const std::vector<Entry>& entries = tmpparams::Entries();
  for (int i = 95; i <= 186; ++i) {
    const Entry& e = entries[static_cast<std::size_t>(i)];
    if (reader.Present(i)) {
      reader.Read(e);
    } else {
      EntryReader::Default(e);
      // A file without the drift rate held the photophysical rate in percent per hour.
      if (i == 177) {
        // A rate of 5 percent becomes 0.05. Files that hold entry 177 skip this branch, so their
        // rate is not scaled.
        xLinearDriftRate = 0;
        xPhotophysicsRate *= 0.01f;
      }
    }
    if (i == 177) {
      // Derived from the two terms, whether entry 177 was read or defaulted. A term that is off
      // must not keep its parameters floating in the fit.
      bTemporalSignalChange = bPhotophysicsExp || bLinearDrift;
      if (!bPhotophysicsExp) bFitPhotophysicsLimit = bFitPhotophysicsRate = 0;
      if (!bLinearDrift) bFitLinearDrift = 0;
    }
  }
}

// With both flags set the recorded times win, because they are applied last and clear
// bTimesFromW2t.
void ApplyScanTimes() {
  if (bTimesFromW2t) ApplyW2tScanTimes();
  if (bRampOmega) {
    bTimesFromW2t = 0;
    ApplyRecordedScanTimes();
  }
}

// The menu's marks and the buffer mismatch as the file left them.
void ApplyToWindow(CommandWindow& w, std::uint8_t bufferWasOn, std::uint8_t signalFloatedBefore) {
  w.CheckMenuItem(CM_FIT_M_AND_S, bFitMAndS != 0);
  if (bFitSimStartTime) {
    w.CheckMenuItem(CM_FIT_T0, true);
    w.CheckMenuItem(CM_SEDIMENTATION_TIME_OFFSET, true);
  }
  // Taken before the compatibility check, which may clear the flag again. The test after it
  // therefore reads the flag anew: a correction refused here does not count as switched on, and
  // the menu mark at the end shows the settled state.
  const bool switchedOn = bBufferSedCorrection && !bufferWasOn;
  if (switchedOn && !CheckBufferSedCompatibility(w)) bBufferSedCorrection = 0;
  if (pbBufFit[2] != signalFloatedBefore || (bBufferSedCorrection && !bufferWasOn)) ApplyBufferFitFlags();
  if (!bBufferSedCorrection && bufferWasOn) SwitchOffBufferSedimentation(w);
  w.CheckMenuItem(CM_BUFFER_SEDIMENTATION, bBufferSedCorrection != 0);
}

void CheckSignalTermItems(CommandWindow& w) {
  const struct {
    int id;
    const std::uint8_t& on;
  } items[] = {
      {CM_SIGNAL_MAGNIFICATION_RADIAL_GRADIENT_HIDDEN, bRadialMagGradient},
      {CM_SIGNAL_MAGNIFICATION_RADIAL_GRADIENT, bRadialMagGradient},
      {CM_NONLINEAR_DETECTION_HIDDEN, bNonlinearDetection},
      {CM_NONLINEAR_DETECTION, bNonlinearDetection},
      {CM_SIGNAL_MAGNIFICATION_DRIFT_HIDDEN, bTemporalSignalChange},
      {CM_SIGNAL_MAGNIFICATION_DRIFT, bTemporalSignalChange},
      {CM_SIGNAL_RADIAL_CONVOLUTION_HIDDEN, bRadialConvolution},
      {CM_SIGNAL_RADIAL_CONVOLUTION, bRadialConvolution},
      {CM_EXCITATION_SHADOW_HIDDEN, bExcitationShadow},
      {CM_EXCITATION_SHADOW, bExcitationShadow},
      {CM_JOHNSTON_OGSTON_DEPLETION, bJODepletion},
  };
  for (const auto& item : items) w.CheckMenuItem(item.id, item.on != 0);
}

}  // namespace

// Entry 0 is 0 for an intermediate save and 1 otherwise, and RestorePreviousAnalysis words its
// question by it. Without a file name nothing is unpacked or written.
void TmpSaveBestParams(CommandWindow& w, bool intermediate) {
  w.WriteDebugLog("\nEnter TmpSaveBestParams");
  if (szTmpParsFile[0] == '\0') return;
  if (bConcentrationsByNNLS)
    for (int k = 1; k <= nComponents; ++k)
      if (pbComponentIncluded[k]) pbFitConc[k] = 1;
  // The fit vector is unpacked first, so that the entries' getters see its current values.
  CopyFitVectorToParams();
  CVector file;
  // Numbers are appended in table order but read back by index, so the table must run from 0
  // without gaps. As floats, whole numbers above 16777216 may be rounded.
  for (const Entry& e : tmpparams::Entries())
    file.Append(e.index == 0 ? (intermediate ? 0.0f : 1.0f) : static_cast<float>(e.get()));
  file.WriteToFile(szTmpParsFile);
  w.WriteDebugLog(" --> done.");
}

// A file that is too short returns false before any global is touched.
bool LoadTmpParams(CommandWindow& w, const std::string& path) {
  const std::vector<float> numbers = ReadNumbers(path);
  if (static_cast<int>(numbers.size()) < kTmpParamsMinimum) return false;
  // Remembered before the reset and the reading overwrite them; ApplyToWindow needs the old state
  // to see what changed.
  const std::uint8_t bufferWasOn = bBufferSedCorrection, signalFloated = pbBufFit[2];
  ResetModelFlags(w);
  EntryReader reader(numbers);
  ReadModel(w, numbers, reader);
  ReadOptional(reader);
  SetLinearFitOptions();
  ApplyScanTimes();
  if (VBAR20 == 0 && AskYes("reload parameters", "VBAR20 is 0.0 ... adjust to VBAR20=VBAR?")) VBAR20 = VBAR;
  // Packed again here, since the packing for entry 72 came before the later entries and the VBAR20
  // answer.
  CopyParamsToFitVector();
  if (!SerialFitRun().bSerialFitRunning) ApplyToWindow(w, bufferWasOn, signalFloated);
  if (bBufferSedCorrection && bBufMeniscusDiff && pDataPlot) {
    // A meniscus at 6.10 with a difference of 0.05 puts the reference line at 6.05.
    const float reference = static_cast<float>(Meniscus - xBufMeniscusDiff);
    w.DrawMarkerLine(w.DataPixelX(reference), crRefMeniscusMarker, 1);
  }
  CheckSignalTermItems(w);
  if (!reader.refused().empty() && !SerialFitRun().bSerialFitRunning)
    platform::MessageBox(
        "reload parameters",
        "values of the parameter file that cannot be used were left as they were: " + reader.refused(),
        platform::Icon::Warning, platform::Buttons::OK, true);
  return true;
}

// Returns false alike for no file, a short file and a declined question. The numbers are read here
// for their count and entry 0; LoadTmpParams reads the file again.
bool RestorePreviousAnalysis(CommandWindow& w) {
  if (!FileExists(szTmpParsFile)) return false;
  const std::vector<float> numbers = ReadNumbers(szTmpParsFile);
  if (static_cast<int>(numbers.size()) < kTmpParamsMinimum) return false;
  // A serial run set to restore parameters goes on without asking.
  if (!(SerialFitRun().bSerialFitRunning && SerialFitRun().bSerialRestoreParams)) {
    const char* question = numbers[0] == 0 ? "restore previous data?" : "load previous analysis?";
    if (platform::MessageBox("", question, platform::Icon::Warning, platform::Buttons::YesNo) !=
        platform::IDYES)
      return false;
  }
  return LoadTmpParams(w, szTmpParsFile);
}
