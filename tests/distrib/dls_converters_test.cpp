// The converters of light-scattering exports: small exports written here from the formats'
// description, the files they make compared byte for byte (each export also with CR LF and with
// lone CR line ends, which must give the same files), the rules of each format (blocks, keys,
// positions, sets of measurements), exports that lack a key or end early (nothing written, the
// reason named), and real multi-angle exports of an ALV correlator when they are at hand.

#include "distrib/dls_converters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "distrib/dls_export_text.h"
#include "numerics/nrutil.h"
#include "scandata/dlsdat_format.h"
#include "scandata/globals.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

namespace fs = std::filesystem;

// One point line of a ".dlsdat" file, from the printed lag and value.
std::string P(const char* lag, const char* value) { return std::string("   ") + lag + "  " + value + " \n"; }

std::string WithLineEnds(const std::string& text, const std::string& end) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += end;
    else
      out += c;
  }
  return out;
}

// The files a conversion leaves in its folder, by name.
using Files = std::map<std::string, std::string>;

class DlsConverters : public ::testing::Test {
 protected:
  void TearDown() override { bDlsLagsInSeconds = 0; }

  // Runs convert(input, output) on the export in a fresh folder and returns what it wrote; the
  // result of convert goes to *written, the reason to *why.
  Files Convert(const std::string& exportText,
                const std::function<int(const char*, const char*, std::string*)>& convert,
                int* written = nullptr, std::string* why = nullptr,
                const std::string& outputName = "00001.dlsdat") {
    const fs::path folder = base_.path() / ("run" + std::to_string(++runs_));
    fs::create_directories(folder / "out");
    const std::string input = (folder / "export.txt").string();
    testkit::WriteFile(input, exportText);
    std::string reason;
    const int result = convert(input.c_str(), (folder / "out" / outputName).string().c_str(), &reason);
    if (written) *written = result;
    if (why) *why = reason;
    Files files;
    for (const auto& entry : fs::directory_iterator(folder / "out"))
      files[entry.path().filename().string()] = testkit::ReadFile(entry.path().string());
    lastInput_ = input;
    return files;
  }

  // The same export with LF, CR LF and lone CR line ends gives the same files, and these.
  void ExpectFiles(const std::string& exportText,
                   const std::function<int(const char*, const char*, std::string*)>& convert,
                   const Files& expected, const std::string& outputName = "00001.dlsdat") {
    for (const char* end : {"\n", "\r\n", "\r"}) {
      SCOPED_TRACE(end[0] == '\n' ? "LF" : end[1] ? "CR LF" : "CR");
      int written = 0;
      std::string why;
      Files files = Convert(WithLineEnds(exportText, end), convert, &written, &why, outputName);
      // A description that is the input path differs per run: compare it apart.
      for (auto& [name, text] : files) {
        if (text.rfind(lastInput_, 0) == 0) text = "<input>" + text.substr(lastInput_.size());
      }
      EXPECT_EQ(files, expected);
      EXPECT_EQ(written, static_cast<int>(expected.size()));
      EXPECT_EQ(why, "");
    }
  }

  testkit::TempFolder base_;
  testkit::ScriptedDialogHost dialogs_;
  int runs_ = 0;
  std::string lastInput_;
};

// ---- Coefficient blocks ------------------------------------------------------------------------

const std::string kThreePoints =
    P("1.50000e-06", "9.50000e-01") + P("3.00000e-06", "9.00000e-01") + P("6.00000e-06", "8.00000e-01");

auto Dynamics7(float wavelengthM) {
  return [wavelengthM](const char* in, const char* out, std::string* why) {
    return ConvertDlsDynamics7(in, out, 1.333f, 0.01002f, wavelengthM, 90, 20, why);
  };
}

auto PSDynamics6(const char* in, const char* out, std::string* why) {
  return ConvertDlsPSDynamics6(in, out, 1.333f, 0.01002f, 824.7e-9f, 90, 20, why);
}

// Comma-separated lag (us) and g(2): lags to seconds, 1 taken off; the block ends at the empty
// line, and a last line without line end is kept.
TEST_F(DlsConverters, CoefficientBlocksOfTheDynamicsSoftware) {
  const Files dynamics = {
      {"00001.dlsdat", "\nA 20.000000 0 1.00 1.333000 0.010020 90.000000 6.600000e-07\n" + kThreePoints}};
  ExpectFiles("DynaPro export\nTime (us),Correlation Coefficient\n1.5,1.95\n3.0,1.90\n6.0,1.80\n\n9.0,1.70\n",
              Dynamics7(660e-9f), dynamics);

  const Files ps = {
      {"00001.dlsdat", "\nA 20.000000 0 1.00 1.333000 0.010020 90.000000 8.247000e-07\n" + kThreePoints}};
  ExpectFiles("Time (usec)\tCoef\n1.5\t1.95\n3.0\t1.90\n6.0\t1.80\n", PSDynamics6, ps);
  ExpectFiles("Time (usec)\tCoef\n1.5\t1.95\n3.0\t1.90\n6.0\t1.80", PSDynamics6, ps);
  // Further columns are passed over; a line that is no pair of numbers ends the block.
  ExpectFiles("Time (usec)\tCoef\n1.5\t1.95\t7\n3.0\t1.90\t7\n6.0\t1.80\t7\nCount rate\n12\t14\n",
              PSDynamics6, ps);
  // Without "Coef" the block begins on the second line.
  ExpectFiles("lag g2\n1.5\t1.95\n3.0\t1.90\n6.0\t1.80\n", PSDynamics6, ps);
}

// ---- PhotoCor ----------------------------------------------------------------------------------

const std::string kPhotoCorHeader =
    "PhotoCor Runtime Report\nTemperature, C: 20.0\nViscosity, cP: 1.002\nRefractive index: 1.333\n"
    "Laser wavelength, nm: 632.8\nScatteting angle, deg: 90\nMean signal intensity, Hz: 15000\n"
    "Sample time, s: 1e-6\nNumber of channels: 3\n";

TEST_F(DlsConverters, PhotoCorChannelsFromTheirKeys) {
  const std::string channels =
      "ARG[1] = 1\nACF[1] = 0.95\nARG[2] = 2\nACF[2] = 0.90\nARG[3] = 4\nACF[3] = 0.80\n";
  ExpectFiles(kPhotoCorHeader + channels, ConvertDlsPhotoCor,
              {{"00001.dlsdat", "\nA 20.000000 1 15000.00 1.333000 0.010020 90.000000 6.328000e-07\n" +
                                    P("1.00000e-06", "9.50000e-01") + P("2.00000e-06", "9.00000e-01") +
                                    P("4.00000e-06", "8.00000e-01")}});
}

// ---- ALV ---------------------------------------------------------------------------------------

const std::string kAlvHeader =
    "ALV-5000/E-WIN Data\nTime :\t\"12:30:15\"\nTemperature [K] :\t298.15\nViscosity [cp]  :\t0.89\n"
    "Refractive Index:\t1.332\nWavelength [nm] :\t632.8\nAngle [deg]     :\t90.0\nMeanCR0 [kHz]   :\t12.5\n"
    "\n\"Lag [ms]\"\t\"Correlation\"\n1.0E-003\t9.5E-001\n2.0E-003\t9.0E-001\n4.0E-003\t8.0E-001\n";
const std::string kAlvFile = "\nA 25.000000 45015 12500.00 1.332000 0.008900 90.000000 6.328000e-07\n" +
                             P("1.00000e-06", "9.50000e-01") + P("2.00000e-06", "9.00000e-01") +
                             P("4.00000e-06", "8.00000e-01");

// Clock time 12:30:15 = 45015 s, 298.15 K = 25 deg C, 0.89 cP, 12.5 kHz x 1000; lags in ms.  The
// block ends at the empty line or at the quoted title of the next block.
TEST_F(DlsConverters, AlvSingleAngleExport) {
  ExpectFiles(kAlvHeader + "\n\"Count Rate\"\n1.0\t15\n", ConvertDlsALV, {{"00001.dlsdat", kAlvFile}});
  ExpectFiles(kAlvHeader + "\n", ConvertDlsALV, {{"00001.dlsdat", kAlvFile}});
  ExpectFiles(kAlvHeader + "\"Count Rate\"\n1.0\t15\n", ConvertDlsALV, {{"00001.dlsdat", kAlvFile}});
}

// An export whose text ends inside the correlation block, with no empty line after it, was cut (a
// copy broken off): converted, it would give functions shortened at a line end that look whole and
// fit to wrong sizes.  Refused before any file is written, naming the file and its last line; so
// is a block with no line at all.  kAlvHeader's block has its three lines on lines 11 to 13.
TEST_F(DlsConverters, AlvExportCutInsideItsCorrelationBlockIsRefused) {
  const struct {
    const char* what;
    std::string text;
    int lastLine;
  } cases[] = {
      {"cut after a whole line", kAlvHeader, 13},
      {"cut after the second line", kAlvHeader.substr(0, kAlvHeader.find("4.0E-003")), 12},
      {"cut before the last line end", kAlvHeader.substr(0, kAlvHeader.size() - 1), 13},
      {"cut inside the last value (8.0E-00 reads as 8)", kAlvHeader.substr(0, kAlvHeader.size() - 2), 13},
      {"cut after the title", kAlvHeader.substr(0, kAlvHeader.find("1.0E-003")), 10},
  };
  for (const auto& c : cases) {
    for (const char* end : {"\n", "\r\n"}) {
      SCOPED_TRACE(std::string(c.what) + (end[1] ? ", CR LF" : ", LF"));
      int written = -1;
      std::string why;
      const Files files = Convert(WithLineEnds(c.text, end), ConvertDlsALV, &written, &why);
      EXPECT_EQ(written, 0);
      EXPECT_TRUE(files.empty());
      EXPECT_EQ(why, "the correlation block has no empty line after it: " + lastInput_ + " ends at line " +
                         std::to_string(c.lastLine) + ", the export is cut short\nnothing was written");
    }
  }
  int written = -1;
  std::string why;
  EXPECT_TRUE(Convert(kAlvHeader.substr(0, kAlvHeader.find("1.0E-003")) + "\n", ConvertDlsALV, &written, &why)
                  .empty());
  EXPECT_EQ(written, 0);
  EXPECT_EQ(why,
            "the correlation block after line 10 of " + lastInput_ + " holds no lines\nnothing was written");
}

// Angles "Angle(1)", "Angle(2)" with "MeanCR1 ", "MeanCR2 ": one file per angle from its column,
// named with "_k" before ".dlsdat".
TEST_F(DlsConverters, AlvMultiAngleExportWritesOneFilePerAngle) {
  const std::string text =
      "ALV-7004 Data\nTime :\t\"01:00:02\"\nTemperature [K] :\t293.15\nViscosity [cp]  :\t1.0\n"
      "Refractive Index:\t1.33\nWavelength [nm] :\t632.8\nAngle(1)[deg]     :\t30.0\n"
      "Angle(2)[deg]     :\t90.0\nMeanCR1 [kHz]   :\t100.5\nMeanCR2 [kHz]   :\t50.25\n\n\"Correlation\"\n"
      "1.0E-004\t9.5E-001\t9.0E-001\n2.0E-004\t7.5E-001\t6.0E-001\n\"Count Rate\"\n0.1\t228.5\t125.2\n";
  ExpectFiles(text, ConvertDlsALV,
              {{"mw_1.dlsdat", "\nA 20.000000 3602 100500.00 1.330000 0.010000 30.000000 6.328000e-07\n" +
                                   P("1.00000e-07", "9.50000e-01") + P("2.00000e-07", "7.50000e-01")},
               {"mw_2.dlsdat", "\nA 20.000000 3602 50250.00 1.330000 0.010000 90.000000 6.328000e-07\n" +
                                   P("1.00000e-07", "9.00000e-01") + P("2.00000e-07", "6.00000e-01")}},
              "mw.dlsdat");
}

// A line of the correlation block that cannot be read (a value missing, NaN as a value or as the
// lag, a word) stops the conversion before any file is written, naming the line and the file:
// ending the block there would write shortened functions that look whole.  The title of the next
// block or an empty line end it as before.
TEST_F(DlsConverters, AlvDamagedCorrelationLineIsRefused) {
  const std::string head =
      "ALV-7004 Data\nTime :\t\"01:00:02\"\nTemperature [K] :\t293.15\nViscosity [cp]  :\t1.0\n"
      "Refractive Index:\t1.33\nWavelength [nm] :\t632.8\nAngle(1)[deg]     :\t30.0\n"
      "Angle(2)[deg]     :\t90.0\nMeanCR1 [kHz]   :\t100.5\nMeanCR2 [kHz]   :\t50.25\n\n\"Correlation\"\n"
      "1.0E-004\t9.5E-001\t9.0E-001\n";
  const std::string tail = "4.0E-004\t5.5E-001\t4.0E-001\n\"Count Rate\"\n0.1\t228.5\t125.2\n";
  const struct {
    const char* what;
    std::string line;
  } cases[] = {
      {"a column missing", "2.0E-004\t7.5E-001"},
      {"NaN as a value", "2.0E-004\tNaN\t6.0E-001"},
      {"nan as the lag", "nan\t7.5E-001\t6.0E-001"},
      {"a word", "2.0E-004\t7.5E-001\toverflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int written = -1;
    std::string why;
    const Files files = Convert(head + c.line + "\n" + tail, ConvertDlsALV, &written, &why, "mw.dlsdat");
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(why.rfind("line 14 of " + lastInput_ + " cannot be read as a lag and 2 values: \"", 0), 0u) << why;
    EXPECT_NE(why.find("nothing was written"), std::string::npos);
  }
  int written = 0;
  std::string why;
  EXPECT_EQ(Convert(head + "2.0E-004\t7.5E-001\t6.0E-001\n" + tail, ConvertDlsALV, &written, &why, "mw.dlsdat")
                .size(),
            2u)
      << why;
}

// Values above 1 (a real first lag can exceed 1) show no box file by file: the conversion log
// notes them with each file's angle, for the command's one warning.
TEST_F(DlsConverters, ValuesAboveOneAreLoggedNotBoxed) {
  const std::string text =
      "ALV-7004 Data\nTime :\t\"01:00:02\"\nTemperature [K] :\t293.15\nViscosity [cp]  :\t1.0\n"
      "Refractive Index:\t1.33\nWavelength [nm] :\t632.8\nAngle(1)[deg]     :\t30.0\n"
      "Angle(2)[deg]     :\t90.0\nMeanCR1 [kHz]   :\t100.5\nMeanCR2 [kHz]   :\t50.25\n\n\"Correlation\"\n"
      "1.0E-004\t9.5E-001\t1.0058E+000\n2.0E-004\t7.5E-001\t6.0E-001\n\n";
  DlsConversionLog().clear();
  int written = 0;
  EXPECT_EQ(Convert(text, ConvertDlsALV, &written, nullptr, "mw.dlsdat").size(), 2u);
  EXPECT_EQ(written, 2);
  EXPECT_TRUE(dialogs_.asked().empty());
  const std::vector<DlsWrittenFile>& log = DlsConversionLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(fs::path(log[0].path).filename(), "mw_1.dlsdat");
  EXPECT_EQ(log[0].angle, 30.0f);
  EXPECT_FALSE(log[0].aboveOne);
  EXPECT_EQ(fs::path(log[1].path).filename(), "mw_2.dlsdat");
  EXPECT_EQ(log[1].angle, 90.0f);
  EXPECT_TRUE(log[1].aboveOne);
  DlsConversionLog().clear();
}

// ---- Two-column tables -------------------------------------------------------------------------

auto TwoColumnG2(const char* in, const char* out, std::string* why) {
  return ConvertDlsTwoColumnG2(in, out, 1e-6f, 100000, 20, 1, 1, 1.333f, 0.01002f, 90, 808.3e-9f, why);
}
auto TwoColumnG2m1(const char* in, const char* out, std::string* why) {
  return ConvertDlsTwoColumnG2m1(in, out, 25, 1, 1, 1.333f, 0.01002f, 173, 632.8e-9f, why);
}

// g(2) counts over the baseline, minus 1, sorted by lag; lines that are not two numbers (a title,
// an empty last line) are passed over; blanks, "," and ";" separate the columns.
TEST_F(DlsConverters, TwoColumnTables) {
  const Files g2 = {
      {"00001.dlsdat", "\nA 20.000000 1 1.00 1.333000 0.010020 90.000000 8.083000e-07\n" + kThreePoints}};
  ExpectFiles("3.0 190000\n1.5 195000\n6.0 180000\n", TwoColumnG2, g2);
  ExpectFiles("lag (us) counts\n3.0, 190000\n1.5;195000\n6.0 180000\n\n", TwoColumnG2, g2);

  // g(2)-1 versus microseconds, in the file's order.
  ExpectFiles("1.5\t0.95\n6.0\t0.80\n3.0\t0.90\n", TwoColumnG2m1,
              {{"00001.dlsdat", "\nA 25.000000 1 1.00 1.333000 0.010020 173.000000 6.328000e-07\n" +
                                    P("1.50000e-06", "9.50000e-01") + P("6.00000e-06", "8.00000e-01") +
                                    P("3.00000e-06", "9.00000e-01")}});
}

// ---- BIC ---------------------------------------------------------------------------------------

const std::string kBicHead =
    "BIC 15000 0 0 0 0 2 0 90 632.8\n298.15 0.89 0 1.332 0 0 0 0 0 0\n1 0 100000 0 0 0 0 0 0 0 0 0 0 0\n0 0 "
    "0\n";
const std::string kBicHeader = "A 25.000000 0 15000.00 1.332000 0.008900 90.000000 6.328000e-07\n";

// Words by position: intensity 2, points 7 + 21, angle 9, wavelength 10, K 11, cP 12, n 14,
// baseline 23, pairs from word 38, then four lines of description.
TEST_F(DlsConverters, BicExportsReadByPosition) {
  ExpectFiles(
      kBicHead + "1.5 195000\n3.0 190000\n6.0 180000\nlysozyme\nop1\n01/02/2003\nrun 1\n", ConvertDlsBIC,
      {{"00001.dlsdat", "sample: lysozyme, operator: op1, 01/02/2003, run 1\n" + kBicHeader + kThreePoints}});

  // Latin-1 bytes of the description pass through as they are.
  ExpectFiles(kBicHead + "1.5 195000\n3.0 190000\n6.0 180000\nL\xf6sung 2\nM\xfcller\n01/02/2003\nrun 1\n",
              ConvertDlsBIC,
              {{"00001.dlsdat", "sample: L\xf6sung 2, operator: M\xfcller, 01/02/2003, run 1\n" + kBicHeader +
                                    kThreePoints}});

  // The old DOS export: the same 20 words, then the baseline as word 23 and the pairs from 24.
  ExpectFiles(
      "BIC 15000 0 0 0 0 3 0 90 632.8\n298.15 0.89 0 1.332 0 0 0 0 0 0\n0 0 100000\n"
      "1.5 195000\n3.0 190000\n6.0 180000\n",
      ConvertDlsOldDosBIC, {{"00001.dlsdat", "\n" + kBicHeader + kThreePoints}});
}

// 20 points in word 7 and 24 in word 21 make 44.
TEST_F(DlsConverters, BicCountOfPointsInTwoParts) {
  std::string text =
      "BIC 15000 0 0 0 0 20 0 90 632.8\n298.15 0.89 0 1.332 0 0 0 0 0 0\n24 0 100000 0 0 0 0 0 0 0 0 0 0 "
      "0\n0 0 0\n";
  for (int p = 1; p <= 50; ++p) text += std::to_string(p) + " 150000\n";
  int written = 0;
  const Files files = Convert(text, ConvertDlsBIC, &written);
  ASSERT_EQ(written, 1);
  DlsHeader h;
  int n = 0;
  float *x = nullptr, *y = nullptr;
  ASSERT_EQ(ReadDlsdatFile((base_.path() / "run1/out/00001.dlsdat").string().c_str(), &h, &n, &x, &y, 1), 1);
  EXPECT_EQ(n, 44);
  EXPECT_NEAR(std::pow(10.0, x[n]), 44e-6, 1e-10);
  EXPECT_NEAR(y[n], 0.5, 1e-6);
  // The line after the 44th pair is the sample's name.
  EXPECT_STREQ(h.szDescription, "sample: 45 150000, operator: 46 150000, 47 150000, 48 150000");
  free_vector(x, 1, n);
  free_vector(y, 1, n);
}

// ---- Protein Solutions measurement sets --------------------------------------------------------

const std::string kTwoMeasurements =
    "Measurement number 1\nTime (sec)   Coefficient\n1.5e-06 1.95\n3.0e-06 1.90\n6.0e-06 1.80\n"
    "Measurement number 2\nTime (sec)   Coefficient\n1.5e-06 1.97\n3.0e-06 1.94\n6.0e-06 1.88\n";
const std::string kSecondPoints =
    P("1.50000e-06", "9.70000e-01") + P("3.00000e-06", "9.40000e-01") + P("6.00000e-06", "8.80000e-01");
const std::string kAveragePoints =
    P("1.50000e-06", "9.60000e-01") + P("3.00000e-06", "9.20000e-01") + P("6.00000e-06", "8.40000e-01");

// Each measurement's pairs 26 characters after its marker; files 00001, 00002 at times 1 and 2 s
// and their average at time 0, all in the output's folder, described by the input path.
TEST_F(DlsConverters, ProteinSolutionsVersion4) {
  auto convert = [](const char* in, const char* out, std::string* why) {
    return ConvertDlsPSv4(in, out, 1.333f, 0.01002f, 824.7e-9f, 90, 20, 3, why);
  };
  const std::string optics = " 1.00 1.333000 0.010020 90.000000 8.247000e-07\n";
  ExpectFiles("Results\n" + kTwoMeasurements, convert,
              {{"00001.dlsdat", "<input>\nA 20.000000 1" + optics + kThreePoints},
               {"00002.dlsdat", "<input>\nA 20.000000 2" + optics + kSecondPoints},
               {"average.dlsdat", "<input>\nA 20.000000 0" + optics + kAveragePoints}},
              "chosen.dlsdat");
}

const std::string kTable520 =
    "Item Time c3 c4 c5 c6 c7 c8 c9 c10 c11 c12 c13 Temp Int c16 SOS\n"
    "1 10 0 0 0 0 0 0 0 0 0 0 0 20.5 15000 0 0\n2 20 0 0 0 0 0 0 0 0 0 0 0 20.6 15100 0 0\n";

// Times, temperatures and intensities from the rows of the table after "SOS"; no average.
TEST_F(DlsConverters, ProteinSolutions99Version520) {
  auto convert = [](const char* in, const char* out, std::string* why) {
    return ConvertDlsPS99v520(in, out, 1.333f, 0.01002f, 3, 90, 808.3e-9f, why);
  };
  ExpectFiles(
      kTable520 + kTwoMeasurements, convert,
      {{"00001.dlsdat",
        "<input>\nA 20.500000 10 15000.00 1.333000 0.010020 90.000000 8.083000e-07\n" + kThreePoints},
       {"00002.dlsdat",
        "<input>\nA 20.600000 20 15100.00 1.333000 0.010020 90.000000 8.083000e-07\n" + kSecondPoints}});
}

const std::string kExport526 =
    "Laser Wavelength (A)   = 8083\nScattering Angle (deg) = 90\nMeas Time c3 c4 c5 c6 c7 Temp Int c10 SOS\n"
    "1 10 0 0 0 0 0 20.5 15000 0 0\n2 20 0 0 0 0 0 20.6 15100 0 0\n----\nCoefficients (Ave)\n"
    "1.5e-06 1.95 1.97 1.96\n3.0e-06 1.90 1.94 1.92\n6.0e-06 1.80 1.88 1.84\n";

// The average column with the means of the rows (15 s, 20.55 deg C, 15050); the measurements'
// columns only for the whole time course.
TEST_F(DlsConverters, ProteinSolutions99Version526) {
  const std::string average =
      "<input>\nA 20.550000 15 15050.00 1.333000 0.010020 90.000000 8.083000e-07\n" + kAveragePoints;
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole time course" : "average only");
    auto convert = [whole](const char* in, const char* out, std::string* why) {
      return ConvertDlsPS99v526(in, out, 1.333f, 0.01002f, 3, whole, why);
    };
    Files expected = {{"average.dlsdat", average}};
    if (whole) {
      expected["00001.dlsdat"] =
          "<input>\nA 20.500000 10 15000.00 1.333000 0.010020 90.000000 8.083000e-07\n" + kThreePoints;
      expected["00002.dlsdat"] =
          "<input>\nA 20.600000 20 15100.00 1.333000 0.010020 90.000000 8.083000e-07\n" + kSecondPoints;
    }
    ExpectFiles(kExport526, convert, expected);
  }
}

// ---- Exports that lack something ---------------------------------------------------------------

// Each export lacks one key, marker or line: no file is written and the reason names it.
TEST_F(DlsConverters, AnExportThatLacksAKeyWritesNothingAndSaysWhat) {
  auto v4 = [](const char* in, const char* out, std::string* why) {
    return ConvertDlsPSv4(in, out, 1.333f, 0.01002f, 824.7e-9f, 90, 20, 3, why);
  };
  auto v520 = [](const char* in, const char* out, std::string* why) {
    return ConvertDlsPS99v520(in, out, 1.333f, 0.01002f, 3, 90, 808.3e-9f, why);
  };
  auto v526 = [](const char* in, const char* out, std::string* why) {
    return ConvertDlsPS99v526(in, out, 1.333f, 0.01002f, 3, true, why);
  };
  auto without = [](std::string text, const std::string& part) {
    const std::size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    return at == std::string::npos ? text : text.erase(at, part.size());
  };
  const std::string photoCor =
      kPhotoCorHeader + "ARG[1] = 1\nACF[1] = 0.95\nARG[2] = 2\nACF[2] = 0.90\nARG[3] = 4\nACF[3] = 0.80\n";
  const std::string bic = kBicHead + "1.5 195000\n3.0 190000\n6.0 180000\nlysozyme\nop1\n01/02/2003\nrun 1\n";
  // cutAt: the last line of an export that ends inside what must follow (0: not cut), named with
  // the file after the reason.
  struct Case {
    const char* name;
    std::string text;
    std::function<int(const char*, const char*, std::string*)> convert;
    std::string why;
    int cutAt = 0;
  };
  const std::vector<Case> cases = {
      {"PhotoCor without ACF[3]", without(photoCor, "ACF[3] = 0.80\n"), ConvertDlsPhotoCor,
       "missing: ACF[3] ="},
      {"PhotoCor without its temperature", without(photoCor, "Temperature, C: 20.0\n"), ConvertDlsPhotoCor,
       "missing: Temperature, C"},
      {"PhotoCor whose last key ends the text", kPhotoCorHeader + "ARG[1] = 1\nACF[1] =", ConvertDlsPhotoCor,
       "missing: ACF[1] ="},
      {"ALV without time", without(kAlvHeader, "Time :\t\"12:30:15\"\n"), ConvertDlsALV, "missing: Time"},
      {"ALV with a clock time cut by the end", "Time :\t\"12:3", ConvertDlsALV, "missing: Time"},
      {"ALV without an angle", without(kAlvHeader, "Angle [deg]     :\t90.0\n"), ConvertDlsALV,
       "missing: Angle "},
      {"ALV without its count rate", without(kAlvHeader, "MeanCR0 [kHz]   :\t12.5\n"), ConvertDlsALV,
       "missing: MeanCR0 "},
      {"ALV ending after the tab of its count rate", kAlvHeader.substr(0, kAlvHeader.find("12.5")),
       ConvertDlsALV, "missing: MeanCR0 "},
      {"ALV without a correlation block", kAlvHeader.substr(0, kAlvHeader.find("\n\n") + 1), ConvertDlsALV,
       "missing: Correlation"},
      {"Dynamics block without lines", "Time (us),Correlation Coefficient\n\n1.5,1.95\n", Dynamics7(660e-9f),
       "no lag and coefficient lines after \"Coef\""},
      {"g(2) table without numbers", "lag counts\n\n", TwoColumnG2, "no line of two numbers"},
      {"BIC ending in its header", "BIC 15000 0 0 0 0 2 0 90 632.8\n", ConvertDlsBIC,
       "the header ends at word 11 of 37", 1},
      {"BIC with two of three pairs", without(bic, "6.0 180000\nlysozyme\nop1\n01/02/2003\nrun 1\n"),
       ConvertDlsBIC, "the data end after 2 of 3 points", 6},
      {"BIC with a zero baseline", without(bic, "100000 "), ConvertDlsBIC,
       "the baseline (word 23) is not positive"},
      {"version 4 without measurements", "Results\n", v4, "missing: Measurement number 1"},
      {"version 4 with a short second measurement", without(kTwoMeasurements, "6.0e-06 1.88\n"), v4,
       "Measurement number 2 ends after 2 of 3 channels", 9},
      {"5.20.05 without its table", kTwoMeasurements, v520, "missing: SOS"},
      {"5.20.05 without measurement 2",
       kTable520 + kTwoMeasurements.substr(0, kTwoMeasurements.find("Measurement number 2")), v520,
       "missing: Measurement number 2"},
      {"5.26.38 without its wavelength", without(kExport526, "Laser Wavelength (A)   = 8083\n"), v526,
       "missing: Laser Wavelength (A)   ="},
      {"5.26.38 without coefficients", kExport526.substr(0, kExport526.find("Coefficients")), v526,
       "missing: Coefficients (Ave)"},
      {"5.26.38 with a short coefficient table", without(kExport526, "6.0e-06 1.80 1.88 1.84\n"), v526,
       "the coefficients end after 2 of 3 channels", 9},
      // The table then reaches to the first "-" of the coefficients, and they run short.
      {"5.26.38 without the end of its table", without(kExport526, "----\n"), v526,
       "the coefficients end in channel 3", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int written = -1;
    std::string why;
    const Files files = Convert(c.text, c.convert, &written, &why);
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(files.empty()) << files.begin()->first;
    EXPECT_EQ(why, c.cutAt == 0 ? c.why
                                : c.why + ": " + lastInput_ + " ends at line " + std::to_string(c.cutAt) +
                                      ", the export is cut short\nnothing was written");
  }
  EXPECT_TRUE(dialogs_.asked().empty());
}

// A missing or empty input, and no output name, write nothing.
TEST_F(DlsConverters, NoInputNoOutput) {
  std::string why;
  const std::string out = base_.file("x.dlsdat");
  EXPECT_EQ(ConvertDlsALV(base_.file("none.asc").c_str(), out.c_str(), &why), 0);
  EXPECT_EQ(why, "the file cannot be read");
  testkit::WriteFile(base_.file("empty.asc"), "");
  EXPECT_EQ(ConvertDlsALV(base_.file("empty.asc").c_str(), out.c_str(), &why), 0);
  testkit::WriteFile(base_.file("ok.asc"), kAlvHeader);
  EXPECT_EQ(ConvertDlsALV(base_.file("ok.asc").c_str(), nullptr, &why), 0);
  EXPECT_EQ(ConvertDlsALV(nullptr, out.c_str(), nullptr), 0);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(bDlsLagsInSeconds, 0);
}

// Hostile exports: binary bytes (NUL, CR, Latin-1), counts far beyond the text, a word longer than
// any number, a key as the very last text.  Every converter reads only its text (checked under the
// address sanitizer), and what it reports matches what it did: the files it counts are there, and
// when it wrote none it says why.  The BIC counts and channel counts far beyond the text end in
// nothing written.
TEST_F(DlsConverters, HostileExportsAreReadWithinTheirText) {
  std::string binary;
  unsigned state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    binary += static_cast<char>((state >> 16) & 0xff);
  }
  const std::vector<std::function<int(const char*, const char*, std::string*)>> all = {
      Dynamics7(660e-9f),
      PSDynamics6,
      ConvertDlsPhotoCor,
      ConvertDlsALV,
      TwoColumnG2,
      TwoColumnG2m1,
      ConvertDlsBIC,
      ConvertDlsOldDosBIC,
      [](const char* in, const char* out, std::string* why) {
        return ConvertDlsPSv4(in, out, 1.333f, 0.01002f, 824.7e-9f, 90, 20, 2147483647, why);
      },
      [](const char* in, const char* out, std::string* why) {
        return ConvertDlsPS99v520(in, out, 1.333f, 0.01002f, 2147483647, 90, 808.3e-9f, why);
      },
      [](const char* in, const char* out, std::string* why) {
        return ConvertDlsPS99v526(in, out, 1.333f, 0.01002f, 2147483647, true, why);
      },
  };
  const std::string longWord(5000, '7');
  const std::vector<std::string> exports = {
      binary,
      "BIC 15000 0 0 0 0 1e15 0 90 632.8\n298.15 0.89 0 1.332 0 0 0 0 0 0\n1e15 0 100000 0 0 0 0 0 0 0 0 0 0 "
      "0\n0 0 0\n"
      "1.5 195000\n",
      kPhotoCorHeader.substr(0, kPhotoCorHeader.find("Number")) +
          "Number of channels: 1e9\nARG[1] = 1\nACF[1] = 1\n",
      kTwoMeasurements + "SOS\n1 2\nM",
      "Coef\n" + longWord + " " + longWord + "x\n",
      "Time :\t\"",
      "Measurement number ",
  };
  for (std::size_t e = 0; e < exports.size(); ++e)
    for (std::size_t c = 0; c < all.size(); ++c) {
      SCOPED_TRACE("export " + std::to_string(e) + ", converter " + std::to_string(c));
      int written = -1;
      std::string why;
      const Files files = Convert(exports[e], all[c], &written, &why);
      EXPECT_EQ(written, static_cast<int>(files.size()));
      EXPECT_EQ(written == 0, !why.empty()) << why;
      if ((e == 1 && (c == 6 || c == 7)) || c >= 8) {
        EXPECT_EQ(written, 0);
      }
    }
}

// ---- Real exports ------------------------------------------------------------------------------

struct RealRun {
  std::string file;
  long time;      // clock time of the run, s
  double kelvin;  // its header temperature
  double viscosityCp;
  double meanCr5;  // kHz, the 90 deg detector
  const char* firstValue5;
};

// A single run and the averaged export of polypropylene particles (ALV-7004, eight detectors at
// 26..138 deg, 632.8 nm): eight files each, angle 5 at 90 deg with 182 lags from 1e-4 ms to
// 2936.01 ms (the block ends at the "Count Rate" line right after it), values and header as the
// export lists them.
TEST_F(DlsConverters, RealMultiAngleAlvExports) {
  const std::string root = testkit::RealDataDir();
  const std::string folder = root + "/alv-dls-polypropylene/mw002-03/";
  if (root.empty() || !fs::exists(folder)) GTEST_SKIP() << "no real light-scattering data";
  const RealRun runs[] = {
      {"7 2021 MW002-030000_0001.ASC", 15 * 3600 + 56 * 60 + 6, 292.93412, 1.00706, 94.35210, "6.59653e-01"},
      {"7 2021 MW002-030000_averaged.ASC", 15 * 3600 + 57 * 60 + 7, 292.93654, 1.00703, 93.56830,
       "6.55959e-01"},
  };
  for (const RealRun& run : runs) {
    SCOPED_TRACE(run.file);
    const fs::path out = base_.path() / run.file.substr(run.file.size() - 12, 8);
    fs::create_directories(out);
    std::string why;
    const int written =
        ConvertDlsALV((folder + run.file).c_str(), (out / "mw.dlsdat").string().c_str(), &why);
    ASSERT_EQ(written, 8) << why;
    const double angles[] = {26, 42, 58, 74, 90, 106, 122, 138};
    for (int k = 1; k <= 8; ++k) {
      const std::string path = (out / ("mw_" + std::to_string(k) + ".dlsdat")).string();
      DlsHeader h;
      int n = 0;
      float *x = nullptr, *y = nullptr;
      ASSERT_EQ(ReadDlsdatFile(path.c_str(), &h, &n, &x, &y, 1), 1) << path;
      EXPECT_EQ(n, 182);
      EXPECT_EQ(h.xAngle, angles[k - 1]);
      EXPECT_EQ(h.xTime, run.time);
      free_vector(x, 1, n);
      free_vector(y, 1, n);
    }
    const std::string five = testkit::ReadFile((out / "mw_5.dlsdat").string());
    const std::size_t headerEnd = five.find('\n', 1);
    char letter = 0;
    double t = 0, intensity = 0, n = 0, viscosity = 0, angle = 0, wavelength = 0;
    long time = 0;
    ASSERT_EQ(std::sscanf(five.c_str() + 1, "%c %lf %ld %lf %lf %lf %lf %lf", &letter, &t, &time, &intensity,
                          &n, &viscosity, &angle, &wavelength),
              8);
    EXPECT_EQ(five.substr(0, 1), "\n");  // no description
    EXPECT_NEAR(t, run.kelvin - 273.15, 1e-4);
    EXPECT_NEAR(intensity, run.meanCr5 * 1000, 0.1);
    EXPECT_EQ(n, 1.332);
    EXPECT_EQ(viscosity, std::round(run.viscosityCp * 0.01 * 1e6) / 1e6);
    EXPECT_EQ(angle, 90);
    EXPECT_EQ(wavelength, 6.328e-7);
    // The first and last point lines of the 90 deg detector.
    EXPECT_EQ(five.substr(headerEnd + 1, P("", "").size() + 22), P("1.00000e-07", run.firstValue5));
    EXPECT_NE(five.find("\n   2.93601e+00  "), std::string::npos);
  }
}

// Every real export at hand converts, eight files each, with the success of a whole block; a copy
// of one cut after a whole line inside its correlation block (line 120 of the 182 lags, no empty
// line after it) is refused, naming the copy and that line, and writes nothing.
TEST_F(DlsConverters, EveryRealAlvExportConvertsAndACutCopyIsRefused) {
  const std::string root = testkit::RealDataDir();
  const fs::path base = root + "/alv-dls-polypropylene";
  if (root.empty() || !fs::exists(base)) GTEST_SKIP() << "no real light-scattering data";
  int exports = 0;
  std::string first;
  for (const auto& dir : fs::directory_iterator(base)) {
    if (!dir.is_directory()) continue;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().extension() != ".ASC") continue;
      SCOPED_TRACE(entry.path().string());
      ++exports;
      if (first.empty() || entry.path().string() < first) first = entry.path().string();
      const fs::path out = base_.path() / ("real" + std::to_string(exports));
      fs::create_directories(out);
      std::string why;
      EXPECT_EQ(ConvertDlsALV(entry.path().string().c_str(), (out / "mw.dlsdat").string().c_str(), &why), 8)
          << why;
      EXPECT_EQ(why, "");
    }
  }
  ASSERT_GT(exports, 0);

  std::string text = testkit::ReadFile(first);
  std::size_t at = 0;
  for (int line = 0; line < 120; ++line) at = text.find('\n', at) + 1;
  ASSERT_NE(text.find("\"Correlation\""), std::string::npos);
  ASSERT_LT(text.find("\"Correlation\""), at);
  ASSERT_LT(at, text.find("\"Count Rate\""));
  int written = -1;
  std::string why;
  const Files files = Convert(text.substr(0, at), ConvertDlsALV, &written, &why, "mw.dlsdat");
  EXPECT_EQ(written, 0);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(why, "the correlation block has no empty line after it: " + lastInput_ +
                     " ends at line 120, the export is cut short\nnothing was written");
}

}  // namespace

// Two parts of the BIC point count that each fit a long but whose sum does not: refused as out of
// range, never added into a wrapped count.
TEST_F(DlsConverters, BicPointCountsBeyondTheRangeWriteNothing) {
  for (const char* part : {"9.2e18", "-9.2e18"}) {
    const std::string text = std::string("BIC 15000 0 0 0 0 ") + part +
                             " 0 90 632.8\n298.15 0.89 0 1.332 0 0 0 0 0 0\n" + part +
                             " 0 100000 0 0 0 0 0 0 0 0 0 0 0\n0 0 0\n1.5 195000\n";
    int written = -1;
    std::string why;
    const Files files = Convert(text, ConvertDlsBIC, &written, &why);
    EXPECT_EQ(written, 0) << part;
    EXPECT_TRUE(files.empty()) << part;
    EXPECT_NE(why.find("out of range"), std::string::npos) << part << ": " << why;
  }
}
