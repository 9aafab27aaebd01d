// The per-step output of a Lamm solution: status lines, the profile at each scan time (optionally
// composed as a scanning absorbance optics would record it, travelling from meniscus to bottom
// while the solution changes, and blurred by its radial resolution), the live profile, the
// co-solute scans, and the object's own diagnostic log.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "numerics/interpolation.h"
#include "platform/core/error_box.h"
#include "platform/core/gui_thread.h"
#include "platform/core/services.h"
#include "scandata/scan_header.h"
#include "scandata/scanfile_format.h"

namespace {

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// Species 1 to 4 have their own colours; other numbers keep the black set first.
void LammSpeciesColour(int species, int* red, int* green, int* blue) {
  *red = *green = *blue = 0;
  switch (species) {
    case 1:
      *red = 150, *blue = 150;
      break;
    case 2:
      *green = 255;
      break;
    case 3:
      *blue = 255;
      break;
    case 4:
      *green = 150, *blue = 150;
      break;
    default:
      break;
  }
}

void DrawLammStatusLines(LammLiveView& view, const LammStatusLines& lines) {
  view.DrawStatusText(10, 70, lines.dt);
  view.DrawStatusText(10, 90, lines.steps);
  view.DrawStatusText(10, 110, lines.time);
  view.DrawStatusText(10, 130, lines.ri);
}

LammStatusLines FormatLammStatusLines(const LammStatusValues& v) {
  char amount[96];
  if (v.trackAmount)
    std::snprintf(amount, sizeof amount, "t = %.0f sec (M=%f) ", v.t, v.amount);
  else
    std::snprintf(amount, sizeof amount, "t = %.0f sec  ", v.t);
  char steps[32];
  std::snprintf(steps, sizeof steps, "#it = %d   ", v.steps);
  // The text called amount is the time line, so it takes the third place, after the steps.
  return {Format("dt = %f sec  ", v.dt), steps, amount, Format("ri=%f  ", v.ri)};
}

// Fits and simplex runs post nothing. On the GUI thread the lines are drawn at once; a worker only
// publishes numbers and leaves formatting and drawing to the GUI.
void CLammIdeal::PostStatusLines(double ri) {
  if (!CLbLiveOutput || !CLpWindow || CLbInFit || CLbInDistributionSimplex) return;
  const LammStatusValues values{CLxDt, CLnSteps, CLxT, CLbTrackTotalAmount != 0, CLxTotalAmount, ri};
  if (platform::IsGuiThread()) {
    DrawLammStatusLines(*CLpWindow, FormatLammStatusLines(values));
    return;
  }
  // A worker hands its numbers over; newer ones replace those the GUI has not drawn yet.
  if (CLpStatusChannel) CLpStatusChannel->Publish(values);
}

void CLammIdeal::ShowLiveRow(const float* radii, const float* row, int n) {
  if (!CLbLiveOutput || !CLpWindow || !CLpLivePlot || CLbInFit || CLbInDistributionSimplex) return;
  int red, green, blue;
  LammSpeciesColour(CLnSpecies, &red, &green, &blue);
  // The input arrays count from 1, so element 0 is skipped. The copies are moved into the closure,
  // which then no longer depends on the solver's row; view and plot are plain pointers and must
  // still exist when it runs.
  std::vector<float> x(radii + 1, radii + n + 1), y(row + 1, row + n + 1);
  LammLiveView* view = CLpWindow;
  CWINPlot* plot = CLpLivePlot;
  platform::RunOnGui([view, plot, x = std::move(x), y = std::move(y), red, green, blue] {
    view->PlayLiveCurve(plot, x, y, red, green, blue);
  });
}

// Takes the solution from one time step to the next output. Before the output time only the status
// is posted. From then on the profile is copied whole or band by band, and once complete it is
// blurred if asked, interpolated onto the scan's radii and shown. The last part sets the time of
// the next check or ends the run. One call finishes at most one scan; if the next output time has
// passed too, the next call deals with it.
void CLammIdeal::CLEachIterationOutput(double ri) {
  PostStatusLines(ri);
  if (CLbRunning && !GuardRun()) return;
  if (CLnNextOutput > CLnScans) return;  // every scan is done; the run goes on toward equilibrium
  // Clearing the band counters makes the coming scan start at its first band.
  if (CLxT < CLxNextOutputTime) {
    CLnCompositeDone = CLnCompositeBand = CLnCompositeStep = 0;
    CLxCompositeTime = 0;
    return;
  }
  // A key ends the run, but this call still carries on with the output that is due.
  if (KeyPressed()) {
    CLbRunning = false;
    CLbInterrupted = true;
  }
  const bool movingHat = !CLbConcDepEngine && !CLbClaverie && CLbMovingHat;
  // The radii of a moving grid must be brought up to date before they are compared with the
  // scanner position or used for interpolation.
  if (movingHat) UpdateGridRadii();

  const int n = CLnGrid;
  const double scanTime = CLxNextOutputTime;
  double interval = 0;
  bool complete = true;
  if (!CLbSimTimeResolution || !(CLxScannerSpeed > 0) || CLxCompositeSteps <= 2) {
    std::copy(CLpC + 1, CLpC + n + 1, CLpOutputProfile + 1);
  } else {
    // From cm/min to cm/s: 2.43 becomes 0.0405, so a 1.2 cm column takes about 29.6 s. With 10
    // steps the interval is about 2.96 s and each band 0.12 cm wide.
    const double v = CLxScannerSpeed / 60.0;
    CLxScanDuration = (CLxBottom - CLxMeniscus) / v;
    interval = CLxScanDuration / CLxCompositeSteps;
    CLxCompositeRadius = CLxMeniscus + (CLnCompositeStep + 1) * interval * v;
    // Copies the grid points between the last one done and the scanner position; with all set it
    // goes on to the last point. The band's size is taken before CLnCompositeDone moves, as it is
    // the difference of the two.
    auto copyBand = [this, n](bool all) {
      int i = CLnCompositeDone + 1;
      for (; i <= n && (all || CLpR[i] < CLxCompositeRadius); ++i) CLpOutputProfile[i] = CLpC[i];
      CLnCompositeBand = i - 1 - CLnCompositeDone;
      CLnCompositeDone = i - 1;
    };
    // The small allowance lets a step that lands on the check time count despite rounding.
    const bool due = CLxT >= scanTime + CLxCompositeTime + interval - 1e-10;
    if (CLnCompositeStep == 0) {
      CLnCompositeDone = 0;
      copyBand(false);
      // Zeros the part not scanned yet, so that no values of the previous scan remain there.
      std::fill(CLpOutputProfile + CLnCompositeDone + 1, CLpOutputProfile + n + 1, 0.0);
      CLxCompositeTime = CLxT - scanTime + interval;
      CLnCompositeStep = 1;
      complete = false;
    } else if (CLnCompositeStep < CLxCompositeSteps - 1) {
      if (due) {
        copyBand(false);
        CLxCompositeTime += interval;
        ++CLnCompositeStep;
      }
      complete = false;
    } else if (due) {
      // The last band ignores the radius test: its edge is the bottom itself, and a grid point
      // lying exactly there would fail the "less than". With 10 steps this is the band at
      // CLnCompositeStep 9.
      copyBand(true);
      CLxCompositeTime += interval;
      ++CLnCompositeStep;
    } else {
      complete = false;
    }
  }
  CLbCompositeInProgress = !complete;

  const int scan = CLpScanOrder[CLnNextOutput];
  if (complete) {
    // Blurring comes before interpolation and waits for the complete profile, since a half-filled
    // one would mix zeros into the averages.
    if (CLbSimRadialResolution) SmoothOutputProfile(n, CLxRadialResolution, CLpR, CLpOutputProfile);
    const float* radii;
    int points;
    float* row = ScanRow(scan, &radii, &points);
    if (row && radii) {
      // A fixed grid onto the common radii meets the same abscissae at every scan.
      if (!movingHat && !CLbPerScanRadii)
        CLOutputPlan.Interpolate(points, radii, row, n, CLpR, CLpOutputProfile);
      else
        InterpolateMonotoneCubicFD(points, radii, row, n, CLpR, CLpOutputProfile);
      ShowLiveRow(radii, row, points);
    }
    // Only the solution of species 1 passes, so the other species neither show nor save the
    // co-solute.
    if (CosoluteActive() && !CLbInFit && !CLbInDistributionSimplex && CLpCosoluteR && CLpCosoluteC &&
        CLnCosoluteGrid > 0 && CLnSpecies == 1) {
      const int m = CLpCosolute ? CLpCosolute->m : CLnCosoluteGrid;
      std::vector<float> cr(static_cast<std::size_t>(m) + 1), cc(static_cast<std::size_t>(m) + 1);
      for (int i = 1; i <= m; ++i) {
        cr[i] = static_cast<float>(CLpCosoluteR[i]);
        cc[i] = static_cast<float>(CLpCosoluteC[i]);
      }
      if (CLbShowCosolute && CLpLivePlot && CLpWindow) {
        LammLiveView* view = CLpWindow;
        CWINPlot* plot = CLpLivePlot;
        // Copies without the unused element 0; cr and cc stay whole because WriteScanFile below
        // still needs them.
        std::vector<float> x(cr.begin() + 1, cr.end()), y(cc.begin() + 1, cc.end());
        platform::RunOnGui(
            [view, plot, x = std::move(x), y = std::move(y)] { view->PlayLiveCurve(plot, x, y, 0, 0, 255); });
      }
      if (CLbSaveCosoluteScans && !CLpCosoluteFolder.empty() && CLpScanHeaders) {
        // The folder text names the directory when it ends in a separator.
        const std::string probe = CLpCosoluteFolder + "1";
        // Whatever follows the last separator is dropped: "out/" and "out/run" both give "out/",
        // and a plain "run" gives an empty directory part.
        const std::size_t cut = probe.find_last_of("/\\");
        const std::string dir = cut == std::string::npos ? std::string() : probe.substr(0, cut + 1);
        char name[32];
        // The file is numbered by output position, the header is picked by scan index; the two
        // differ when CLpScanOrder is not in sequence. This must run before CLnNextOutput is
        // advanced below.
        std::snprintf(name, sizeof name, "comp2_%d.r00", CLnNextOutput);
        WriteScanFile((dir + name).c_str(), m, cr.data(), cc.data(), nullptr, "component 2", 0,
                      &CLpScanHeaders[scan]);
      }
    }
  }

  if (!complete) {
    CLbAdvanceScan = false;
    // The same sum as in the test for a due band, so the next check falls on the moment the band
    // can be copied.
    CLxNextCheckTime = scanTime + CLxCompositeTime + interval;
    CLbOutputDue = true;
  } else if (CLnNextOutput < CLnScans) {
    CLbAdvanceScan = true;
  } else {
    CLbAdvanceScan = false;
    // Past the last position: nothing is left for an early stop to fill.
    CLnNextOutput = CLnScans + 1;
    if (CLbRunToEquilibrium) {
      CLxNextOutputTime = 1e8;
      CLbOutputDue = false;
    } else {
      CLbRunning = false;
    }
  }
  if (CLbAdvanceScan) {
    // The position moves first, because ScanOutputTime is asked for the new scan.
    ++CLnNextOutput;
    CLxNextOutputTime = ScanOutputTime(CLnNextOutput);
    CLbOutputDue = true;
    CLxNextCheckTime = CLxNextOutputTime;
    CLnCompositeDone = CLnCompositeBand = CLnCompositeStep = 0;
    CLxCompositeTime = 0;
    CLbCompositeInProgress = false;
  }
}

namespace {

// Optical radial resolution of absorbance data: the light reaching the detector is averaged over
// a Gaussian slit, so transmissions (not absorbances) are averaged.
template <class T>
void SmoothAbsorbance(int n, double width, const T* radii, T* values) {
  // A width of 0.008 gives a sigma of about 0.0034 and a reach of about 0.0068, where the weight
  // has fallen to exp(-4), about 0.018.
  const double sigma = width * 0.42462845010615713;
  const double reach = 2 * sigma;
  std::vector<double> transmission(static_cast<std::size_t>(n) + 1), result(values, values + n + 1);
  // Averaging light differs from averaging absorbance: 0 and 2 in equal parts transmit 1 and 0.01,
  // mean 0.505, which is an absorbance of about 0.30 and not 1.
  for (int j = 1; j <= n; ++j) transmission[j] = std::pow(10.0, -static_cast<double>(values[j]));
  for (int i = 1; i <= n; ++i) {
    // Values of 100 or more, and NaN, stay as they are, because result starts as a copy of the
    // input.
    if (!(values[i] < 100)) continue;
    double sumW = 0, sumT = 0;
    const double ri = radii[i];
    // Both loops walk outward from point i and stop at the first point out of reach, so the radii
    // must be sorted.
    for (int j = i; j >= 1 && std::fabs(radii[j] - ri) <= reach; --j) {
      const double w = std::exp(-(radii[j] - ri) * (radii[j] - ri) / (sigma * sigma));
      sumW += w;
      sumT += w * transmission[j];
    }
    for (int j = i + 1; j <= n && std::fabs(radii[j] - ri) <= reach; ++j) {
      const double w = std::exp(-(radii[j] - ri) * (radii[j] - ri) / (sigma * sigma));
      sumW += w;
      sumT += w * transmission[j];
    }
    // A zero width makes the weights NaN, the test fails and the value is kept.
    if (sumW > 0 && sumT > 0) result[i] = -std::log10(sumT / sumW);
  }
  // Written back only after the last average, so no point is blurred from values already blurred.
  for (int i = 1; i <= n; ++i) values[i] = static_cast<T>(result[i]);
}

}  // namespace

void CLammIdeal::SmoothOutputProfile(int n, double width, const double* radii, double* values) {
  SmoothAbsorbance(n, width, radii, values);
}

void CLammIdeal::SmoothScanRow(int n, float width, const float* radii, float* values) {
  SmoothAbsorbance(n, width, radii, values);
}

void CLammIdeal::DebugLog(const char* text) {
  // Without a file name set beforehand, the first call makes one from the thread number, which
  // keeps the logs of different threads apart.
  if (!CLbDebugFileStarted && CLpDebugFileName.empty()) {
    char name[64];
    std::snprintf(name, sizeof name, "debug_t%d.txt", CLnThread);
    CLpDebugFileName = platform::ProgramFolder() + "temp/" + name;
    char opening[160];
    std::snprintf(opening, sizeof opening,
                  "starting new debugging session for Lamm equation s = %.4f S, D = %.3f F", CLxS,
                  CLxD * 1e7);
    CLpDebugText = opening;  // the first entry of the file
  }
  // The first successful opening starts the file afresh and later ones append. Closing after each
  // entry leaves the text in the file even if the run breaks off. The flag is set only after a
  // write, so a failed opening is tried again with "w".
  auto write = [this](const std::string& entry) {
    std::FILE* f = std::fopen(CLpDebugFileName.c_str(), CLbDebugFileStarted ? "a" : "w");
    if (!f) {
      char message[400];
      std::snprintf(message, sizeof message, "\n\aAttention: could not open %s to write debugging info",
                    CLpDebugFileName.c_str());
      ErrorBox(message, 0);
      return;
    }
    std::fputs(entry.c_str(), f);
    std::fflush(f);
    std::fclose(f);
    CLbDebugFileStarted = true;
  };
  // Waiting text goes out first to keep the entries in order; a null text just writes what is
  // waiting.
  if (!CLpDebugText.empty()) {
    write(CLpDebugText);
    CLpDebugText.clear();
  }
  if (text) write(text);
}
