// The measurement sets of the Protein Solutions software: one ".dlsdat" file per measurement,
// "%05d.dlsdat", and an average file, in the folder of the chosen output.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "distrib/dls_converters.h"
#include "distrib/dls_export_text.h"
#include "scandata/text_words.h"

namespace {

// The software's headers between "Measurement number k" and its pairs: 26 characters after the
// marker's own text (a line end, "Time (sec)   Coefficient" and a line end).
constexpr std::size_t kPairsAfterMarker = 26;

std::string MeasurementMarker(int k) { return "Measurement number " + std::to_string(k); }

// Only the folder of output is used, not its file name; measurement 12 becomes "00012.dlsdat"
// there.
std::string MeasurementFile(const std::string& output, int k) {
  char name[32];
  std::snprintf(name, sizeof name, "%05d.dlsdat", k);
  return FolderOfPath(output) + name;
}

// Counts matches that do not overlap, going on behind each one. what must not be empty, or the
// search would stay in place for ever.
int CountOccurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The channels (lag, value - 1) of measurement k into set.
bool ReadMeasurementPairs(const std::string& text, const char* input, int k, int channels,
                          ConvertedDlsSet* set, std::string* why) {
  const std::string marker = MeasurementMarker(k);
  // The first match is taken, and "Measurement number 1" is also the beginning of "Measurement
  // number 10". The blocks therefore have to stand in ascending order.
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) {
    *why = MissingKey(marker);
    return false;
  }
  const std::size_t start = at + marker.size() + kPairsAfterMarker;
  // A marker close to the end of the text can put start beyond it. The limit keeps the position
  // valid, and the first read then fails as a cut export.
  ExportWords words(text, std::min(start, text.size()));
  for (int c = 1; c <= channels; ++c) {
    double lag = 0, value = 0;
    if (!words.Number(&lag) || !words.Number(&value)) {
      *why = CutShort(
          text, input,
          marker + " ends after " + std::to_string(c - 1) + " of " + std::to_string(channels) + " channels");
      return false;
    }
    // The lag is stored as the file gives it, while 1 is taken off the value: 1.85 becomes 0.85.
    set->Add(lag, value - 1);
  }
  return true;
}

// The three columns of a table row that go into a header, still as the numbers of the file; the
// callers convert them.
struct TableRow {
  double time = 0, temperature = 0, intensity = 0;
};

// The measurement table after the column title "SOS": as many rows as line ends between the title
// and the first end character after it, less one; each row of width numbers, the time, temperature
// and intensity at the given positions (1-based).
bool ReadMeasurementTable(const std::string& text, const char* input, char end, int width, int timeAt,
                          int temperatureAt, int intensityAt, std::vector<TableRow>* rows, std::string* why) {
  const std::size_t title = text.find("SOS");
  if (title == std::string::npos) {
    *why = MissingKey("SOS");
    return false;
  }
  // The first end character behind the title closes the table, so it must not occur in the column
  // titles or in the rows.
  const std::size_t stop = text.find(end, title);
  if (stop == std::string::npos) {
    *why = std::string("no \"") + end + "\" after the measurement table";
    return false;
  }
  // The line end of the title line is the one taken off: a title line and two rows, with the end
  // character starting the next line, hold three line ends and give n = 2.
  const int n = static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(title),
                                            text.begin() + static_cast<std::ptrdiff_t>(stop), '\n')) -
                1;
  if (n < 1) {
    *why = "no rows in the measurement table";
    return false;
  }
  ExportWords words(text, title + 3);
  // Index 0 stays unused so that the column positions can be used as they are; they must lie in
  // 1..width.
  std::vector<double> row(static_cast<std::size_t>(width) + 1);
  for (int r = 1; r <= n; ++r) {
    // A row is the next width numbers in sequence, not a line of text. A width that differs from
    // the table's would shift the columns of the rows after it.
    for (int c = 1; c <= width; ++c)
      if (!words.Number(&row[c])) {
        *why = CutShort(text, input, "the measurement table ends in row " + std::to_string(r));
        return false;
      }
    rows->push_back({row[timeAt], row[temperatureAt], row[intensityAt]});
  }
  return true;
}

// The header fields that are the same for each measurement of an export. The intensity 1 stays
// where the export has no count rate; callers with a table overwrite it. Time and temperature are
// left to the callers.
DlsHeader Optics(float refractiveIndex, float viscosity, float angle, float wavelength) {
  DlsHeader h;
  h.xMeanIntensity = 1;
  h.xRefractiveIndex = refractiveIndex;
  h.xViscosity = viscosity;
  h.xAngle = angle;
  h.xWavelength = wavelength;
  return h;
}

// Writes every set (WriteConvertedSets); returns the number written.
int WriteAll(const std::vector<std::pair<std::string, ConvertedDlsSet>>& files, std::string* why) {
  DlsOutputFiles out;
  // out keeps the addresses of the sets inside files, so the loop binds references and not copies,
  // and files must live until the write returns.
  for (const auto& [path, set] : files) out.emplace_back(path, &set);
  return WriteConvertedSets(out, why);
}

bool CheckArguments(const char* input, const char* output, int channels, std::string* text,
                    std::string* why) {
  if (!output || !*output || !ReadExportText(input, *text)) {
    *why = UnreadableExportReason(input);
    return false;
  }
  // With no channels the read loops would not run and the sets would come out without points.
  if (channels < 1) {
    *why = "no channels";
    return false;
  }
  return true;
}

}  // namespace

// Collects the sets of the whole export before anything is written, so a block that ends early
// stops the conversion without leaving the first files behind. The export supplies only lags and
// values; optics and temperature come from the caller.
int ConvertDlsPSv4(const char* input, const char* output, float refractiveIndex, float viscosity,
                   float wavelength, float angle, float temperature, int channels, std::string* why) {
  std::string text, reason;
  if (!CheckArguments(input, output, channels, &text, &reason)) return NothingConverted(why, reason);
  // The count also sets the numbers looked for below, so the markers have to run from 1 to n
  // without a gap.
  const int n = CountOccurrences(text, "Measurement number ");
  if (n < 1) return NothingConverted(why, MissingKey("Measurement number 1"));
  std::vector<std::pair<std::string, ConvertedDlsSet>> files;
  for (int k = 1; k <= n; ++k) {
    ConvertedDlsSet set;
    set.header = Optics(refractiveIndex, viscosity, angle, wavelength);
    set.header.xTemperature = temperature;
    // This path reads no clock time; the measurement's number serves as its time.
    set.header.xTime = k;
    set.description = input;
    if (!ReadMeasurementPairs(text, input, k, channels, &set, &reason)) return NothingConverted(why, reason);
    files.emplace_back(MeasurementFile(output, k), std::move(set));
  }
  ConvertedDlsSet average;
  average.header = Optics(refractiveIndex, viscosity, angle, wavelength);
  average.header.xTemperature = temperature;
  average.description = input;
  // The reference points into files and is valid only until the next emplace_back, which may move
  // the elements. The loop below is its last use.
  const ConvertedDlsSet& last = files.back().second;
  for (int c = 1; c <= channels; ++c) {
    double sum = 0;
    for (const auto& file : files) sum += file.second.values[c];
    // Channels are averaged by position, with the lags of the last measurement, which presumes the
    // same lags in each one. Values 0.80 and 0.84 give 0.82.
    average.Add(last.lags[c], sum / n);
  }
  files.emplace_back(FolderOfPath(output) + "average.dlsdat", std::move(average));
  return WriteAll(files, why);
}

// The table decides how many measurements there are, and its row k is joined with the block
// "Measurement number k"; a row without a block stops the conversion before anything is written.
// No average file is made here.
int ConvertDlsPS99v520(const char* input, const char* output, float refractiveIndex, float viscosity,
                       int channels, float angle, float wavelength, std::string* why) {
  std::string text, reason;
  if (!CheckArguments(input, output, channels, &text, &reason)) return NothingConverted(why, reason);
  std::vector<TableRow> rows;
  // The table ends at the first M, the letter that the block markers begin with.
  if (!ReadMeasurementTable(text, input, 'M', 17, 2, 14, 15, &rows, &reason))
    return NothingConverted(why, reason);
  std::vector<std::pair<std::string, ConvertedDlsSet>> files;
  for (int k = 1; k <= static_cast<int>(rows.size()); ++k) {
    const TableRow& row = rows[static_cast<std::size_t>(k - 1)];
    ConvertedDlsSet set;
    set.header = Optics(refractiveIndex, viscosity, angle, wavelength);
    set.header.xTime = Truncate<long>(row.time);
    set.header.xTemperature = static_cast<float>(row.temperature);
    set.header.xMeanIntensity = static_cast<float>(row.intensity);
    set.description = input;
    if (!ReadMeasurementPairs(text, input, k, channels, &set, &reason)) return NothingConverted(why, reason);
    files.emplace_back(MeasurementFile(output, k), std::move(set));
  }
  return WriteAll(files, why);
}

// Here the measurements are columns of one block and not blocks of their own: each channel has its
// lag, n values and their average. The block is read across into one set per column, and the
// headers are then filled from the table rows. Without wholeTimeCourse only the average is
// written, but the whole block is still read and checked.
int ConvertDlsPS99v526(const char* input, const char* output, float refractiveIndex, float viscosity,
                       int channels, bool wholeTimeCourse, std::string* why) {
  std::string text, reason;
  if (!CheckArguments(input, output, channels, &text, &reason)) return NothingConverted(why, reason);
  double wavelength = 0, angle = 0;
  if (!NumberRightAfterKey(text, "Laser Wavelength (A)   =", &wavelength))
    return NothingConverted(why, MissingKey("Laser Wavelength (A)   ="));
  if (!NumberRightAfterKey(text, "Scattering Angle (deg) =", &angle))
    return NothingConverted(why, MissingKey("Scattering Angle (deg) ="));
  std::vector<TableRow> rows;
  if (!ReadMeasurementTable(text, input, '-', 11, 2, 8, 9, &rows, &reason))
    return NothingConverted(why, reason);
  const int n = static_cast<int>(rows.size());
  const std::size_t block = text.find("Coefficients (Ave)");
  if (block == std::string::npos) return NothingConverted(why, MissingKey("Coefficients (Ave)"));

  // The wavelength changes from angstrom to metre: 6330 becomes 6.33e-7.
  const DlsHeader optics =
      Optics(refractiveIndex, viscosity, static_cast<float>(angle), static_cast<float>(wavelength * 1e-10));
  // Columns 1..n the measurements, n + 1 their average.
  std::vector<ConvertedDlsSet> columns(static_cast<std::size_t>(n) + 2);
  ExportWords words(text, block + std::string_view("Coefficients (Ave)").size());
  for (int c = 1; c <= channels; ++c) {
    double lag = 0;
    if (!words.Number(&lag))
      return NothingConverted(why, CutShort(text, input,
                                            "the coefficients end after " + std::to_string(c - 1) + " of " +
                                                std::to_string(channels) + " channels"));
    // A channel takes n + 2 numbers from the stream, five for three measurements. A wrong n would
    // make a value pass for the next lag.
    for (int k = 1; k <= n + 1; ++k) {
      double value = 0;
      if (!words.Number(&value))
        return NothingConverted(
            why, CutShort(text, input, "the coefficients end in channel " + std::to_string(c)));
      columns[static_cast<std::size_t>(k)].Add(lag, value - 1);
    }
  }

  std::vector<std::pair<std::string, ConvertedDlsSet>> files;
  double time = 0, temperature = 0, intensity = 0;
  for (int k = 1; k <= n; ++k) {
    const TableRow& row = rows[static_cast<std::size_t>(k - 1)];
    // The sums come before the continue, because the average needs them even when the single
    // measurements are not written.
    time += row.time;
    temperature += row.temperature;
    intensity += row.intensity;
    if (!wholeTimeCourse) continue;
    ConvertedDlsSet& set = columns[static_cast<std::size_t>(k)];
    set.header = optics;
    set.header.xTime = Truncate<long>(row.time);
    set.header.xTemperature = static_cast<float>(row.temperature);
    set.header.xMeanIntensity = static_cast<float>(row.intensity);
    set.description = input;
    // The set is moved out, so this column must not be read again; the average has a column of its
    // own.
    files.emplace_back(MeasurementFile(output, k), std::move(set));
  }
  ConvertedDlsSet& average = columns[static_cast<std::size_t>(n) + 1];
  average.header = optics;
  // The curve of the average is the file's own last column, while its time, temperature and
  // intensity are means over the rows. n is at least 1 here, as ReadMeasurementTable fails on a
  // table without rows.
  average.header.xTime = Truncate<long>(time / n);
  average.header.xTemperature = static_cast<float>(temperature / n);
  average.header.xMeanIntensity = static_cast<float>(intensity / n);
  average.description = input;
  files.emplace_back(FolderOfPath(output) + "average.dlsdat", std::move(average));
  return WriteAll(files, why);
}
