// The "Plot" menu's external programs: the six viewers of "bin" (commands 878-883), started with
// their numbers as separate arguments and not waited for, and Vimbo (899, 900 and Ctrl+G's 901),
// started with an option and the path of its data file.  The data files are written first
// (plot/external_data_files.h); every program starts from its path and an argument list, never
// through a shell.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "distrib/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "platform/core/services.h"
#include "plot/cwinplot.h"
#include "plot/external_data_files.h"
#include "plot/external_viewers.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"

namespace {

// Turns the loaded scans, the distribution grids and the user's answers into argument lists and
// starts plotting programs with them. A viewer command returns at once when its viewer or the data
// it plots is not there; otherwise it asks its questions, has the data files written where it
// needs them and hands its strings to StartViewer. The Vimbo commands pick an option and a data
// file by the kind of scans loaded and go through StartVimbo, which checks for the executable
// first. The arguments are positional, so their order here is part of the agreement with each
// viewer. All data comes from globals, and a command keeps no state for the next one.
constexpr const char* kPlot3D = "PLOT 3D";
constexpr const char* kPlotFit = "PLOT FIT";

// "%e" gives six decimals and an exponent, so 1.5 becomes "1.500000e+00". The longest finite
// double needs 14 characters, well within the buffer.
std::string E(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%e", value);
  return text;
}

// Viewer i (1..6) exists.
bool Present(int viewer) { return bViewerPresent[viewer - 1] != 0; }

// Scans of the radial optics with their data plot (not light scattering, not equilibrium).
bool VelocityScansShown() { return nScans > 0 && !bDLSData && !bEquilibriumData && pDataPlot; }

// Data range x1..x2, axis range a1..a2, signal range y1..y2 and the number of scans of the
// viewers 1-4.
struct ViewerRanges {
  // y1 = y2 = 0 is what the "auto y-axis limits" answer leaves here. scans stays 0 for the movie
  // command, which is not asked for a number.
  float x1 = 0, x2 = 0, a1 = 0, a2 = 0, y1 = 0, y2 = 0, scans = 0;
  // The signal range goes out before the axis range, unlike the order of the fields. scans is left
  // out because the movie viewer does not take it at this place.
  std::vector<std::string> Args() const { return {E(x1), E(x2), E(y1), E(y2), E(a1), E(a2)}; }
};

// Starts from the limits of the data plot and lets each answer overwrite part of them. pDataPlot
// is used without a test, so callers must have passed VelocityScansShown first.
ViewerRanges AskViewerRanges(int command) {
  const bool withFit = command == CM_EXT_PLOT_DATA_FIT_RES || command == CM_EXT_PLOT_DATA_FIT_RES_DIST;
  ViewerRanges r;
  r.x1 = r.a1 = pDataPlot->xMin;
  r.x2 = r.a2 = pDataPlot->xMax;
  const bool fitLimits = AskYes(kPlot3D, "show data within fitting limits?");
  if (fitLimits) {
    // Data and axis range both move to the fitting limits; the next question can then change the
    // axis alone.
    r.x1 = r.a1 = FitLeftLim;
    r.x2 = r.a2 = FitRightLim;
  }
  const bool cell = AskYes(kPlot3D, "radial axis range from meniscus to bottom?");
  if (cell) {
    // Only the axis changes. With fitting limits 6.1 to 7.0, meniscus 6.0 and bottom 7.2, the data
    // range stays 6.1 to 7.0 and is drawn on an axis from 6.0 to 7.2.
    r.a1 = Meniscus;
    r.a2 = Bottom;
  }
  // Only after two refusals do both ranges still hold the plot's own limits, which is what the
  // message tells the user.
  if (!fitLimits && !cell)
    platform::MessageBox(kPlot3D, "using current display limits in the RAVLEN data plot",
                         platform::Icon::None, platform::Buttons::OK, true);
  r.y1 = pDataPlot->yMin;
  r.y2 = pDataPlot->yMax;
  // The automatic limits are offered only for the viewers that also show the fit. A yes skips the
  // second question; a no falls through to it, and only a second no asks for the two numbers.
  if (withFit && AskYes(kPlotFit, "auto y-axis limits?")) {
    r.y1 = r.y2 = 0;
  } else if (!AskYes(withFit ? kPlotFit : kPlot3D, "use current y-axis limits?")) {
    InputFloat(&r.y1, r.y1, true, "y-min", kPlot3D);
    InputFloat(&r.y2, r.y2, true, "y-max", kPlot3D);
  }
  if (command != CM_MAKE_SEDIMENTATION_MOVIE) {
    // The proposal is at most 20 scans: 50 loaded scans propose 20, and 12 propose 12.
    float m = static_cast<float>(std::min(20, nScans));
    if (withFit)
      InputFloat(&m, m, true, "#of scans to plot (constant time interval)", kPlotFit);
    else
      InputFloat(&m, m, true, "#of scans to plot", kPlot3D);
    // More scans than are loaded cannot be asked for: 75 typed with 50 scans gives 50.
    r.scans = static_cast<float>(std::min(WholePart(m), nScans));
  }
  return r;
}

// Starts viewer i (1..6) with the viewer code first; a viewer that exists but cannot be started is
// reported with the launcher's reason.
void StartViewer(int viewer, std::vector<std::string> args) {
  // The code goes in front here, so the lists built by the callers start with the viewer's second
  // argument. args is a copy, and the caller's list stays as it was.
  args.insert(args.begin(), std::to_string(kViewerCode));
  platform::LaunchOrReport({szViewerExe[viewer - 1], args, "", false, ""});
}

// The common start of the viewers of scans: code, temp folder, files, kind, ranges (and m).
std::vector<std::string> ScanViewerArgs(int files, const ViewerRanges& r, bool withCount) {
  // The viewer code is not in this list yet; StartViewer adds it. The entries are the temp folder,
  // the number of files, the kind, six range values and, if wanted, the scan count as the tenth.
  std::vector<std::string> args = {szTempFolder, std::to_string(files), std::to_string(ViewerDataKind())};
  for (const std::string& a : r.Args()) args.push_back(a);
  if (withCount) args.push_back(E(r.scans));
  return args;
}

void CmPlotData3D(CommandWindow& w) {
  if (!VelocityScansShown() || !Present(1)) return;
  CommandWindow::PromptScope prompts(w);
  const ViewerRanges r = AskViewerRanges(CM_PLOT_DATA_3D);
  // The files are written after the questions, and their number is passed on so that the viewer
  // knows how many to expect.
  const int files = WriteScanDataFiles();
  StartViewer(1, ScanViewerArgs(files, r, true));
}

void CmMakeSedimentationMovie(CommandWindow& w) {
  if (!VelocityScansShown() || !Present(2)) return;
  CommandWindow::PromptScope prompts(w);
  const ViewerRanges r = AskViewerRanges(CM_MAKE_SEDIMENTATION_MOVIE);
  // The scan files are written before the file dialog opens, so a Cancel there leaves them in
  // place and only the viewer is not started.
  const int files = WriteScanDataFiles();
  const PathParts data = SplitPath(szTmpParsFile);
  platform::FileDialogRequest request;
  request.save = true;
  request.title = "select filename for movie file";
  request.initialFolder = data.drive + data.dir;
  request.initialName = "sedmovie.avi";
  request.defaultExt = "avi";
  const platform::FileDialogResult chosen = platform::dialogs().fileDialog(request);
  if (!chosen.ok || chosen.names.empty()) return;
  // The count is switched off because r.scans is 0 for this command; the number of all loaded
  // scans is appended at the end instead.
  std::vector<std::string> args = ScanViewerArgs(files, r, false);
  // The movie path goes behind the temp folder. With the code added later the viewer gets code,
  // temp folder, movie path, number of files, and then the rest.
  args.insert(args.begin() + 1, chosen.path());
  args.push_back(E(nScans));
  StartViewer(2, args);
}

void CmExtPlotDataFitRes(CommandWindow& w) {
  if (!VelocityScansShown() || !Present(3)) return;
  CommandWindow::PromptScope prompts(w);
  const ViewerRanges r = AskViewerRanges(CM_EXT_PLOT_DATA_FIT_RES);
  const int files = WriteScanDataFiles();
  // This viewer also draws the fit, so the fit files have to be there before it starts. They add
  // nothing to the argument list.
  WriteScanFitFiles();
  StartViewer(3, ScanViewerArgs(files, r, true));
}

void CmExtPlotDataFitResDist(CommandWindow& w) {
  if (!VelocityScansShown() || !Present(4)) return;
  // One of these three models must be active, since the distribution plotted beside the scans
  // comes from it.
  if (!bMCDinS && !bCsBimodalFf0 && !bCsBimodalFf0PlusDiscrete) return;
  // Written ahead of the prompts, so that a failure ends the command before the user has answered
  // anything.
  if (!WriteDistFile(false)) return;
  CommandWindow::PromptScope prompts(w);
  const ViewerRanges r = AskViewerRanges(CM_EXT_PLOT_DATA_FIT_RES_DIST);
  const int files = WriteScanDataFiles();
  WriteScanFitFiles();
  // The grid is one-based: its ends are elements 1 and nMCDGridPoints, and they become the
  // proposed limits of the s-axis.
  float sMin = pMCDGrid[1], sMax = pMCDGrid[nMCDGridPoints];
  InputFloat(&sMin, sMin, true, "minimum value for s-axis in distribution plot", kPlotFit);
  InputFloat(&sMax, sMax, true, "maximum value for s-axis in distribution plot", kPlotFit);
  std::vector<std::string> args = ScanViewerArgs(files, r, true);
  // The two s limits follow the scan count, which makes them the last arguments of this viewer.
  args.push_back(E(sMin));
  args.push_back(E(sMax));
  StartViewer(4, args);
}

// The smallest and largest scale * values[1..n] (0 and 0 without values).
void Extent(const float* values, int n, float scale, float* low, float* high) {
  *low = *high = 0;
  // values is one-based and may be null. The first value sets both ends, so purely positive data
  // does not keep a low of 0: 2000 and 5000 with scale 0.001 give 2 and 5.
  for (int j = 1; values && j <= n; ++j) {
    const float v = scale * values[j];
    if (j == 1 || v < *low) *low = v;
    if (j == 1 || v > *high) *high = v;
  }
}

// Needs no scans or data plot, only one of the two size-and-shape models; the limits come from the
// grids of the distribution.
void CmExtPlotSizeShapeDist(CommandWindow& w) {
  if (!bCsff0 && !bCsff0PlusDiscrete) return;
  if (!Present(5)) return;
  WriteSizeShapeDistFile();
  const int discrete = bCsff0PlusDiscrete ? 1 : 0;
  // The first flag that is set wins, in the order written, and 1 is left when none is. The kind
  // decides which axes are asked for below.
  const int kind = b2DShowMFf0 ? 2 : b2DShowRh ? 3 : b2DShowD ? 4 : b2DShowM ? 5 : 1;
  // All ten values are sent whatever the kind, and a pair that was not asked for stays 0. Kind 4,
  // for example, fills entries 0, 1, 8 and 9, so every axis keeps its fixed place.
  float range[10] = {};  // s, f/f0, M (kDa), Rh (nm), D (F): low and high each
  CommandWindow::PromptScope prompts(w);
  const auto ask = [](float* low, float* high, const char* axis, float lowDefault, float highDefault) {
    const std::string a = axis;
    *low = lowDefault;
    *high = highDefault;
    InputFloat(low, lowDefault, true, ("minimum value for " + a + " in distribution plot").c_str(), kPlotFit);
    InputFloat(high, highDefault, true, ("maximum value for " + a + " in distribution plot").c_str(),
               kPlotFit);
  };
  // Without a grid the proposed limits are 0 and 0 rather than a read through a null pointer.
  const bool grid = pMCDGrid && nMCDGridPoints > 0;
  // Kind 2 has M and f/f0 as its axes, so it is the one kind without an s range.
  if (kind != 2)
    ask(&range[0], &range[1], "s-axis", grid ? pMCDGrid[1] : 0, grid ? pMCDGrid[nMCDGridPoints] : 0);
  if (kind == 1 || kind == 2) {
    const bool ff0 = pMCDff0Grid && nFf0Grid > 0;
    ask(&range[2], &range[3], "ff0-axis", ff0 ? pMCDff0Grid[1] : 0, ff0 ? pMCDff0Grid[nFf0Grid] : 0);
  }
  float low = 0, high = 0;
  if (kind == 2 || kind == 5) {
    // The factor 0.001 brings the masses to the kDa of the prompt: 50000 becomes 50.
    Extent(pMCD2DM, nMCDsResolution2D, 0.001f, &low, &high);
    ask(&range[4], &range[5], "M-axis (kDa)", low, high);
  }
  if (kind == 3) {
    Extent(pMCD2DRh, nMCDsResolution2D, 1.0f, &low, &high);
    ask(&range[6], &range[7], "Rh-axis (nm)", low, high);
  }
  if (kind == 4) {
    // The factor 1e7 brings the values to the unit of the prompt: 6e-7 becomes 6.
    Extent(pMCD2DD, nMCDsResolution2D, 1e7f, &low, &high);
    ask(&range[8], &range[9], "D-axis (F)", low, high);
  }
  std::vector<std::string> args = {szTempFolder, std::to_string(kind), std::to_string(discrete)};
  for (float v : range) args.push_back(E(v));
  StartViewer(5, args);
}

// Needs neither scans nor a model and writes no data file; the picked path is the only argument
// after the viewer code.
void CmExtPlotBestStructure(CommandWindow& w) {
  if (!Present(6)) return;
  CommandWindow::PromptScope prompts(w);
  const PathParts data = SplitPath(szTmpParsFile);
  platform::FileDialogRequest request;
  request.title = "select filename for movie file";
  request.initialFolder = data.drive + data.dir;
  request.initialName = "*.*";
  const platform::FileDialogResult chosen = platform::dialogs().fileDialog(request);
  if (!chosen.ok || chosen.names.empty()) return;
  StartViewer(6, {chosen.path()});
}

}  // namespace

// ---- Vimbo --------------------------------------------------------------------------------------

// Starts Vimbo with option and file, not waited for.  missing names what was not found ("script",
// or "executable" for 899); with record the command line is first written to "lastcommand.txt" of
// the temp folder, and Vimbo is not started when that fails.
void StartVimbo(const char* option, const std::string& file, const char* missing, bool record) {
  const std::string exe = VimboExePath(szProgramFolder);
  // Tested before the launch so that a missing program gets its own message with the path that was
  // tried, apart from a launch that fails.
  if (!FileExists(exe.c_str())) {
    platform::MessageBox("Vimbo",
                         std::string("Can't seem to find Vimbo ") + missing + " at " + exe + " - Sorry!",
                         platform::Icon::None, platform::Buttons::OK, true);
    return;
  }
  const std::vector<std::string> args = {option, file};
  if (record) {
    // Folder and name are joined as they are, so szTempFolder has to end with a separator.
    const std::string path = szTempFolder + "lastcommand.txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    const std::string line = platform::CommandLineText(exe, args);
    // The file is closed even when the write failed, and the result of fclose counts too, because
    // buffered text may reach the disk only then.
    const bool written = f && std::fputs(line.c_str(), f) >= 0;
    const bool closed = f && std::fclose(f) == 0;
    if (!written || !closed) {
      ErrorBox(("\n\aAttention: could not open " + path).c_str(), 0);
      return;
    }
  }
  const platform::LaunchResult r = platform::launcher().launch({exe, args, "", false, ""});
  if (!r.started)
    platform::MessageBox("ERROR", "could not start the plotting program Vimbo (" + exe + "): " + r.error,
                         platform::Icon::Error, platform::Buttons::OK, true);
}

void VimboPlotDlsData(CommandWindow&) {
  // The writer stands last in the condition, so the file is written only when the scans are of the
  // right kind and the plot exists.
  if (nScans <= 0 || !bDLSData || !pDataPlot || !WriteDlsDataFile()) return;
  // The header of scan 1 decides for all scans. Without headers the option is "--idls".
  const bool field = pDLSHeaders && pDLSHeaders[1].bFieldACF;
  StartVimbo(field ? "--dls" : "--idls", szTempFolder + "dlsdata.dat", "script", false);
}

void VimboPlotSEData(CommandWindow&) {
  if (nScans <= 0 || !bEquilibriumData || !pDataPlot || !WriteSEDataFile()) return;
  StartVimbo("--sedfr", szTempFolder + "SEdata.dat", "script", false);
}

void CmVimboCsPlot(CommandWindow& w) {
  if (nScans <= 0 || !pDataPlot) return;
  if (bDLSData) {
    CommandWindow::PromptScope prompts(w);
    platform::MessageBox("Attention", "Vimbo distribution will be in log10(R/nM)", platform::Icon::None,
                         platform::Buttons::OK, true);
  }
  if (!WriteDistFile(true)) return;
  // The one start in this file that records its command line, so here a failure to write
  // "lastcommand.txt" also stops the plot.
  StartVimbo("--cofs", szTempFolder + "dist.txt", "executable", true);
}

void CmVimboDataPlot(CommandWindow& w) {
  if (nScans <= 0) return;
  if (bDLSData) return VimboPlotDlsData(w);
  if (bEquilibriumData) return VimboPlotSEData(w);
  // What is left here is neither light scattering nor equilibrium data. The two branches above
  // test pDataPlot themselves.
  if (!pDataPlot || !WriteSvdfrDataFile()) return;
  StartVimbo("--svdfr", szTempFolder + "svdfrdata.dat", "script", false);
}

namespace {

void CmVimboPlots(CommandWindow& w) {
  // CmVimboCsPlot may open a second PromptScope while this one is still open, so the scopes must
  // be able to nest.
  CommandWindow::PromptScope prompts(w);
  if (AskYes("Vimbo", "Vimbo for data, fit, and residuals?")) CmVimboDataPlot(w);
  if (bContinuousModel && AskYes("Vimbo", "Vimbo for c(s)?")) CmVimboCsPlot(w);
}

}  // namespace

// The handlers in the unnamed namespaces can be reached from other files only through these
// bindings; the Vimbo handlers outside them can also be called directly.
void BindExternalPlots(CommandWindow& w) {
  w.BindHandler(CM_PLOT_DATA_3D, CmPlotData3D);
  w.BindHandler(CM_MAKE_SEDIMENTATION_MOVIE, CmMakeSedimentationMovie);
  w.BindHandler(CM_EXT_PLOT_DATA_FIT_RES, CmExtPlotDataFitRes);
  w.BindHandler(CM_EXT_PLOT_DATA_FIT_RES_DIST, CmExtPlotDataFitResDist);
  w.BindHandler(CM_EXT_PLOT_SIZE_SHAPE_DIST, CmExtPlotSizeShapeDist);
  w.BindHandler(CM_EXT_PLOT_BEST_STRUCTURE, CmExtPlotBestStructure);
  w.BindHandler(CM_VIMBO_CS_PLOT, CmVimboCsPlot);
  w.BindHandler(CM_VIMBO_DATA_PLOT, CmVimboDataPlot);
  w.BindHandler(CM_VIMBO_PLOTS, CmVimboPlots);
}
