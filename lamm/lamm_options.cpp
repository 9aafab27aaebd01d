/*
 * Saves the numerical options as a list of numbers, reads them back, and switches the loaded scan
 * headers between two kinds of analysis time. The options table is expanded three times here: into
 * a compile-time check of the entries, into Store calls that fill an array, and into Take calls
 * that copy the numbers read into the globals. Store and Take must agree on each form. Reading the
 * options changes the flag bTimesFromW2t but no scan header; the headers get new times when one of
 * the two Apply functions runs.
 */
#include "lamm/lamm_options.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "lamm/globals.h"
#include "numerics/cvector.h"
#include "numerics/globals.h"
#include "platform/core/file_reading.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

void Log(const LammDebugLog& log, const char* text) {
  if (log) log(text);
}

// The integer part of a stored number, kept inside the range of int.
int IntFromFile(float value) {
  if (!(value > static_cast<float>(INT_MIN))) return value < 0 ? INT_MIN : 0;  // also NaN
  // As a float INT_MAX rounds up to 2147483648, one more than an int holds, so the test needs >=
  // to keep that value away from the cast.
  if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

// The file's entries, one row of the options table each.
constexpr bool EntriesFitTheFile() {
  bool taken[kLammOptionsFileEntries] = {};
  for (int entry : {
#define LAMM_ENTRY(name, type, start, entry, form, change) entry,
           LAMM_OPTION_FIELDS(LAMM_ENTRY)
#undef LAMM_ENTRY
       }) {
    // Rows outside the file share the entry -1, which must not count as a duplicate.
    if (entry < 0) continue;
    if (entry >= kLammOptionsFileEntries || taken[entry]) return false;
    taken[entry] = true;
  }
  return true;
}
static_assert(EntriesFitTheFile(), "every file entry belongs to one option and lies in the file");

// Log10 turns 1e-6 into -6, so a level too small for the six decimals of "%f" still survives in
// the file.
template <int kEntry, LammOptionForm kForm, class T>
void Store(T value, float* file) {
  // For entry -1 the body is discarded at compile time, so no negative index is formed.
  if constexpr (kEntry >= 0) {
    if constexpr (kForm == LammOptionForm::Flag || kForm == LammOptionForm::PositiveFlag)
      file[kEntry] = value ? 1.0f : 0.0f;
    else if constexpr (kForm == LammOptionForm::Log10)
      file[kEntry] = static_cast<float>(std::log10(value));
    else
      file[kEntry] = static_cast<float>(value);
  }
}

template <int kEntry, LammOptionForm kForm, class T>
void Take(const float* file, std::uint32_t count, T& value) {
  if constexpr (kEntry >= 0) {
    // An accepted file may hold 30 numbers while 31 are written, so this test matters for a row
    // placed at entry 30; its option then keeps its value.
    if (static_cast<std::uint32_t>(kEntry) >= count) return;
    const float v = file[kEntry];
    if constexpr (kForm == LammOptionForm::Flag)
      value = v == 1.0f ? 1 : 0;  // flags count as set only when stored as exactly 1
    else if constexpr (kForm == LammOptionForm::PositiveFlag)
      value = v > 0.0f ? 1 : 0;
    else if constexpr (kForm == LammOptionForm::WholeNumber)
      value = IntFromFile(v);
    else if constexpr (kForm == LammOptionForm::Log10)
      value = std::pow(10.0, static_cast<double>(v));
    else
      value = static_cast<T>(v);
  }
}

}  // namespace

bool SaveLammEqParameterPreferences(const std::string& path, const LammDebugLog& log) {
  Log(log, "\nEnter SaveLammEqParameterPreferences");
  float values[kLammOptionsFileEntries] = {};  // the spare entries stay 0
#define LAMM_STORE(name, type, start, entry, form, change) Store<entry, LammOptionForm::form>(name, values);
  LAMM_OPTION_FIELDS(LAMM_STORE)
#undef LAMM_STORE
  CVector file;
  for (float v : values) file.Append(v);
  const bool written = file.WriteToFile(path.c_str()) == 1;
  Log(log, " --> done.");
  return written;
}

bool ReadLammEqParameterPreferences(const std::string& path, const LammDebugLog& log) {
  Log(log, "\nEnter ReadLammEqParameterPreferences");
  // A missing file is the normal first start: no message, the start values stay.
  if (!platform::RegularFileOpens(path)) return false;
  CVector file;
  file.ReadFromFile(path.c_str());
  if (file.count < static_cast<std::uint32_t>(kLammOptionsFileMinimum)) return false;
#define LAMM_TAKE(name, type, start, entry, form, change) \
  Take<entry, LammOptionForm::form>(file.data, file.count, name);
  LAMM_OPTION_FIELDS(LAMM_TAKE)
#undef LAMM_TAKE
  bRampOmega = bTimesFromW2t ? 0 : 1;  // not stored: the opposite of the times from omega^2 t
  Log(log, " --> done.");
  return true;
}

double AnalysisTimeFromW2t(double w2t, float rpm) {
  // The negated comparison also sends a NaN speed to -1.
  if (!(rpm > 0.0f)) return -1.0;
  // 60000 rpm is about 6283 rad/s, so an omega^2 t of 3.95e10 gives about 1000 s.
  const double omega = static_cast<double>(rpm) * PI / 30.0;
  return w2t / (omega * omega);
}

void ApplyW2tScanTimes() {
  if (bElectrophoresisData || bDLSData || !LoadedScans().HasHeaders()) return;
  for (int i = 1; i <= nScans; ++i) {
    // A header without a speed would give an infinite time; such a scan keeps the one it has.
    const double t = AnalysisTimeFromW2t(LoadedScans().W2t(i), LoadedScans().Header(i).fRpm);
    if (t >= 0.0) EditLoadedScans().Header(i).dTime = t;
  }
}

void ApplyRecordedScanTimes() {
  if (bElectrophoresisData || bDLSData || !LoadedScans().HasHeaders()) return;
  for (int i = 1; i <= nScans; ++i) EditLoadedScans().Header(i).dTime = LoadedScans().Header(i).dRecordedTime;
}

// bRampOmega is not touched, so undoing SetScanTimesFromW2t here leaves both flags at 0.
void RestoreRecordedScanTimes() {
  if (!bTimesFromW2t) return;
  bTimesFromW2t = 0;
  ApplyRecordedScanTimes();
}

void ClearRotorRampOption() { bRampOmega = 0; }

void SetScanTimesFromW2t() {
  ClearRotorRampOption();
  bTimesFromW2t = 1;
  ApplyW2tScanTimes();
}
