/*
 * Turns the program's global experiment and model settings into an xp file and a pair of Dravnik
 * files, and takes an xp file back in. WriteXpFile fills one XpFileValues in stages: the defaults
 * of the data kind, then the user's answers, then the globals those answers may have changed,
 * before the text is composed and committed. LoadXpFile runs the other way: it parses the text,
 * loads the listed scans and only then hands the settings to ApplyXpSettings. WriteDravnikParFile
 * gathers the model values and writes the parameter file before the analysis file. Failures end in
 * Refuse, which shows a message, and the caller then returns.
 */
#include "app/experiment_files.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/command_window.h"
#include "app/globals.h"
#include "distrib/globals.h"
#include "equilibrium/mode_exits.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "numerics/globals.h"
#include "numerics/physics.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/file_reading.h"
#include "platform/core/prompts.h"
#include "platform/core/replacing_file.h"
#include "platform/core/sound_cues.h"
#include "scandata/dravnik_files.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set_view.h"
#include "scandata/xp_file.h"

namespace {

constexpr const char* kXpCaption = "make Dravnik xp file";

void Refuse(const std::string& text, platform::Icon icon = platform::Icon::None) {
  PlayInfoSound();
  platform::MessageBox("ERROR", text, icon, platform::Buttons::OK, true);
}

// The value starts as the default, so a cancelled prompt returns the default. WriteXpFile
// therefore needs no cancel path.
float Ask(const char* prompt, float defaultValue) {
  float value = defaultValue;
  InputFloat(&value, defaultValue, true, prompt, kXpCaption);
  return value;
}

// The experiment's kind and the defaults that go with it.
void SetExperimentType(XpFileValues& v) {
  // This test comes first, so these two kinds win over bEquilibriumData when both flags are set.
  // DLS in turn wins over electrophoresis.
  if (bDLSData || bElectrophoresisData) {  // no cell in a rotor
    v.experimentType = bDLSData ? kXpDls : kXpElectrophoresis;
    v.experimentalNoise = bDLSData ? 0.0001f : 0.01f;
    v.centerpiece = 0;
    v.pathlength = 1.0f;
    v.rotorType = 0;
  } else if (bEquilibriumData) {
    // The scan count picks the kind: one scan gives kXpSedEquilibrium, two or more give
    // kXpMultiSedEq.
    v.experimentType = nScans == 1 ? kXpSedEquilibrium : kXpMultiSedEq;
    v.experimentalNoise = 0.005f;
    v.centerpiece = 2;
    v.extraConcsPerScan = true;
  } else {
    v.experimentType = kXpSedVelocity;
    v.experimentalNoise = 0.01f;
    v.centerpiece = 2;
  }
}

// The questions, in their order; the answers become the program's values too.
void AskExperimentValues(XpFileValues& v) {
  fBufferDensity = Ask("buffer density (g/ml)", fBufferDensity);
  // Shown in centipoise (water 1.002); the program keeps the viscosity relative to water.
  const float centipoise = Ask("buffer viscosity (cPoise)", RELVISCOSITY * STANDARDVISCOSITY * 1000.0f);
  // Inverse of the conversion in the prompt's default. An answer of 1.2 cP is stored as 1.2 /
  // 1.002, about 1.198.
  RELVISCOSITY = centipoise / (STANDARDVISCOSITY * 1000.0f);
  VBAR = Ask("partial-specific volume (ml/g)", VBAR);
  // Derived from the two answers above, so it has to follow both of them; otherwise it would keep
  // the product of the old values.
  VBARRHO = VBAR * fBufferDensity;
  if (ModelHas(ModelProperty::SelfAssociation))
    v.extinctionCoeffA = Ask("molar extinction coefficient", 1.0f);
  // Repeats the branch order of SetExperimentType, so that only data classed there as equilibrium
  // gets the question. An answer other than exactly 6 counts as 2.
  if (bEquilibriumData && !bDLSData && !bElectrophoresisData)
    v.centerpiece = Ask("centerpiece (2 or 6)", 2.0f) == 6.0f ? 6 : 2;
  if (!bDLSData && !bElectrophoresisData) {
    v.pathlength = Ask("optical pathlength (cm)", 1.2f);
    // An answer other than exactly 8, such as 6, falls back to 4.
    v.rotorType = Ask("rotor type (4 or 8)", 4.0f) == 8.0f ? 8 : 4;
  }
}

// Headers count from 1, so this is the first scan's comment. At least one scan must be loaded,
// which WriteXpFile checks before calling.
std::string DataComment() {
  if (bDLSData && pDLSHeaders) return pDLSHeaders[1].szDescription;
  return LoadedScans().Header(1).szComment;
}

// The species of the parameter file (slots 0..9 for species 1..10).
void FillSpecies(DravnikModelValues& v) {
  const bool discrete = bCsPlusDiscrete != 0;
  if (bPeaksAsSpecies) {
    // Peaks fill the front slots, the discrete species follows them directly and the rest are
    // blanked. With 3 peaks and a discrete species, slots 0-2 hold the peaks, slot 3 the discrete
    // species and slots 4-9 the zero entries, whose last field is true.
    for (int k = 1; k <= 10; ++k) {
      DravnikSpecies& sp = v.species[static_cast<std::size_t>(k - 1)];
      if (k <= nPeakSpecies && pPeakS && pPeakM) {
        sp = {pPeakM[k], S20wFromS(pPeakS[k]), 1, 1, 1, false};
      } else if (k == nPeakSpecies + 1 && discrete) {
        sp = {xDiscreteM, xDiscreteS, 1, 1, 1, false};
      } else {
        sp = {0, 0, 0, 0, 0, true};
      }
    }
    return;
  }
  for (DravnikSpecies& sp : v.species) sp = {};
  if (discrete)
    v.species[0] = {xDiscreteM, xDiscreteS, 1, bFitDiscreteM ? 1 : 0, bFitDiscreteS ? 1 : 0, false};
}

// A false result covers both a file that could not be opened and a Commit that failed, so callers
// have a single error case.
bool WriteWhole(const std::string& path, const std::string& text) {
  platform::ReplacingFile out(path, "wb");
  if (!out) return false;
  std::fputs(text.c_str(), out.get());
  return out.Commit();
}

// The settings of lines 4-21 in their order; each with its follow-up.
void ApplyXpSettings(const std::vector<double>& settings) {
  // The fraction is dropped before the test: 0.7 gives 0, while 1 and -1 both give 1.
  auto flag = [](double x) -> std::uint8_t { return std::trunc(x) != 0 ? 1 : 0; };
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const float x = static_cast<float>(settings[i]);
    switch (i + 4) {
      case 4:
        fBufferDensity = x;
        break;
      case 5:
        RELVISCOSITY = x / STANDARDVISCOSITY;
        break;
      case 6:
        VBAR = x;
        VBARRHO = fBufferDensity * VBAR;
        break;
      case 7:
        Meniscus = x;
        break;
      case 8:
        Bottom = x;
        CopyParamsToFitVector();
        break;
      case 9:
        MAXMENISCUS = x;
        break;
      case 10:
        MINMENISCUS = x;
        break;
      case 11:
        MAXBOTTOM = x;
        break;
      case 12:
        MINBOTTOM = x;
        break;
      case 13:
        FitLeftLim = x;
        ApplyLeftFitLimit();
        break;
      case 14:
        FitRightLim = x;
        ApplyRightFitLimit();
        break;
      case 17:
        blocalFitTimeIndepNoise = flag(x);
        break;
      case 18:
        blocalFitRINoise = flag(x);
        break;
      case 19:
        bFitBaseline = flag(x);
        break;
      case 20:
        blocalVaryBottom = flag(x);
        break;
      case 21:
        blocalVaryMeniscus = flag(x);
        break;
      default:
        break;  // 15 and 16 are Dravnik's own
    }
  }
}

}  // namespace

bool WriteXpFile(CommandWindow* w, const std::string& path) {
  if (nScans <= 0) return false;
  // Opened before the questions, so that a path that cannot be written is refused before the user
  // has typed any answers.
  platform::ReplacingFile out(path, "wb");
  if (!out) {
    Refuse("could not open " + path);
    return false;
  }
  XpFileValues v;
  SetExperimentType(v);
  v.comment = XpComment(DataComment());
  std::vector<std::string> names;
  for (int i = 1; i <= nScans; ++i) names.push_back(ppScanFileName[i]);
  XpFileList(szLoadPath, names, v.folder, v.names);
  // Serialized fits and Generate Series run without questions; the defaults of SetExperimentType
  // and of XpFileValues then stand.
  if (!SerialFitRun().bSerialFitRunning && !bGeneratingSeries) {
    if (w) {
      CommandWindow::PromptScope prompts(*w);
      AskExperimentValues(v);
    } else {
      AskExperimentValues(v);
    }
  }
  // The globals are copied only after the questions, because the answers for density, viscosity
  // and vbar were stored in them.
  v.density = fBufferDensity;
  v.viscosity = RELVISCOSITY * STANDARDVISCOSITY;
  v.vbar = VBAR;
  v.meniscus = Meniscus;
  v.bottom = Bottom;
  v.maxMeniscus = MAXMENISCUS;
  v.minMeniscus = MINMENISCUS;
  v.maxBottom = MAXBOTTOM;
  v.minBottom = MINBOTTOM;
  v.fitLeftLim = FitLeftLim;
  v.fitRightLim = FitRightLim;
  v.fitTINoise = blocalFitTimeIndepNoise;
  v.fitRINoise = blocalFitRINoise;
  v.autoVaryBaseline = blocalAutoVaryBaseline;
  v.varyBottom = blocalVaryBottom;
  v.varyMeniscus = blocalVaryMeniscus;
  v.varyMeniscusWarned = blocalVaryMeniscusWarned;
  v.baseline = xBaseline;
  v.nFiles = nScans;
  v.vbar20 = VBAR20;
  std::fputs(ComposeXpFileText(v).c_str(), out.get());
  if (!out.Commit()) {
    Refuse("could not write " + path);
    return false;
  }
  return true;
}

void LoadXpFile(CommandWindow& w, const std::string& path) {
  LeaveEqTestMode();
  // Only the head of the file is read, so its size does not matter.
  std::FILE* f = platform::OpenFileForReading(path, "rb", SIZE_MAX);
  if (!f) {
    Refuse("could not open " + path);
    return;
  }
  // Lines 1-21 are all the reader takes; the file list may fill the selection buffer.
  std::string text;
  char chunk[65536];
  std::size_t got = 0;
  // The size is tested before each read, so the text can pass the limit by less than one chunk. A
  // read of 0 bytes means end of file or an error, which ferror tells apart below.
  while (text.size() < 4 * kXpSelectionChars && (got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    text.append(chunk, got);
  // Must be asked before fclose, after which the stream may no longer be used.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    Refuse("could not open " + path);
    return;
  }

  const XpFileContents xp = ParseXpFileText(text, path);
  switch (xp.status) {
    // The one status that ends the load without a message.
    case XpFileContents::kEmpty:
      return;
    case XpFileContents::kNotVelocity:
      Refuse("can only load xp files from sedimentation velocity");
      return;
    case XpFileContents::kOldFormat:
      Refuse("old XP-file format (use newer version of Dravnik)");
      return;
    case XpFileContents::kListUnclosed:
      Refuse("the file list of " + path + " is not closed by its quotes: nothing loaded");
      return;
    case XpFileContents::kListTooLong:
      Refuse("the file list of " + path + " holds more than 128000 characters: nothing loaded");
      return;
    case XpFileContents::kRead:
      break;
  }
  // Entry 0 is the folder and entry 1 the first file; the caption below reads both, so fewer than
  // two entries must not get past here.
  if (xp.selection.size() < 2) return;  // a folder without files

  nLoadEveryNth = 1;
  szStatusTitle = "SEDIMENTATION ANALYSIS -> " + JoinFolderAndName(xp.selection[0], xp.selection[1]) + "...";
  w.SetCaption(szStatusTitle);
  {
    platform::WaitCursor wait;
    LoadAllData(xp.selection);
  }
  // Applied after the load, so the file's settings have the last word over values the load may
  // set. If no scans arrived, the current settings stay untouched.
  if (nScans > 0) ApplyXpSettings(xp.settings);
}

bool WriteDravnikParFile(CommandWindow&, const std::string& analysisPath, const std::string& xpPath) {
  // The data file's name parts change before anything is written, and they stay changed if a write
  // below fails.
  const PathParts analysis = SplitPath(analysisPath);
  CopyToBuffer(szDataDrive, kPathChars, analysis.drive);
  CopyToBuffer(szDataDir, kPathChars, analysis.dir);
  CopyToBuffer(szDataName, kPathChars, analysis.name);
  CopyToBuffer(szDataExt, kPathChars, analysis.ext);

  DravnikModelValues v;
  // With peaks as species the distribution is replaced by discrete species, so its resolution is
  // written as 0 and the frictional ratio below is not fitted.
  v.resolution = bPeaksAsSpecies ? 0 : static_cast<int>(xMCDResolution);
  v.sMin = MCDsmin;
  v.sMax = MCDsmax;
  v.logGrid = bMCDLogGrid != 0;
  v.frictionalRatio = xFrictionalRatio;
  v.fitFrictionalRatio = !bPeaksAsSpecies && bFitFrictionalRatio ? 1 : 0;
  v.confidenceLevel = xRegConfidenceLevel;
  FillSpecies(v);
  v.xpPath = xpPath;
  v.parPath = DravnikParPath(analysisPath);
  v.vbar = VBAR;
  v.autoAlgorithmThreshold = xAutoAlgorithmThreshold;
  v.gridSize = static_cast<float>(nGridSize);
  v.dtMaxRelIncrease = static_cast<float>(xDtMaxRelIncrease);

  if (!WriteWhole(v.parPath, ComposeDravnikParText(v))) {
    Refuse("could not open file " + v.parPath + " for writing", platform::Icon::Error);
    return false;
  }
  // The parameter file is already in place here; a failure leaves it on disk without a new
  // analysis file.
  if (!WriteWhole(analysisPath, ComposeDravnikAnalysisText(v))) {
    Refuse("could not open file " + analysisPath + " for writing", platform::Icon::Error);
    return false;
  }
  return true;
}
