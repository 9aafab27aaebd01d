// The eleven commands of "Convert DLS Data To RAVLEN format" as the user gives them: what each asks,
// in order and word for word (boxes, file dialogs, prompts with their defaults), the files made
// with the answers given, Cancel or No at every step, the help test, the message when nothing
// could be converted, the converted files loaded by "load DLS Data", and command 528.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "numerics/globals.h"
#include "platform/core/program_paths.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "scandata/work_folder.h"
#include "tests/testkit/main_window.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCaption = "MAKE DLS DATA";
constexpr const char* kFormatted = "select filename for saving formatted data files";
constexpr const char* kRavlen = "select filename for saving ravlen formatted data file";

// What the user is asked, as "kind|caption or title|text, prompt or initial name|field".
std::string Box(const std::string& text, const std::string& caption = kCaption) {
  return "box|" + caption + "|" + text;
}
std::string File(const std::string& title, const std::string& name) { return "file|" + title + "|" + name; }
std::string Prompt(const std::string& prompt, const std::string& field) {
  return std::string("prompt|") + kCaption + "|" + prompt + "|" + field;
}

std::string Describe(const testkit::Asked& a) {
  switch (a.kind) {
    case testkit::Asked::Kind::Message:
      return Box(a.text, a.caption);
    case testkit::Asked::Kind::File:
      return File(a.caption, a.text);
    case testkit::Asked::Kind::Prompt:
      return "prompt|" + a.caption + "|" + a.prompt.prompt + "|" + a.prompt.initial;
    default:
      return "other|" + a.caption;
  }
}

// One answer of the script: nullopt takes the prompt's default, a text is typed, "YES"/"NO"
// answer a question box.
using Answer = std::optional<std::string>;

struct CommandCase {
  const char* name;
  int id;
  std::string exportName, exportText;
  std::vector<Answer> answers;     // after the two file dialogs
  std::vector<std::string> asked;  // everything asked, in order
  std::vector<std::string> files;  // files made in the output folder
  std::string headerOfFirst;       // the header line of files[0]
};

class DlsConvertCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // What loading light-scattering data leaves behind.
    keep.keep(bDLSData, FitLeftLim, FitRightLim, Meniscus, Bottom, RELVISCOSITY, xTemperatureK, RT);
    FreeScanSet();
    FreeFileList();
    w = &program.Start();
    fs::create_directories(Out());
  }
  void TearDown() override {
    program.Stop();
    FreeScanSet();
    FreeFileList();
  }
  std::string In() const { return data.path().string(); }
  std::string Out() const { return (data.path() / "out").string(); }
  std::vector<std::string> Asked() const {
    std::vector<std::string> all;
    for (const testkit::Asked& a : program.dialogs.asked()) all.push_back(Describe(a));
    return all;
  }
  std::vector<std::string> OutFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Out())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void ScriptFiles(const std::string& exportName) {
    program.dialogs.answerFiles(In(), {exportName});
    program.dialogs.answerFiles(Out(), {"00001.dlsdat"});
  }
  void Script(const std::vector<Answer>& answers) {
    for (const Answer& a : answers) {
      if (a == "YES")
        program.dialogs.answerMessage(platform::IDYES);
      else if (a == "NO")
        program.dialogs.answerMessage(platform::IDNO);
      else if (a)
        program.dialogs.answerPrompt(*a);
      else
        program.dialogs.answerPromptDefault();
    }
  }
  static std::string Line(const std::string& text, int k) {
    std::size_t at = 0;
    for (int i = 1; i < k && at != std::string::npos; ++i) {
      at = text.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
  }

  testkit::GlobalsRestorer keep;
  testkit::TestProgram program;
  testkit::TempFolder data;
  TXLAWindow* w = nullptr;
};

const std::string kMeasurements =
    "Measurement number 1\nTime (sec)   Coefficient\n1.5e-06 1.95\n3.0e-06 1.90\n6.0e-06 1.80\n"
    "Measurement number 2\nTime (sec)   Coefficient\n1.5e-06 1.97\n3.0e-06 1.94\n6.0e-06 1.88\n";

std::vector<CommandCase> Cases() {
  const std::string viscosity = Prompt("absolute viscosity of solvent (Poise)", "0.010020");
  const std::string index = Prompt("refractive index of solvent", "1.333000");
  const std::string angle = Prompt("scattering angle (degrees)", "90.000000");
  const std::string temperature = Prompt("temperature (C)", "20.000000");
  const std::string channels161 = Prompt("# of channels", "161.000000");
  return {
      {"Dynamics 7: the wavelength asked again with the value just typed",
       CM_CONVERT_DLS_DYNAMICS_7,
       "export.csv",
       "DynaPro export\nTime (us),Correlation Coefficient\n1.5,1.95\n3.0,1.90\n6.0,1.80\n\n",
       {"YES", std::nullopt, std::nullopt, "825", std::nullopt, std::nullopt, std::nullopt},
       {Box("needs data of Wyatt DLS (Dynamics 7.0.2.7.)"), File("select data file", "*.csv"),
        File(kFormatted, "00001.dlsdat"), viscosity, index, Prompt("laser wavelength (nm)", "660.000000"),
        Box("are you sure about the wavelengt? (DynaPro used to have 825 nm laser, but Wyatt Dynapro "
            "Nanostar "
            "(WDPN-04) has 660 nm laser)"),
        Prompt("laser wavelength (nm)", "825.000000"), angle, temperature},
       {"00001.dlsdat"},
       "A 20.000000 0 1.00 1.333000 0.010020 90.000000 8.250000e-07"},
      {"Dynamics 6.2.05",
       CM_CONVERT_DLS_PS_DYNAMICS_6,
       "export.dat",
       "Time (usec)\tCoef\n1.5\t1.95\n3.0\t1.90\n6.0\t1.80\n",
       {"YES", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       {Box("needs data of Protein Solutions (Dynamics Version 6.2.05), exported by right-clicking in the "
            "correlation graph, select autocorrelation coefficients only"),
        File("select data file", "*.dat"), File(kFormatted, "00001.dlsdat"), viscosity, index,
        Prompt("laser wavelength (nm)", "824.700012"), angle, temperature},
       {"00001.dlsdat"},
       "A 20.000000 0 1.00 1.333000 0.010020 90.000000 8.247000e-07"},
      {"PS 99 5.26.38, average only",
       CM_CONVERT_DLS_PS99V526,
       "export.txt",
       "Laser Wavelength (A)   = 8083\nScattering Angle (deg) = 90\nMeas Time c3 c4 c5 c6 c7 Temp Int c10 "
       "SOS\n"
       "1 10 0 0 0 0 0 20.5 15000 0 0\n2 20 0 0 0 0 0 20.6 15100 0 0\n----\nCoefficients (Ave)\n"
       "1.5e-06 1.95 1.97 1.96\n3.0e-06 1.90 1.94 1.92\n6.0e-06 1.80 1.88 1.84\n",
       {"YES", std::nullopt, std::nullopt, "3", "NO"},
       {Box("needs data of Protein Solutions 99 (Version 5.26.38), exported as 'this experiment only', with "
            "autocorrelation coefficients, parameter settings, and cumulants data log"),
        File("select data file", "*.txt"), File(kFormatted, "00001.dlsdat"), viscosity, index, channels161,
        Box("load entire time-course?")},
       {"average.dlsdat"},
       "A 20.550000 15 15050.00 1.333000 0.010020 90.000000 8.083000e-07"},
      {"PS 99 5.20.05",
       CM_CONVERT_DLS_PS99V520,
       "export.txt",
       "Item Time c3 c4 c5 c6 c7 c8 c9 c10 c11 c12 c13 Temp Int c16 SOS\n"
       "1 10 0 0 0 0 0 0 0 0 0 0 0 20.5 15000 0 0\n2 20 0 0 0 0 0 0 0 0 0 0 0 20.6 15100 0 0\n" +
           kMeasurements,
       {"YES", std::nullopt, std::nullopt, "3.9"},
       {Box("needs data of Protein Solutions 99 (Version 5.20.05), exported with options:\nanalysis results, "
            "autocorrelation coefficients, all measurements, ASCII text, include headers"),
        File("select data file", "*.txt"), File(kFormatted, "00001.dlsdat"), viscosity, index, channels161},
       {"00001.dlsdat", "00002.dlsdat"},
       "A 20.500000 10 15000.00 1.333000 0.010020 90.000000 8.083000e-07"},
      {"PS version 4",
       CM_CONVERT_DLS_PS_V4,
       "export.txt",
       kMeasurements,
       {"YES", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "3"},
       {Box("needs data of Protein Solutions Dynamics Version 4, exported with options:\nanalysis results, "
            "autocorrelation coefficients, all measurements, ASCII text, include headers, results summary"),
        File("select data file", "*.txt"), File(kFormatted, "00001.dlsdat"), viscosity, index,
        Prompt("laser wavelength (nm)", "824.700012"), angle, temperature,
        Prompt("# of channels", "20.000000")},
       {"00001.dlsdat", "00002.dlsdat", "average.dlsdat"},
       "A 20.000000 1 1.00 1.333000 0.010020 90.000000 8.247000e-07"},
      {"ALV",
       CM_CONVERT_DLS_ALV,
       "export.asc",
       "Time :\t\"12:30:15\"\nTemperature [K] :\t298.15\nViscosity [cp]  :\t0.89\nRefractive Index:\t1.332\n"
       "Wavelength [nm] :\t632.8\nAngle [deg]     :\t90.0\nMeanCR0 [kHz]   :\t12.5\n\n\"Lag "
       "[ms]\"\t\"Correlation\"\n"
       "1.0E-003\t9.5E-001\n2.0E-003\t9.0E-001\n4.0E-003\t8.0E-001\n\n",
       {"YES"},
       {Box("needs data of ALV-5000/E V.2.0.6.2 (6/99), exported with File->Save As...->Datatype:  ALV-5000 "
            "Data "
            "(ASCII)"),
        File("select data file", "*.asc"), File(kRavlen, "00001.dlsdat")},
       {"00001.dlsdat"},
       "A 25.000000 45015 12500.00 1.332000 0.008900 90.000000 6.328000e-07"},
      {"BIC 9kdlsw32",
       CM_CONVERT_DLS_BIC,
       "export.dat",
       "BIC 15000 0 0 0 0 2 0 90 632.8\n298.15 0.89 0 1.332 0 0 0 0 0 0\n1 0 100000 0 0 0 0 0 0 0 0 0 0 0\n0 "
       "0 0\n"
       "1.5 195000\n3.0 190000\n6.0 180000\nlysozyme\nop1\n01/02/2003\nrun 1\n",
       {},
       {File("select data file", "*.dat"), File(kRavlen, "00001.dlsdat")},
       {"00001.dlsdat"},
       "A 25.000000 0 15000.00 1.332000 0.008900 90.000000 6.328000e-07"},
      {"old DOS BIC",
       CM_CONVERT_DLS_OLD_DOS_BIC,
       "export.dat",
       "BIC 15000 0 0 0 0 3 0 90 632.8\n298.15 0.89 0 1.332 0 0 0 0 0 0\n0 0 100000\n1.5 195000\n3.0 190000\n"
       "6.0 180000\n",
       {},
       {File("select data file", "*.dat"), File(kRavlen, "00001.dlsdat")},
       {"00001.dlsdat"},
       "A 25.000000 0 15000.00 1.332000 0.008900 90.000000 6.328000e-07"},
      {"PhotoCor",
       CM_CONVERT_DLS_PHOTO_COR,
       "export.txt",
       "Temperature, C: 20.0\nViscosity, cP: 1.002\nRefractive index: 1.333\nLaser wavelength, nm: 632.8\n"
       "Scatteting angle, deg: 90\nMean signal intensity, Hz: 15000\nSample time, s: 1e-6\nNumber of "
       "channels: 3\n"
       "ARG[1] = 1\nACF[1] = 0.95\nARG[2] = 2\nACF[2] = 0.90\nARG[3] = 4\nACF[3] = 0.80\n",
       {"YES"},
       {Box("needs data of PhotoCor (Version 0.3), exported as 'PhotoCor Runtime Report' txt file"),
        File("select data file", "*.txt"), File(kFormatted, "00001.dlsdat")},
       {"00001.dlsdat"},
       "A 20.000000 1 15000.00 1.333000 0.010020 90.000000 6.328000e-07"},
      {"two-column g(2)",
       CM_CONVERT_DLS_TWO_COLUMN_G2,
       "export.txt",
       "3.0 190000\n1.5 195000\n6.0 180000\n",
       {"YES", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt},
       {Box("needs two-column ASCII data of intensity autocorrelation g(2)"),
        File("select data file", "*.txt"), File(kRavlen, "00001.dlsdat"),
        Prompt("unit of correlation times (*sec)", "1.000000e-06"),
        Prompt("measured baseline countrate", "100000.000000"), temperature, Prompt("time (sec)", "1.000000"),
        Prompt("count rate (cps)", "1.000000"), Prompt("refractive index", "1.333000"), viscosity, angle,
        Prompt("wavelength (nm)", "808.299988")},
       {"00001.dlsdat"},
       "A 20.000000 1 1.00 1.333000 0.010020 90.000000 8.083000e-07"},
      {"two-column g(2)-1",
       CM_CONVERT_DLS_TWO_COLUMN_G2M1,
       "export.txt",
       "1.5\t0.95\n3.0\t0.90\n6.0\t0.80\n",
       {"YES", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       {Box("needs two-column ASCII data of intensity autocorrelation g(2)-1 versus time[microseconds]\nFrom "
            "Malvern Zetasizer NanoS output delete first two lines."),
        File("select data file", "*.txt"), File(kRavlen, "00001.dlsdat"),
        Prompt("temperature (C)", "25.000000"), Prompt("time (sec)", "1.000000"),
        Prompt("refractive index", "1.333000"), viscosity, Prompt("scattering angle (degrees)", "173.000000"),
        Prompt("wavelength (nm)", "632.799988")},
       {"00001.dlsdat"},
       "A 25.000000 1 1.00 1.333000 0.010020 173.000000 6.328000e-07"},
  };
}

// Each command with its answers: what it asks, word for word and in order, and the files it makes.
TEST_F(DlsConvertCommands, EachCommandAsksItsQuestionsAndWritesItsFiles) {
  for (const CommandCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(Out())) fs::remove(e.path());
    testkit::WriteFile(data.file(c.exportName), c.exportText);
    program.dialogs.clear();
    // The information box comes before the file dialogs.
    std::vector<Answer> answers = c.answers;
    const bool box = !answers.empty() && answers[0] == "YES";
    if (box) {
      Script({answers[0]});
      answers.erase(answers.begin());
    }
    ScriptFiles(c.exportName);
    Script(answers);
    ASSERT_TRUE(w->SendCommand(c.id));
    // After the questions, one message lists every file written with its angle.
    std::vector<std::string> asked = Asked();
    ASSERT_EQ(asked.size(), c.asked.size() + 1);
    const std::string done = asked.back();
    asked.pop_back();
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(done.rfind(Box("converted " + data.file(c.exportName) + " into\n"), 0), 0u) << done;
    for (const std::string& name : c.files)
      EXPECT_NE(done.find((fs::path(Out()) / name).string() + "  ("), std::string::npos)
          << name << " in " << done;
    EXPECT_EQ(program.dialogs.countContaining("Error"), 0);
    EXPECT_TRUE(program.dialogs.allAnswersUsed());
    EXPECT_EQ(OutFiles(), c.files);
    if (!c.files.empty()) {
      EXPECT_EQ(Line(testkit::ReadFile((fs::path(Out()) / c.files[0]).string()), 2), c.headerOfFirst);
    }
    const testkit::Asked* file = nullptr;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::File) {
        // The export must exist; the file to write need not.
        EXPECT_EQ(a.file.fileMustExist, file == nullptr);
        EXPECT_EQ(a.file.defaultExt,
                  file == nullptr ? c.exportName.substr(c.exportName.size() - 3) : "dlsdat");
        EXPECT_EQ(a.file.bufferChars, 260u);
        file = &a;
      }
  }
}

// No on the information box, Cancel on either file dialog or on any prompt: the command ends there,
// silently, and writes nothing.
TEST_F(DlsConvertCommands, NoOrCancelAnywhereEndsSilently) {
  testkit::WriteFile(data.file("export.txt"), "3.0 190000\n1.5 195000\n6.0 180000\n");
  const auto step = [&](int answered) {
    program.dialogs.clear();
    if (answered == 0) {
      program.dialogs.answerMessage(platform::IDNO);
    } else {
      program.dialogs.answerMessage(platform::IDYES);
      if (answered == 1) program.dialogs.answerFileCancel();
      if (answered >= 2) program.dialogs.answerFiles(In(), {"export.txt"});
      if (answered == 2) program.dialogs.answerFileCancel();
      if (answered >= 3) program.dialogs.answerFiles(Out(), {"00001.dlsdat"});
      for (int p = 3; p < answered; ++p) program.dialogs.answerPromptDefault();
      if (answered >= 3) program.dialogs.answerPrompt(std::nullopt);
    }
    w->SendCommand(CM_CONVERT_DLS_TWO_COLUMN_G2);
  };
  for (int answered = 0; answered <= 11; ++answered) {
    SCOPED_TRACE(answered);
    step(answered);
    EXPECT_TRUE(program.dialogs.allAnswersUsed());
    EXPECT_EQ(program.dialogs.asked().size(), static_cast<std::size_t>(answered + 1));
    EXPECT_TRUE(OutFiles().empty());
  }
}

// An export that lacks a key: nothing written, and the command says so with the key.
TEST_F(DlsConvertCommands, NothingConvertedIsReported) {
  testkit::WriteFile(
      data.file("report.txt"),
      "Temperature, C: 20.0\nViscosity, cP: 1.002\nRefractive index: 1.333\nLaser wavelength, nm: 632.8\n"
      "Scatteting angle, deg: 90\nMean signal intensity, Hz: 15000\nSample time, s: 1e-6\n"
      "Number of channels: 3\nARG[1] = 1\nACF[1] = 0.95\nARG[2] = 2\nACF[2] = 0.90\nARG[3] = 4\n");
  program.dialogs.answerMessage(platform::IDYES);
  program.dialogs.answerFiles(In(), {"report.txt"});
  program.dialogs.answerFiles(Out(), {"00001.dlsdat"});
  w->SendCommand(CM_CONVERT_DLS_PHOTO_COR);
  ASSERT_EQ(program.dialogs.asked().size(), 4u);
  EXPECT_EQ(Describe(program.dialogs.asked()[3]),
            Box("no data converted from " + data.file("report.txt") + "\nmissing: ACF[3] ="));
  EXPECT_TRUE(OutFiles().empty());
}

// Real multi-angle ALV exports through the command.  Polypropylene particles: eight files, one
// message that says which file holds which angle, and no box that calls a good conversion an
// error, although the 122 deg detector's first lags exceed 1 (1.00241 at 2e-4 ms); the one warning
// names those files with their angles.  A water export whose first lag is 2.54 gets the same single
// warning.
TEST_F(DlsConvertCommands, RealAlvExportsConvertWithOneReport) {
  const std::string root = testkit::RealDataDir();
  const fs::path folder = fs::path(root) / "alv-dls-polypropylene";
  if (root.empty() || !fs::exists(folder)) GTEST_SKIP() << "no real light-scattering data";
  const double angles[] = {26, 42, 58, 74, 90, 106, 122, 138};
  for (const char* file : {"mw002-03/7 2021 MW002-030000_0001.ASC", "water/093 2021 Wasser0000_0001.ASC"}) {
    SCOPED_TRACE(file);
    for (const auto& e : fs::directory_iterator(Out())) fs::remove(e.path());
    program.dialogs.clear();
    program.dialogs.answerMessage(platform::IDYES);
    const fs::path input = folder / file;
    program.dialogs.answerFiles(input.parent_path().string(), {input.filename().string()});
    program.dialogs.answerFiles(Out(), {"x.dlsdat"});
    ASSERT_TRUE(w->SendCommand(CM_CONVERT_DLS_ALV));
    ASSERT_EQ(OutFiles().size(), 8u);
    EXPECT_EQ(program.dialogs.countContaining("Error"), 0);
    const std::vector<std::string> texts = program.dialogs.messageTexts();
    const std::string& done = texts.back();
    EXPECT_EQ(done.rfind("converted " + input.string() + " into\n", 0), 0u) << done;
    for (int k = 1; k <= 8; ++k) {
      char line[64];
      std::snprintf(line, sizeof line, "_%d.dlsdat  (%g degrees)", k, angles[k - 1]);
      EXPECT_NE(done.find((fs::path(Out()) / "x").string() + line), std::string::npos) << line;
    }
    int warnings = 0;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::Message && a.message.icon == platform::Icon::Warning) {
        ++warnings;
        EXPECT_NE(a.text.find("should be g(2)-1"), std::string::npos);
        EXPECT_NE(a.text.find("x_7.dlsdat  (122 degrees)"), std::string::npos) << a.text;
      }
    EXPECT_EQ(warnings, 1);
  }
}

// A correlation block with a damaged line (a column missing, NaN): the command names the file and
// the line, and no file is written.  The damaged copies are made here from the real export.
TEST_F(DlsConvertCommands, DamagedAlvBlockIsRefusedNamingTheLine) {
  const std::string root = testkit::RealDataDir();
  const fs::path real = fs::path(root) / "alv-dls-polypropylene/mw002-03/7 2021 MW002-030000_0001.ASC";
  if (root.empty() || !fs::exists(real)) GTEST_SKIP() << "no real light-scattering data";
  const std::string text = testkit::ReadFile(real.string());
  // Line 100 lies in the block (lines 59..240).
  std::size_t at = 0;
  for (int i = 1; i < 100; ++i) at = text.find('\n', at) + 1;
  const std::size_t end = text.find('\n', at);
  std::string line = text.substr(at, end - at);
  std::string cut = line.substr(0, line.rfind('\t')) + "\r";
  std::string nan = line;
  nan.replace(nan.find('\t') + 1, nan.find('\t', nan.find('\t') + 1) - nan.find('\t') - 1, "NaN");
  for (const std::string& damaged : {cut, nan}) {
    SCOPED_TRACE(damaged);
    for (const auto& e : fs::directory_iterator(Out())) fs::remove(e.path());
    testkit::WriteFile(data.file("damaged.asc"), text.substr(0, at) + damaged + text.substr(end));
    program.dialogs.clear();
    program.dialogs.answerMessage(platform::IDYES);
    program.dialogs.answerFiles(In(), {"damaged.asc"});
    program.dialogs.answerFiles(Out(), {"x.dlsdat"});
    ASSERT_TRUE(w->SendCommand(CM_CONVERT_DLS_ALV));
    EXPECT_TRUE(OutFiles().empty());
    const std::string last = program.dialogs.messageTexts().back();
    EXPECT_EQ(last.rfind("no data converted from " + data.file("damaged.asc") + "\nline 100 of " +
                             data.file("damaged.asc") + " cannot be read",
                         0),
              0u)
        << last;
  }
}

// An ALV export of eight detectors (26..138 deg) with lags lags of 0.1 ms doubling, its block
// closed by the title of the count-rate block.
std::string EightAngleAlvExport(int lags) {
  std::string text =
      "ALV-7004 CGS-8F Data, Single Run Data\nTime :\t\"15:56:06\"\nTemperature [K] :\t292.93\n"
      "Viscosity [cp]  :\t1.007\nRefractive Index:\t1.332\nWavelength [nm] :\t632.8\n";
  for (int k = 1; k <= 8; ++k)
    text += "Angle(" + std::to_string(k) + ")[deg]     :\t" + std::to_string(10 + 16 * k) + ".0\n";
  for (int k = 1; k <= 8; ++k) text += "MeanCR" + std::to_string(k) + " [kHz]   :\t100.0\n";
  text += "\n\"Correlation\"\n";
  double lag = 1e-4;
  for (int i = 0; i < lags; ++i, lag *= 2) {
    char line[64];
    std::snprintf(line, sizeof line, "%.5E", lag);
    text += line;
    for (int k = 1; k <= 8; ++k) {
      std::snprintf(line, sizeof line, "\t%.5E", 0.9 * std::exp(-lag * k * 0.01));
      text += line;
    }
    text += "\n";
  }
  return text + "\"Count Rate\"\n0.1\t100.0\n";
}

// A folder the program has found read-only (light-scattering data loaded from an instrument share):
// the convert command's save dialog proposes the program's temp folder instead, and a user who picks
// the read-only folder all the same hears of it once, naming the folder, not once per angle file
// followed by "no data converted"; nothing is written there.  A file that cannot be written halfway
// (a folder in the way of the third angle's name) stops the writing with one report naming it,
// the files before it listed as written.  Root ignores permission bits: then the folder's write
// probe refuses it, and nothing may land there all the same.
TEST_F(DlsConvertCommands, AReadOnlyFolderIsNotProposedAndIsReportedOnce) {
  const fs::path share = data.path() / "share";
  fs::create_directories(share);
  testkit::WriteFile((share / "export.asc").string(), EightAngleAlvExport(12));
  for (const char* name : {"00001.dlsdat", "00002.dlsdat"})
    testkit::WriteFile((share / name).string(),
                       std::string("run\nA 20 1 1 1.332 0.01 90 6.328e-07\n") +
                           "   1.00000e-06  9.00000e-01 \n   2.00000e-06  8.00000e-01 \n"
                           "   4.00000e-06  6.00000e-01 \n");
  fs::permissions(share, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::string shareFolder = share.string() + "/";
  struct Restore {
    fs::path folder;
    ~Restore() {
      SetFolderWriteProbe(nullptr);
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    }
  } restore{share};
  if (::access(share.c_str(), W_OK) == 0)
    SetFolderWriteProbe([shareFolder](const std::string& f) { return f != shareFolder; });
  const auto shareFiles = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(share)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = shareFiles();

  program.dialogs.answerFiles(share.string(), {"00001.dlsdat", "00002.dlsdat"});
  ASSERT_TRUE(w->SendCommand(CM_LOAD_DLS_DATA));
  ASSERT_EQ(nScans, 2);
  ASSERT_EQ(program.dialogs.countContaining("cannot be written to"), 1);

  program.dialogs.clear();
  program.dialogs.answerMessage(platform::IDYES);
  program.dialogs.answerFiles(share.string(), {"export.asc"});
  program.dialogs.answerFiles(share.string(), {"mw.dlsdat"});
  ASSERT_TRUE(w->SendCommand(CM_CONVERT_DLS_ALV));
  const std::vector<testkit::Asked>& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[1].file.initialFolder, shareFolder) << "the export is read where the data are";
  EXPECT_EQ(asked[2].file.initialFolder, szTempFolder) << "no dialog proposes a folder known read-only";
  EXPECT_EQ(Describe(asked[3]), Box("no data converted from " + shareFolder + "export.asc\nthe folder " +
                                    shareFolder + " cannot be written to\nnothing was written"));
  EXPECT_EQ(program.dialogs.countContaining("could not open"), 0);
  EXPECT_EQ(shareFiles(), before);

  // A folder in the way of the third file: files 1 and 2 written, the rest not tried, one report.
  fs::create_directories(fs::path(Out()) / "mw_3.dlsdat");
  program.dialogs.clear();
  program.dialogs.answerMessage(platform::IDYES);
  program.dialogs.answerFiles(share.string(), {"export.asc"});
  program.dialogs.answerFiles(Out(), {"mw.dlsdat"});
  ASSERT_TRUE(w->SendCommand(CM_CONVERT_DLS_ALV));
  ASSERT_EQ(program.dialogs.asked().size(), 4u);
  const std::string out = Out() + "/mw_";
  EXPECT_EQ(program.dialogs.asked()[3].text, "converted " + shareFolder + "export.asc into\n" + out +
                                                 "1.dlsdat  (26 degrees)\n" + out +
                                                 "2.dlsdat  (42 degrees)\n\ncould not write " + out +
                                                 "3.dlsdat\nthe files after it were not written");
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"mw_1.dlsdat", "mw_2.dlsdat", "mw_3.dlsdat"}));
  EXPECT_TRUE(fs::is_directory(fs::path(Out()) / "mw_3.dlsdat"));

  // The folder proposed takes the eight files.
  program.dialogs.clear();
  program.dialogs.answerMessage(platform::IDYES);
  program.dialogs.answerFiles(share.string(), {"export.asc"});
  program.dialogs.answerFiles(szTempFolder.substr(0, szTempFolder.size() - 1), {"mw.dlsdat"});
  ASSERT_TRUE(w->SendCommand(CM_CONVERT_DLS_ALV));
  ASSERT_EQ(program.dialogs.asked().size(), 4u);
  EXPECT_EQ(program.dialogs.asked()[3].text.rfind("converted " + shareFolder + "export.asc into\n", 0), 0u);
  for (int k = 1; k <= 8; ++k) EXPECT_TRUE(fs::exists(szTempFolder + "mw_" + std::to_string(k) + ".dlsdat"));
  EXPECT_EQ(shareFiles(), before);
}

// An export cut after a whole line inside its correlation block (a copy broken off, no empty line
// after it) converted to shortened functions with the success message; the command now names the
// file and its last line and writes nothing.  A synthetic export always; a copy of the real
// polypropylene export cut at line 120 (of its lags on lines 59..240) when the data are at hand.
TEST_F(DlsConvertCommands, AlvExportCutInsideItsBlockIsRefusedNamingTheLine) {
  struct Cut {
    std::string what, text;
    int line;
  };
  std::vector<Cut> cuts;
  const std::string synthetic = EightAngleAlvExport(12);
  cuts.push_back({"synthetic", synthetic.substr(0, synthetic.find("\"Count Rate\"")), 36});
  const std::string root = testkit::RealDataDir();
  const fs::path real = fs::path(root) / "alv-dls-polypropylene/mw002-03/7 2021 MW002-030000_0001.ASC";
  if (!root.empty() && fs::exists(real)) {
    const std::string text = testkit::ReadFile(real.string());
    std::size_t at = 0;
    for (int i = 0; i < 120; ++i) at = text.find('\n', at) + 1;
    cuts.push_back({"real", text.substr(0, at), 120});
  }
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.what);
    for (const auto& e : fs::directory_iterator(Out())) fs::remove(e.path());
    testkit::WriteFile(data.file("cut.asc"), cut.text);
    program.dialogs.clear();
    program.dialogs.answerMessage(platform::IDYES);
    program.dialogs.answerFiles(In(), {"cut.asc"});
    program.dialogs.answerFiles(Out(), {"x.dlsdat"});
    ASSERT_TRUE(w->SendCommand(CM_CONVERT_DLS_ALV));
    EXPECT_TRUE(OutFiles().empty());
    ASSERT_EQ(program.dialogs.asked().size(), 4u);
    EXPECT_EQ(
        Describe(program.dialogs.asked()[3]),
        Box("no data converted from " + data.file("cut.asc") +
            "\nthe correlation block has no empty line after it: " + data.file("cut.asc") + " ends at line " +
            std::to_string(cut.line) + ", the export is cut short\nnothing was written"));
  }
}

// The commands with the help test show the help in help mode and ask nothing of their own.
TEST_F(DlsConvertCommands, HelpModeShowsTheHelpInstead) {
  for (int id : {CM_CONVERT_DLS_ALV, CM_CONVERT_DLS_BIC, CM_CONVERT_DLS_PS99V520}) {
    SCOPED_TRACE(id);
    program.dialogs.clear();
    w->bHelpMode = 1;
    w->SendCommand(id);
    EXPECT_EQ(w->bHelpMode, 0);
    ASSERT_EQ(program.dialogs.asked().size(), 1u);
    EXPECT_EQ(program.dialogs.asked()[0].caption, "HELP");
  }
}

// The files of one export load as the data sets of "load DLS Data", in the order of their times.
TEST_F(DlsConvertCommands, ConvertedMeasurementsLoad) {
  testkit::WriteFile(data.file("export.txt"), kMeasurements);
  program.dialogs.answerMessage(platform::IDYES);
  ScriptFiles("export.txt");
  Script({std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "3"});
  w->SendCommand(CM_CONVERT_DLS_PS_V4);
  program.dialogs.answerFiles(Out(), {"average.dlsdat", "00002.dlsdat", "00001.dlsdat"});
  w->SendCommand(CM_LOAD_DLS_DATA);
  ASSERT_EQ(nScans, 3);
  EXPECT_EQ(bDLSData, 1);
  EXPECT_EQ(pDLSHeaders[1].xTime, 0);
  EXPECT_EQ(pDLSHeaders[2].xTime, 1);
  EXPECT_EQ(pDLSHeaders[3].xTime, 2);
  EXPECT_EQ(pnScanPoints[2], 3);
}

// 528, on no menu: a box and nothing more, whatever the answer.
TEST_F(DlsConvertCommands, FormatCdDataIsNotImplemented) {
  for (int answer : {platform::IDYES, platform::IDNO}) {
    program.dialogs.clear();
    program.dialogs.answerMessage(answer);
    ASSERT_TRUE(w->SendCommand(CM_NOT_IMPLEMENTED_CD_DATA));
    ASSERT_EQ(program.dialogs.asked().size(), 1u);
    EXPECT_EQ(program.dialogs.asked()[0].caption, "Format CD DATA");
    EXPECT_EQ(program.dialogs.asked()[0].text, "not implemented yet");
    EXPECT_EQ(program.dialogs.asked()[0].message.buttons, platform::Buttons::YesNo);
  }
}

}  // namespace
