/*
 * Builds the text report of a discrete-species fit and saves it to a file. FitReportText unpacks
 * the fit vector into the parameter globals and then reads mostly those, so calling it changes
 * state as well as reading it. WriteFitReport settles the final path, asks before replacing a
 * file, and only then has the text built and written.
 */
#include "fit/fit_report.h"

#include <cstdarg>
#include <cstdio>

#include "fit/fit_driver.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/prompts.h"
#include "platform/core/replacing_file.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"

namespace {

// One call adds at most 511 characters and cuts off the rest. Text of unknown length, such as the
// polish and model reports, is therefore added with += and does not pass through here.
void Append(std::string& text, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  text += line;
}

const char* FloatedOrFixed(bool floated, const char* floatedText, const char* fixedText) {
  return floated ? floatedText : fixedText;
}

}  // namespace

std::string FitReportText(bool clipboard) {
  CopyFitVectorToParams();
  std::string t;
  for (int i = 1; i <= nComponents; ++i) {
    if (!pbComponentIncluded[i]) continue;
    Append(t, "\n\ncomponent %d included:\n", i);
    if (bFitMAndS)
      Append(t, "M\t=\t%f g/Mol", static_cast<double>(pMorD[i]));
    else
      Append(t, "D\t=\t%.3f *10^-7 cm^2/sec", static_cast<double>(pMorD[i]));
    t += FloatedOrFixed(pbFitMorD[i], "\t(floated)\n", "\t(fixed)\n");
    Append(t, "s\t=\t%.3f S", static_cast<double>(pS[i]));
    if (clipboard)
      t += FloatedOrFixed(pbFitS[i], "\t\t\t(floated)", "\t\t\t(fixed)");
    else
      t += FloatedOrFixed(pbFitS[i], "\t\t\t(floated)\n", "\t\t\t(fixed)\n");
  }
  t += "\n\nconcentrations = ";
  // Read from the fit vector, where the concentrations have entries 9 to 12. Entry 13 is the
  // meniscus, so this indexing serves four components at most.
  for (int i = 1; i <= nComponents; ++i)
    if (pbComponentIncluded[i]) Append(t, "%.3f | ", static_cast<double>(pFitParams[8 + i]));
  t += "(first is total, next are fractions)";
  Append(t, "\n\nmeniscus at \t%1.4f cm", static_cast<double>(Meniscus));
  t += FloatedOrFixed(blocalVaryMeniscus, "\t\t(floated)\n", "\t\t(fixed)\n");
  Append(t, "bottom at \t%1.4f cm", static_cast<double>(Bottom));
  t += FloatedOrFixed(blocalVaryBottom, "\t\t(floated)\n", "\t\t(fixed)\n\n");
  Append(t, "baseline at \t%1.5f OD", static_cast<double>(xBaseline));
  // A baseline that is varied automatically counts as floated too, even when bFitBaseline is off.
  t += FloatedOrFixed(bFitBaseline || blocalAutoVaryBaseline, "\t\t(floated)\n",
                      clipboard ? "\t\t(fitxed)\n" : "\t\t(fixed)\n");
  if (blocalFitTimeIndepNoise)
    t += clipboard ? "\t\ttime independent baseline fitted\n" : "\t\t(time independently fitted)";
  Append(t, "\nfitted from %1.4f to %1.4f cm\n", static_cast<double>(FitLeftLim),
         static_cast<double>(FitRightLim));
  t += bExperimentalInitialDistribution ? "with experimental initial distribution"
                                        : "with constant initial distribution";
  Append(t, "\nsimulation start time %f sec", static_cast<double>(xSimStartTime));
  t += FloatedOrFixed(bFitSimStartTime, "\t\t(floated)\n", "\t\t(fixed)\n");
  const double rmsd = xRmsd, n = FitRun().xNFitPoints;
  Append(t, "\nrmsd=%f (n=%.0f,SSR=%f)\n", rmsd, n, rmsd * rmsd * n);
  // The closing lines are optional: an empty string, or a seed of 0, adds nothing.
  const std::string onBounds = FloatedParametersOnBounds();
  if (!onBounds.empty()) t += "fit ended with the " + onBounds + "\n";
  if (nLastFitSeed != 0) Append(t, "random seed of the fit %u\n", static_cast<unsigned>(nLastFitSeed));
  if (!szFitPolishReport.empty()) t += szFitPolishReport + "\n";
  if (!szModelFitReport.empty()) t += szModelFitReport + "\n";
  return t;
}

void WriteFitReport(std::string& path) {
  PathParts parts = SplitPath(path);
  // Scan files count from 1. Without a loaded scan name the path keeps its own extension.
  if (nScans > 0 && ppScanFileName && ppScanFileName[1]) parts.ext = SplitPath(ppScanFileName[1]).ext;
  // The caller's path changes before the question is asked, so it holds the new extension even
  // when the user declines.
  path = JoinPath(parts);
  if (FileExists(path.c_str())) {
    PlayInfoSound();
    const std::string question = "file " + path + " already exists!\nOverwrite?";
    // Only an explicit Yes goes on; closing the box in another way counts as No.
    if (platform::MessageBox("ERROR", question, platform::Icon::None, platform::Buttons::YesNo) !=
        platform::IDYES) {
      platform::MessageBox("ERROR", "parameters not saved");
      return;
    }
  }
  platform::WaitCursor wait;
  const std::string text = FitReportText(false);
  platform::ReplacingFile out(path);
  // The order matters: nothing is written unless the file opened, and Commit is reached only after
  // the write succeeded. A failure in any of the three steps gives the same message.
  if (!out || std::fputs(text.c_str(), out.get()) < 0 || !out.Commit()) {
    const std::string message = "could not open " + path;
    ErrorBox(message.c_str(), 0);
  }
}
