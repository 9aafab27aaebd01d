// The light-scattering ".dlsdat" file: the writer's exact text, round trips, the reader's rules
// (a table of small files) and hostile input, and the two correlation forms.

#include "scandata/dlsdat_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "scandata/globals.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

// Checks the writer, the reader and the two in-place conversions of light-scattering data. Optics
// supplies a filled header, the writer's output is compared byte for byte, and files are read
// through ReadBack, which copies the arrays into vectors and frees them. The reader's rules are a
// table of parameterized cases, and refused files pass through the same helper. The global
// bDlsLagsInSeconds decides whether the writer takes lags as seconds or as log10 of seconds, so
// the fixture puts it back to 0 after each test.
DlsHeader Optics() {
  DlsHeader h;
  std::snprintf(h.szDescription, sizeof h.szDescription, "%s", "lysozyme 2 mg/ml");
  h.xTemperature = 20.5f;
  h.xTime = 125.9;
  h.xMeanIntensity = 312.25f;
  h.xRefractiveIndex = 1.333f;
  h.xViscosity = 0.01002f;
  h.xAngle = 90;
  h.xWavelength = 632.8e-9f;
  return h;
}

// The vectors are filled only when ok is nonzero, so a test has to assert ok before it indexes
// them. They then hold n + 1 elements.
struct Read {
  int ok = 0;
  int n = 0;
  DlsHeader h;
  std::vector<float> lag, value;  // 1-based copies (element 0 unused)
};

// On success the caller owns the two arrays, so they are copied and then released with free_vector
// using the bounds 1 to n. On failure both pointers must still be null, because nothing would free
// them.
Read ReadBack(const std::string& path, int keepG2 = 0) {
  Read r;
  float *x = nullptr, *y = nullptr;
  r.ok = ReadDlsdatFile(path.c_str(), &r.h, &r.n, &x, &y, keepG2);
  if (r.ok) {
    // The copy starts at element 0 so that point k keeps the index k in the vector.
    r.lag.assign(x, x + r.n + 1);
    r.value.assign(y, y + r.n + 1);
    free_vector(x, 1, r.n);
    free_vector(y, 1, r.n);
  } else {
    EXPECT_EQ(x, nullptr);
    EXPECT_EQ(y, nullptr);
  }
  return r;
}

class DlsdatFile : public ::testing::Test {
 protected:
  // One test sets this global to 1. Left that way, a later test's lag of -5 would be written as it
  // is and not as 1e-5.
  void TearDown() override { bDlsLagsInSeconds = 0; }
  // Returns the full path, so that a call can be nested directly in ReadBack.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder_.file(name);
    testkit::WriteFile(path, text);
    return path;
  }
  testkit::TempFolder folder_;
  testkit::ScriptedDialogHost dialogs_;
};

TEST_F(DlsdatFile, WriterLinesAndTheWarningOnValuesAboveOne) {
  // Lags held as log10 s are written as 10^x; values as given.
  float lag[] = {0, -6.0f, -3.0f, 0.0f};
  float value[] = {0, 0.95f, 1.2f, -0.0004f};
  const std::string path = folder_.file("w.dlsdat");
  // The result is 0 although a box appears: a value above 1 is a warning and does not fail the
  // write. The header's time of 125.9 appears as 125, cut off and not rounded.
  EXPECT_EQ(WriteDlsdatArrays(path.c_str(), 3, lag, value, "my sample", Optics()), 0);
  EXPECT_EQ(testkit::ReadFile(path),
            "my sample\n"
            "A 20.500000 125 312.25 1.333000 0.010020 90.000000 6.328000e-07\n"
            "   1.00000e-06  9.50000e-01 \n"
            "   1.00000e-03  1.20000e+00 \n"
            "   1.00000e+00  -4.00000e-04 \n");
  // The file is complete; then the box about the value 1.2.
  ASSERT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_EQ(dialogs_.asked()[0].caption, "Error");
  EXPECT_EQ(dialogs_.asked()[0].text, "please check DLSDAT format - should be g(2)-1");

  // The converters hand over lags in seconds; a null description takes the record's.
  dialogs_.clear();
  // With the flag set, 2.5e-7 is written unchanged. Without it the writer would raise 10 to that
  // power and print 1.00000e+00.
  bDlsLagsInSeconds = 1;
  float seconds[] = {0, 2.5e-7f};
  float small[] = {0, 0.5f};
  EXPECT_EQ(WriteDlsdatFile(path.c_str(), 1, seconds, small, nullptr, Optics()), 0);
  EXPECT_EQ(testkit::ReadFile(path),
            "lysozyme 2 mg/ml\n"
            "A 20.500000 125 312.25 1.333000 0.010020 90.000000 6.328000e-07\n"
            "   2.50000e-07  5.00000e-01 \n");
  EXPECT_TRUE(dialogs_.asked().empty());
}

// Header values held as float are written as the decimals they stand for: a mean temperature of
// 20.55 deg C is 20.549999237... as a float, and "%f" of that binary value would read 20.549999.
TEST_F(DlsdatFile, HeaderValuesAreWrittenAsTheirDecimals) {
  DlsHeader h = Optics();
  h.xTemperature = static_cast<float>((20.5 + 20.6) / 2);
  h.xMeanIntensity = 15050;
  // Six decimals are written, so 0.0100706 has to come out rounded as 0.010071.
  h.xViscosity = 0.0100706f;
  h.xWavelength = 824.7e-9f;
  float lag[] = {0, -5.0f};
  float value[] = {0, 0.5f};
  const std::string path = folder_.file("d.dlsdat");
  ASSERT_EQ(WriteDlsdatArrays(path.c_str(), 1, lag, value, "", h), 0);
  EXPECT_EQ(
      testkit::ReadFile(path),
      "\nA 20.550000 125 15050.00 1.333000 0.010071 90.000000 8.247000e-07\n   1.00000e-05  5.00000e-01 \n");
}

TEST_F(DlsdatFile, AWriterThatCannotCreateItsFileSaysSoThroughTheErrorBox) {
  float lag[] = {0, -5.0f};
  float value[] = {0, 0.5f};
  const std::string path = folder_.file("no-such-folder/x.dlsdat");
  // The writer returns 1 for failure and 0 for success, the reverse of ReadDlsdatFile, where 1
  // means the file was read.
  EXPECT_EQ(WriteDlsdatArrays(path.c_str(), 1, lag, value, "x", Optics()), 1);
  ASSERT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_EQ(dialogs_.asked()[0].caption, "Error");
  EXPECT_EQ(dialogs_.asked()[0].text, "\n\aAttention: could not open " + path);
}

// 50 points written and read back: every point (the last one too), lags to the six digits of
// "%1.5e", values as g(1) = signed square root of the g(2)-1 written.
TEST_F(DlsdatFile, FiftyPointsRoundTrip) {
  std::vector<float> lag(51), value(51);
  for (int k = 1; k <= 50; ++k) {
    // The lags run from 10^-6.87 to 10^-0.5 seconds. The values fall below zero from point 39 on
    // and reach about -0.0139 at point 50.
    lag[k] = -7.0f + 0.13f * static_cast<float>(k);
    value[k] = 0.9f * std::exp(-0.1f * static_cast<float>(k)) - 0.02f;  // the tail goes negative
  }
  const std::string path = folder_.file("fifty.dlsdat");
  ASSERT_EQ(WriteDlsdatArrays(path.c_str(), 50, lag.data(), value.data(), "fifty", Optics()), 0);
  const Read r = ReadBack(path);
  ASSERT_EQ(r.ok, 1);
  ASSERT_EQ(r.n, 50);
  EXPECT_EQ(r.h.nPoints, 50);
  EXPECT_EQ(r.h.bFieldACF, 1);
  for (int k = 1; k <= 50; ++k) {
    const double tau = std::pow(10.0, lag[k]);
    // Compared as a ratio because the lags span more than six decades. Rounding to six digits
    // shifts a lag by at most 5e-6 of itself; the rest of the tolerance is for float arithmetic.
    EXPECT_NEAR(std::pow(10.0, r.lag[k]) / tau, 1.0, 6e-6) << k;
    // The root is taken of the magnitude and the sign put back: -0.0139 at the last point becomes
    // about -0.118.
    const double g1 = value[k] >= 0 ? std::sqrt(value[k]) : -std::sqrt(-value[k]);
    EXPECT_NEAR(r.value[k], g1, 1e-5) << k;
  }
  EXPECT_STREQ(r.h.szDescription, "fifty");
  EXPECT_FLOAT_EQ(r.h.xTemperature, 20.5f);
  EXPECT_EQ(r.h.xTime, 125.0);  // written as whole seconds
  EXPECT_FLOAT_EQ(r.h.xWavelength, 632.8e-9f);
}

struct ReaderCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits and underscores only.
  const char* name;
  std::string text;
  int keepG2;
  int points;
  float firstValue;  // value of point 1 as held
  std::string description;
  float temperature;
};

// Takes the temporary folder and the Write helper from the fixture and adds the table's parameter.
class DlsdatReader : public DlsdatFile, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(DlsdatReader, ReadsTheFileAsTheRulesSay) {
  const ReaderCase& c = GetParam();
  const Read r = ReadBack(Write("case.dlsdat", c.text), c.keepG2);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.n, c.points);
  // Only the first point is compared; a case with two points checks the second through the count
  // alone.
  EXPECT_NEAR(r.value[1], c.firstValue, 2e-6);
  EXPECT_EQ(std::string(r.h.szDescription), c.description);
  EXPECT_FLOAT_EQ(r.h.xTemperature, c.temperature);
  // With keepG2 the values stay as g(2)-1 and the flag stays 0; otherwise they are turned into
  // roots and the flag tells so.
  EXPECT_EQ(r.h.bFieldACF, c.keepG2 ? 0 : 1);
}

// The fields stand in the writer's order: letter, temperature, time, intensity, refractive index,
// viscosity, angle, wavelength. With the letter A the values are already g(2)-1, so nothing is
// subtracted.
const std::string kHeader = "A 20 0 1 1.333 0.01002 90 6.328e-7\n";
// Longer than the 99 characters a description keeps, so the cut is put to the test.
const std::string kLong(120, 'x');

// Many cases use 0.81 because its root is simply 0.9. In the CrLf case the blank line between the
// points is skipped and the words after them end the data, which leaves two points. In the last
// case the word x stands where the temperature belongs and is read as 0, while the fields after it
// keep their places.
INSTANTIATE_TEST_SUITE_P(
    Cases, DlsdatReader,
    ::testing::Values(
        // C files hold g(2): 1.95 is g(2)-1 = 0.95, whose square root is 0.974679.
        ReaderCase{"LetterCHoldsG2", "s\nC 20 0 1 1.333 0.01002 90 6.328e-7\n 1e-6 1.95\n 1e-5 1.5\n", 0, 2,
                   0.974679f, "s", 20},
        ReaderCase{"NegativeValueIsNegativeRoot", "s\n" + kHeader + " 1e-6 -0.04\n", 0, 1, -0.2f, "s", 20},
        ReaderCase{"KeepG2KeepsTheValue", "s\n" + kHeader + " 1e-6 -0.04\n", 1, 1, -0.04f, "s", 20},
        ReaderCase{"DescriptionStopsAtAParenthesis", "sample (3)\n" + kHeader + " 1e-6 0.81\n", 0, 1, 0.9f,
                   "sample ", 20},
        ReaderCase{"DescriptionKeeps99Characters", kLong + "\n" + kHeader + " 1e-6 0.81\n", 0, 1, 0.9f,
                   std::string(99, 'x'), 20},
        ReaderCase{"TemperatureKeepsItsDecimals", "s\nA 20.9 0 1 1.333 0.01002 90 6.328e-7\n 1e-6 0.81\n", 0,
                   1, 0.9f, "s", 20.9f},
        // A data line that begins with the digit 0 is a point, not the end of the data.
        ReaderCase{"LineBeginningWithZeroIsAPoint", "s\n" + kHeader + "0.000001 0.81\n0.00001 0.64\n", 0, 2,
                   0.9f, "s", 20},
        ReaderCase{"CrLfAndBlankLinesAndTrailingText",
                   "s\r\n" + std::string("A 20 0 1 1.333 0.01002 90 6.328e-7\r\n") +
                       "   1.00000e-06  8.10000e-01 \r\n\r\n   1.00000e-05  6.40000e-01 \r\nend of data\r\n",
                   0, 2, 0.9f, "s", 20},
        ReaderCase{"HeaderAfterBlanksAndNonNumbers", "s\n   A x 0 1 1.333 0.01002 90 6.328e-7\n 1e-6 0.81\n",
                   0, 1, 0.9f, "s", 0}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST_F(DlsdatFile, FilesThatAreNotLightScatteringDataAreRefused) {
  // The zero lag is refused although a good point follows: lags are held as logarithms, and zero
  // has none. The binary text gives its length of 6 explicitly, since a string built from the
  // literal alone would end at the first zero byte.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"empty", ""},
      {"only a description", "sample\n"},
      {"a radial scan", "scan\nR 2 20.0 10000 0003501 3.3160E09 280 32\n 5.9 0.1\n"},
      {"no point", "s\n" + kHeader},
      {"a zero lag first", "s\n" + kHeader + "0 0.9\n 1e-5 0.8\n"},
      {"binary", std::string("\x00\x01\xff\n\xfe\x00", 6)},
      {"an oversized word", "s\nA " + std::string(5000, '9') + "\n"},
  };
  for (const auto& [what, text] : refused) {
    SCOPED_TRACE(what);
    // Each round overwrites the same file, and ReadBack also checks that a refused file hands out
    // no arrays.
    const Read r = ReadBack(Write("bad.dlsdat", text));
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.n, 0);
  }
  EXPECT_EQ(ReadBack(folder_.file("missing.dlsdat")).ok, 0);
  float *x = nullptr, *y = nullptr;
  int n = 0;
  // A null path is refused as well, here with a null header beside it.
  EXPECT_EQ(ReadDlsdatFile(nullptr, nullptr, &n, &x, &y, 0), 0);
}

TEST(DlsCorrelationForms, ConversionsBothWaysAndInTheTargetFormNothing) {
  struct Case {
    float g2m1, g1;
  };
  // A negative value keeps its sign both ways, -0.04 to -0.2 and back, while 0 and 1 are the same
  // in both forms.
  const Case cases[] = {{0.81f, 0.9f}, {-0.04f, -0.2f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.g2m1);
    float v[] = {0, c.g2m1};
    DlsHeader h;  // held as g(2)-1
    EXPECT_EQ(ConvertToFieldAutocorrelation(1, v, &h), 1);
    EXPECT_NEAR(v[1], c.g1, 1e-7);
    EXPECT_EQ(h.bFieldACF, 1);
    // The header's flag tells which form the array is in, so a repeated call returns 0 and changes
    // nothing. Without that check 0.9 would be rooted again to about 0.949.
    EXPECT_EQ(ConvertToFieldAutocorrelation(1, v, &h), 0);
    EXPECT_NEAR(v[1], c.g1, 1e-7);
    EXPECT_TRUE(ConvertToIntensityAutocorrelation(1, v, &h));
    EXPECT_NEAR(v[1], c.g2m1, 1e-7);
    EXPECT_EQ(h.bFieldACF, 0);
    EXPECT_FALSE(ConvertToIntensityAutocorrelation(1, v, &h));
    EXPECT_NEAR(v[1], c.g2m1, 1e-7);
  }
}

}  // namespace
