// Generate: synthetic data sets of the current model.  214 "Single" asks for one set of run
// settings and writes one data set; 647 "Series" writes a grid of data sets over lists of radial
// spacings, rotor speeds, noise levels, menisci and trace concentrations, each in a numbered
// sub-folder of the chosen file's folder with an info file, marker files naming its values and an
// experiment file.  Both are bound once the synthetic-data engine (pfnGenerateSyntheticData,
// fit/engine_entries.h) is built.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "distrib/globals.h"
#include "fit/engine_entries.h"
#include "fit/globals.h"
#include "fit/meniscus_bottom_bounds.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "numerics/globals.h"
#include "platform/core/computation_state.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/prompts.h"
#include "platform/core/replacing_file.h"
#include "resources/command_ids.h"
#include "scandata/engine_entries.h"
#include "scandata/globals.h"

namespace {

constexpr const char* kCaption = "GENERATE DATA";
// The density of water at 20 deg C (g/ml): the experiment files of a series state it as the
// buffer density, whatever the current solvent.
constexpr float kSeriesBufferDensity = 0.99823f;

// A number prompt of the Generate commands, the default shown.  False on Cancel.
bool Ask(CommandWindow& w, const char* prompt, float defaultValue, float* value) {
  *value = defaultValue;
  return InputPositiveFloatInWindow(&w, value, defaultValue, true, prompt, kCaption);
}

// "simulate with rotor acceleration phase?": the acceleration in rpm/s, or -1 (at speed from the
// start) for No and for a cancelled rate.
float AskAcceleration(CommandWindow& w) {
  if (platform::MessageBox(kCaption, "simulate with rotor acceleration phase?", platform::Icon::Question,
                           platform::Buttons::YesNo, true) != platform::IDYES)
    return -1;
  float acceleration = -1;
  return Ask(w, "acceleration (rpm/sec)", 200, &acceleration) ? acceleration : -1;
}

// The save dialog of both commands on the loaders' description.  The chosen path, or "" on Cancel.
std::string ChooseDataFile(CommandWindow& w) {
  // Folders of any depth: not the 260 characters of the classic file dialog.
  return AskSavePath(w, "save generated data as", "0000x.RA0", kSelectedFilesChars);
}

// Runs the synthetic-data engine with the busy flag and the wait cursor.
void Generate(const SyntheticDataRequest& request) {
  bComputing = 1;
  platform::SetCursor(platform::Cursor::Wait);
  pfnGenerateSyntheticData(request);
  platform::SetCursor(platform::Cursor::Arrow);
  bComputing = 0;
}

// The self-association models: the loading and the association constants from an extinction
// coefficient, a molar concentration and constants in 1/M.  False on Cancel.
bool AskAssociationConstants(CommandWindow& w) {
  float typed = 0;
  if (!Ask(w, "extinction coefficient [M^-1cm^-1]", 100000, &typed)) return false;
  const double eps = typed * 1.2;
  if (!Ask(w, "total molar concentration [uM]", 1, &typed)) return false;
  xAssocLoadingConc = static_cast<float>(eps * typed * 1e-6);
  pFitParams[11] = xAssocLoadingConc;
  // Each constant goes into its fit-vector entry and the model's holder of it.
  auto store = [](int entry, float* holder, double value) {
    *holder = static_cast<float>(std::log10(value));
    pFitParams[entry] = *holder;
  };
  float k = 0;
  if (bMonomerDimer || bMonomerTrimer) {
    const bool dimer = bMonomerDimer != 0;
    if (!Ask(w, dimer ? "Ka12 [1/M]" : "Ka13 [1/M]", 500000, &k)) return false;
    store(3, &xAssocLog10K, dimer ? 2 * k / eps : 3 * k / (eps * eps));
  } else if (bMonomer124) {
    if (!Ask(w, "Ka12 [1/M]", 500000, &k)) return false;
    store(3, &xAssocLog10K1, k / eps);
    if (!Ask(w, "Ka14 [1/M]", k, &k)) return false;
    store(7, &xAssocLog10K2, 4 * k / std::pow(eps, 3));
  } else {
    if (!Ask(w, "Ka14 [1/M]", 500000, &k)) return false;
    store(3, &xAssocLog10K1, 4 * k / std::pow(eps, 3));
    if (!Ask(w, "Ka18 [1/M]", k, &k)) return false;
    store(7, &xAssocLog10K2, 8 * k / std::pow(eps, 7));
  }
  return true;
}

void CmGenerateSingle(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (bBoundaryAnalysis) {
    CommandWindow::PromptScope prompts(w);
    platform::MessageBox(kCaption, "no simulation for van Holde-Weischet boundaries implemented",
                         platform::Icon::None, platform::Buttons::OK, true);
    return;
  }
  SyntheticDataRequest request;
  {
    CommandWindow::PromptScope prompts(w);
    if (bContinuousModel)
      bFitMAndS = 1;
    else
      bFitMAndS =
          platform::MessageBox(kCaption, "Fit with M and s instead D and s?", platform::Icon::Question,
                               platform::Buttons::YesNo, true) == platform::IDYES;
    w.CheckMenuItem(CM_FIT_M_AND_S, bFitMAndS != 0);
    float scans = 0;
    if (!Ask(w, "density of points dr (cm)", 0.001f, &request.dr)) return;
    if (!Ask(w, "rotor speed (rpm)", 50000, &request.rpm)) return;
    request.acceleration = AskAcceleration(w);
    if (!Ask(w, "time interval of scans (sec)", 300, &request.interval)) return;
    if (!Ask(w, "number of simulated scans", 50, &scans)) return;
    if (!Ask(w, "std of noise (OD)", 0.01f, &request.noise)) return;
    request.nScans = static_cast<int>(std::min<float>(scans, INT_MAX));

    CopyFitVectorToParams();
    if (Meniscus == 0) Meniscus = 6.2f;
    Bottom = 7.2f;
    CopyParamsToFitVector();
    SetAutoMeniscusBottomLimits();
    if (ModelHas(ModelProperty::SelfAssociation) && !AskAssociationConstants(w)) return;
  }
  w.SendCommand(CM_PARAMETERS);
  request.path = ChooseDataFile(w);
  if (request.path.empty()) return;
  Generate(request);
}

// ---- Generate Series ------------------------------------------------------------------------------

struct SeriesLists {
  std::vector<float> dr, rpm, noise, meniscus, trace;
  float acceleration = -1;
  float interval = 300;
  float scans = 0;  // 0: as many as the boundary of component 1 needs to cross the fit range
  float offset = 0;
};

// "# <what>?" and then each value.  False on Cancel.
bool AskList(CommandWindow& w, const char* countPrompt, const char* valuePrompt, float defaultValue,
             std::vector<float>* list) {
  float count = 0;
  if (!Ask(w, countPrompt, 2, &count)) return false;
  for (int i = 1; i <= static_cast<int>(std::min<float>(count, INT_MAX)); ++i) {
    char prompt[96];
    std::snprintf(prompt, sizeof prompt, valuePrompt, i);
    float value = 0;
    if (!Ask(w, prompt, defaultValue, &value)) return false;
    list->push_back(value);
  }
  return true;
}

bool AskSeries(CommandWindow& w, SeriesLists* s) {
  if (!AskList(w, "# radial increments?", "%d - density of points dr (cm)", 0.001f, &s->dr)) return false;
  if (!AskList(w, "# rotor speeds?", "%d - rotor speed (rpm)?", 50000, &s->rpm)) return false;
  s->acceleration = AskAcceleration(w);
  if (!Ask(w, "time interval of scans (sec)", 300, &s->interval)) return false;
  if (!Ask(w, "number of simulated scans (0 for auto)", 0, &s->scans)) return false;
  if (!AskList(w, "# noise levels?", "%d - noise level?", 0.01f, &s->noise)) return false;
  if (!AskList(w, "# menisci?", "%d - meniscus (cm)?", 6.2f, &s->meniscus)) return false;
  if (!AskList(w, "# trace concentrations?", "%d - 2nd species concentration (%%)?", 1, &s->trace))
    return false;
  for (float& c : s->trace) c /= 100;
  return Ask(w, "directory # offset", 0, &s->offset);
}

// The automatic number of scans divides by the sedimentation of component 1 across
// ln(FitRightLim / meniscus) at each rotor speed: it needs all of them positive.
bool AutoScanCountDefined(const SeriesLists& s) {
  if (s.scans > 0) return true;
  if (!(FitRightLim > 0) || !(pS[1] > 0) || !(s.interval > 0)) return false;
  for (float m : s.meniscus)
    if (!(m > 0) || !(m < FitRightLim)) return false;
  for (float rpm : s.rpm)
    if (!(rpm > 0)) return false;
  return true;
}

int ScanCount(const SeriesLists& s, float rpm) {
  if (s.scans > 0) return static_cast<int>(std::min<float>(s.scans, INT_MAX));
  const double omega = rpm * 2 * PI / 60;
  const double n =
      std::floor(std::log(FitRightLim / Meniscus) / (omega * omega * 1e-13 * pS[1]) / s.interval);
  return static_cast<int>(std::min<double>(n, INT_MAX));
}

// Writes a text file; false when it cannot be written.
bool WriteText(const std::string& path, const std::string& text) {
  platform::ReplacingFile out(path);
  if (!out) return false;
  std::fputs(text.c_str(), out.get());
  return out.Commit();
}

// The info file and the five marker files that name the values of data set k in its folder.
void WriteSeriesInfo(const std::string& folder, int k, float trace, float dr, float rpm, float noise,
                     float meniscus) {
  char text[400];
  std::snprintf(text, sizeof text, "%f (percent ctrace)\n%f (dr)\n%f (omega)\n%f (noise)\n%f (meniscus)\n",
                trace * 100.0, static_cast<double>(dr), static_cast<double>(rpm), static_cast<double>(noise),
                static_cast<double>(meniscus));
  WriteText(folder + "info_" + std::to_string(k) + ".txt", text);
  char name[5][64];
  std::snprintf(name[0], sizeof name[0], "tracepercent=%.3f", trace * 100.0);
  std::snprintf(name[1], sizeof name[1], "dr=%.4f_cm", static_cast<double>(dr));
  std::snprintf(name[2], sizeof name[2], "omega=%.0f_rpm", static_cast<double>(rpm));
  std::snprintf(name[3], sizeof name[3], "noise=%.3f", static_cast<double>(noise));
  std::snprintf(name[4], sizeof name[4], "meniscus=%.3f", static_cast<double>(meniscus));
  for (const char* n : name) WriteText(folder + n + ".info", "1");
}

// Sets bGeneratingSeries for its lifetime.
struct GeneratingSeries {
  GeneratingSeries() { bGeneratingSeries = 1; }
  ~GeneratingSeries() { bGeneratingSeries = 0; }
};

void CmGenerateSeries(CommandWindow& w) {
  if (!bDiscreteSpecies || bContinuousModel || bBoundaryAnalysis) return;
  bParamsDialogAccepted = 0;
  w.SendCommand(CM_PARAMETERS);
  if (!bParamsDialogAccepted) return;
  SeriesLists s;
  std::filesystem::path chosen;
  {
    CommandWindow::PromptScope prompts(w);
    const std::string path = ChooseDataFile(w);
    if (path.empty()) return;
    chosen = path;
    if (!AskSeries(w, &s)) return;
    if (!AutoScanCountDefined(s)) {
      platform::MessageBox(
          kCaption,
          "the number of scans cannot be found automatically: it needs a right fitting limit "
          "beyond every meniscus, a positive s of species 1, positive rotor speeds and a positive "
          "time interval.\nPlease enter the number of scans.",
          platform::Icon::None, platform::Buttons::OK, true);
      return;
    }
  }
  const std::string base = chosen.parent_path().string() + "/";
  const int offset = static_cast<int>(std::min<float>(s.offset, INT_MAX / 2));
  GeneratingSeries generating;
  bStopRequest = 0;
  int k = 0;
  for (float dr : s.dr)
    for (float rpm : s.rpm)
      for (float noise : s.noise)
        for (float meniscus : s.meniscus) {
          bool folderFailed = false;
          for (float trace : s.trace) {
            ++k;
            if (folderFailed) continue;
            pFitParams[13] = Meniscus = meniscus;
            pFitParams[10] = pConc[2] = trace;
            const std::string folder = base + std::to_string(offset + k) + "/";
            std::error_code ec;
            std::filesystem::create_directory(folder, ec);
            if (!std::filesystem::is_directory(folder, ec)) {
              CommandWindow::PromptScope prompts(w);
              platform::MessageBox("", "could not create new directory", platform::Icon::None,
                                   platform::Buttons::OK, true);
              folderFailed = true;
              continue;
            }
            WriteSeriesInfo(folder, k, trace, dr, rpm, noise, meniscus);
            w.Draw([&](platform::DC& dc) { dc.TextOut(10, 50, folder); });

            CopyFitVectorToParams();
            Bottom = 7.2f;
            CopyParamsToFitVector();
            SetAutoMeniscusBottomLimits();
            FitLeftLim = Meniscus + 0.01f;

            SyntheticDataRequest request;
            request.dr = dr;
            request.rpm = rpm;
            request.acceleration = s.acceleration;
            request.noise = noise;
            request.interval = s.interval;
            request.startTime = s.acceleration > 0 ? rpm / s.acceleration + 10 : 0;
            request.nScans = ScanCount(s, rpm);
            request.path = folder + chosen.filename().string();
            bComputing = 1;
            platform::SetCursor(platform::Cursor::Wait);
            pfnGenerateSyntheticData(request);
            const float density = fBufferDensity;
            fBufferDensity = kSeriesBufferDensity;
            if (pfnWriteXpFile) pfnWriteXpFile(folder + "xp" + std::to_string(offset + k) + ".xp");
            fBufferDensity = density;
            platform::SetCursor(platform::Cursor::Arrow);
            bComputing = 0;
            // A key or click during a data set stops the series after it.
            if (bStopRequest) return;
          }
        }
}

}  // namespace

void BindGenerateMenu(CommandWindow& w) {
  if (!pfnGenerateSyntheticData) return;
  w.BindHandler(CM_GENERATE_SINGLE, CmGenerateSingle);
  w.BindHandler(CM_GENERATE_SERIES, CmGenerateSeries);
}
