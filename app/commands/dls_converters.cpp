// Options > DLS Tools > "Convert DLS Data To RAVLEN format": eleven commands that turn an
// instrument's export into ".dlsdat" files (distrib/dls_converters.h), and command 528, which no
// menu offers.  Each command: the help test where it has one, a box on what the export must be
// (Yes goes on), the export to read, the name to write, the values the export lacks, the
// conversion, and the data-dependent menu items.  Cancel or No anywhere ends the command silently;
// a conversion that writes nothing says so.

#include "distrib/dls_converters.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "distrib/dls_export_text.h"
#include "platform/core/dialog_host.h"
#include "platform/core/prompts.h"
#include "resources/command_ids.h"
#include "scandata/scan_loading.h"
#include "scandata/work_folder.h"

namespace {

constexpr const char* kCaption = "MAKE DLS DATA";
constexpr const char* kFormattedFiles = "select filename for saving formatted data files";
constexpr const char* kRavlenFile = "select filename for saving ravlen formatted data file";

struct ConverterDialogs {
  bool helpTest;
  const char* information;  // null: no box
  const char* pattern;      // initial name of the input dialog, e.g. "*.txt"
  const char* outputTitle;
};

// The paths of one conversion; empty when the user cancelled.
struct ConversionFiles {
  std::string input, output;
  bool ok = false;
};

platform::FileDialogRequest FileRequest(const char* title, const std::string& name, bool save) {
  platform::FileDialogRequest request;
  request.save = save;
  request.title = title;
  request.initialName = name;
  // The export is read where the data are; the files made go where they can be written.
  request.initialFolder = save ? SaveFolderFor(DataFolder()) : DataFolder();
  const std::size_t dot = name.rfind('.');
  request.defaultExt = dot == std::string::npos ? "" : name.substr(dot + 1);
  request.fileMustExist = !save;
  request.pathMustExist = true;
  request.bufferChars = 260;
  return request;
}

// Steps before the values: help test, information box, input and output dialogs.
ConversionFiles AskFiles(CommandWindow& w, const ConverterDialogs& d) {
  ConversionFiles files;
  if (d.helpTest && w.HelpModeTest()) return files;
  if (d.information && platform::MessageBox(kCaption, d.information, platform::Icon::Information,
                                            platform::Buttons::YesNo, true) != platform::IDYES)
    return files;
  const platform::FileDialogResult in =
      platform::dialogs().fileDialog(FileRequest("select data file", d.pattern, false));
  if (!in.ok || in.names.empty()) return files;
  // The output dialog names a file to be made; only its folder must exist.
  const platform::FileDialogResult out =
      platform::dialogs().fileDialog(FileRequest(d.outputTitle, "00001.dlsdat", true));
  if (!out.ok || out.names.empty()) return files;
  DlsConversionLog().clear();
  files.input = in.path();
  files.output = out.path();
  files.ok = true;
  return files;
}

bool Ask(float* value, float defaultValue, const char* prompt) {
  return InputFloat(value, defaultValue, true, prompt, kCaption);
}

// A wavelength prompted in nm, handed on in m.
bool AskWavelength(float* metres, float defaultNm, const char* prompt = "laser wavelength (nm)") {
  float nm = 0;
  if (!Ask(&nm, defaultNm, prompt)) return false;
  *metres = static_cast<float>(nm * 1e-9);
  return true;
}

// "absolute viscosity of solvent (Poise)" and "refractive index of solvent", with water's values.
bool AskSolvent(float* viscosity, float* refractiveIndex) {
  return Ask(viscosity, 0.01002f, "absolute viscosity of solvent (Poise)") &&
         Ask(refractiveIndex, 1.333f, "refractive index of solvent");
}

// "scattering angle (degrees)" (90) and "temperature (C)" (20).
bool AskAngleAndTemperature(float* angle, float* temperature) {
  return Ask(angle, 90, "scattering angle (degrees)") && Ask(temperature, 20, "temperature (C)");
}

// A channel count: the largest whole number not above the value typed.
bool AskChannels(int* channels, float defaultValue) {
  float v = 0;
  if (!Ask(&v, defaultValue, "# of channels")) return false;
  *channels = WholePart(std::floor(v));
  return true;
}

// "26 degrees": an angle as the messages name it.
std::string AngleText(float degrees) {
  char text[32];
  std::snprintf(text, sizeof text, "%g degrees", static_cast<double>(degrees));
  return text;
}

// Tells the user what the conversion did, then refreshes the data-dependent menu items: when
// nothing was written, why; otherwise at most one warning naming the files whose values exceed 1
// (a real first lag can, so it is no error), then one message listing each file written with its
// angle, since a multi-angle export is split into files the user did not name, and the file that
// stopped the writing, if one did.  A failure is said once, whatever number of files it stopped.
void Finish(CommandWindow& w, const ConversionFiles& files, int written, const std::string& why,
            bool refreshMenu = true) {
  const std::vector<DlsWrittenFile> log = std::move(DlsConversionLog());
  DlsConversionLog().clear();
  if (written == 0) {
    platform::MessageBox(kCaption, "no data converted from " + files.input + (why.empty() ? "" : "\n" + why),
                         platform::Icon::Information, platform::Buttons::OK, true);
  } else {
    std::string high, list;
    for (const DlsWrittenFile& f : log) {
      const std::string line = "\n" + f.path + "  (" + AngleText(f.angle) + ")";
      list += line;
      if (f.aboveOne) high += line;
    }
    if (!high.empty())
      platform::MessageBox(kCaption,
                           "please check DLSDAT format - should be g(2)-1: values above 1 in" + high,
                           platform::Icon::Warning, platform::Buttons::OK, true);
    platform::MessageBox(
        kCaption, "converted " + files.input + " into" + list + (why.empty() ? "" : "\n\n" + why),
        why.empty() ? platform::Icon::Information : platform::Icon::Warning, platform::Buttons::OK, true);
  }
  if (refreshMenu) w.UpdateDataMenuItems();
}

void CmConvertDlsDynamics7(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const ConversionFiles f =
      AskFiles(w, {false, "needs data of Wyatt DLS (Dynamics 7.0.2.7.)", "*.csv", kFormattedFiles});
  if (!f.ok) return;
  float viscosity, n, nm, angle, temperature;
  if (!AskSolvent(&viscosity, &n)) return;
  if (!Ask(&nm, 660, "laser wavelength (nm)")) return;
  platform::MessageBox(kCaption,
                       "are you sure about the wavelengt? (DynaPro used to have 825 nm laser, but Wyatt "
                       "Dynapro Nanostar (WDPN-04) has 660 nm laser)",
                       platform::Icon::None, platform::Buttons::OK, true);
  float wavelength;
  if (!AskWavelength(&wavelength, nm)) return;
  if (!AskAngleAndTemperature(&angle, &temperature)) return;
  std::string why;
  const int written = ConvertDlsDynamics7(f.input.c_str(), f.output.c_str(), n, viscosity, wavelength, angle,
                                          temperature, &why);
  Finish(w, f, written, why);
}

void CmConvertDlsPSDynamics6(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const ConversionFiles f = AskFiles(
      w, {false,
          "needs data of Protein Solutions (Dynamics Version 6.2.05), exported by right-clicking in the "
          "correlation graph, select autocorrelation coefficients only",
          "*.dat", kFormattedFiles});
  if (!f.ok) return;
  float viscosity, n, wavelength, angle, temperature;
  if (!AskSolvent(&viscosity, &n)) return;
  if (!AskWavelength(&wavelength, 824.7f)) return;
  if (!AskAngleAndTemperature(&angle, &temperature)) return;
  std::string why;
  const int written = ConvertDlsPSDynamics6(f.input.c_str(), f.output.c_str(), n, viscosity, wavelength,
                                            angle, temperature, &why);
  Finish(w, f, written, why);
}

void CmConvertDlsPS99v526(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const ConversionFiles f = AskFiles(
      w, {false,
          "needs data of Protein Solutions 99 (Version 5.26.38), exported as 'this experiment only', with "
          "autocorrelation coefficients, parameter settings, and cumulants data log",
          "*.txt", kFormattedFiles});
  if (!f.ok) return;
  float viscosity, n;
  int channels;
  if (!AskSolvent(&viscosity, &n)) return;
  if (!AskChannels(&channels, 161)) return;
  const bool whole = platform::MessageBox(kCaption, "load entire time-course?", platform::Icon::Question,
                                          platform::Buttons::YesNo, true) == platform::IDYES;
  std::string why;
  const int written =
      ConvertDlsPS99v526(f.input.c_str(), f.output.c_str(), n, viscosity, channels, whole, &why);
  Finish(w, f, written, why);
}

void CmConvertDlsPS99v520(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const ConversionFiles f = AskFiles(
      w, {true,
          "needs data of Protein Solutions 99 (Version 5.20.05), exported with options:\nanalysis results, "
          "autocorrelation coefficients, all measurements, ASCII text, include headers",
          "*.txt", kFormattedFiles});
  if (!f.ok) return;
  float viscosity, n;
  int channels;
  if (!AskSolvent(&viscosity, &n)) return;
  if (!AskChannels(&channels, 161)) return;
  std::string why;
  const int written = ConvertDlsPS99v520(f.input.c_str(), f.output.c_str(), n, viscosity, channels, 90,
                                         static_cast<float>(808.3e-9), &why);
  Finish(w, f, written, why, false);
}

void CmConvertDlsPSv4(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const ConversionFiles f = AskFiles(
      w, {false,
          "needs data of Protein Solutions Dynamics Version 4, exported with options:\nanalysis results, "
          "autocorrelation coefficients, all measurements, ASCII text, include headers, results summary",
          "*.txt", kFormattedFiles});
  if (!f.ok) return;
  float viscosity, n, wavelength, angle, temperature;
  int channels;
  if (!AskSolvent(&viscosity, &n)) return;
  if (!AskWavelength(&wavelength, 824.7f)) return;
  if (!AskAngleAndTemperature(&angle, &temperature)) return;
  if (!AskChannels(&channels, 20)) return;
  std::string why;
  const int written = ConvertDlsPSv4(f.input.c_str(), f.output.c_str(), n, viscosity, wavelength, angle,
                                     temperature, channels, &why);
  Finish(w, f, written, why);
}

void CmConvertDlsALV(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const ConversionFiles f =
      AskFiles(w, {true,
                   "needs data of ALV-5000/E V.2.0.6.2 (6/99), exported with File->Save "
                   "As...->Datatype:  ALV-5000 Data (ASCII)",
                   "*.asc", kRavlenFile});
  if (!f.ok) return;
  std::string why;
  Finish(w, f, ConvertDlsALV(f.input.c_str(), f.output.c_str(), &why), why);
}

void CmConvertDlsBIC(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const ConversionFiles f = AskFiles(w, {true, nullptr, "*.dat", kRavlenFile});
  if (!f.ok) return;
  std::string why;
  Finish(w, f, ConvertDlsBIC(f.input.c_str(), f.output.c_str(), &why), why);
}

void CmConvertDlsOldDosBIC(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const ConversionFiles f = AskFiles(w, {false, nullptr, "*.dat", kRavlenFile});
  if (!f.ok) return;
  std::string why;
  Finish(w, f, ConvertDlsOldDosBIC(f.input.c_str(), f.output.c_str(), &why), why);
}

void CmConvertDlsPhotoCor(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const ConversionFiles f = AskFiles(
      w, {false, "needs data of PhotoCor (Version 0.3), exported as 'PhotoCor Runtime Report' txt file",
          "*.txt", kFormattedFiles});
  if (!f.ok) return;
  std::string why;
  Finish(w, f, ConvertDlsPhotoCor(f.input.c_str(), f.output.c_str(), &why), why);
}

void CmConvertDlsTwoColumnG2(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const ConversionFiles f = AskFiles(
      w, {false, "needs two-column ASCII data of intensity autocorrelation g(2)", "*.txt", kRavlenFile});
  if (!f.ok) return;
  float unit, baseline, temperature, time, countRate, n, viscosity, angle, wavelength;
  if (!Ask(&unit, 1e-6f, "unit of correlation times (*sec)")) return;
  if (!Ask(&baseline, 100000, "measured baseline countrate")) return;
  if (!Ask(&temperature, 20, "temperature (C)")) return;
  if (!Ask(&time, 1, "time (sec)")) return;
  if (!Ask(&countRate, 1, "count rate (cps)")) return;
  if (!Ask(&n, 1.333f, "refractive index")) return;
  if (!Ask(&viscosity, 0.01002f, "absolute viscosity of solvent (Poise)")) return;
  if (!Ask(&angle, 90, "scattering angle (degrees)")) return;
  if (!AskWavelength(&wavelength, 808.3f, "wavelength (nm)")) return;
  std::string why;
  const int written = ConvertDlsTwoColumnG2(f.input.c_str(), f.output.c_str(), unit, baseline, temperature,
                                            time, countRate, n, viscosity, angle, wavelength, &why);
  Finish(w, f, written, why);
}

void CmConvertDlsTwoColumnG2m1(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const ConversionFiles f =
      AskFiles(w, {false,
                   "needs two-column ASCII data of intensity autocorrelation g(2)-1 versus "
                   "time[microseconds]\nFrom Malvern Zetasizer NanoS output delete first two lines.",
                   "*.txt", kRavlenFile});
  if (!f.ok) return;
  float temperature, time, n, viscosity, angle, wavelength;
  if (!Ask(&temperature, 25, "temperature (C)")) return;
  if (!Ask(&time, 1, "time (sec)")) return;
  if (!Ask(&n, 1.333f, "refractive index")) return;
  if (!Ask(&viscosity, 0.01002f, "absolute viscosity of solvent (Poise)")) return;
  if (!Ask(&angle, 173, "scattering angle (degrees)")) return;
  if (!AskWavelength(&wavelength, 632.8f, "wavelength (nm)")) return;
  std::string why;
  const int written = ConvertDlsTwoColumnG2m1(f.input.c_str(), f.output.c_str(), temperature, time, 1, n,
                                              viscosity, angle, wavelength, &why);
  Finish(w, f, written, why);
}

void CmFormatCdData(CommandWindow& w) {
  {
    CommandWindow::PromptScope prompts(w);
    platform::MessageBox("Format CD DATA", "not implemented yet", platform::Icon::None,
                         platform::Buttons::YesNo, true);
  }
  w.UpdateDataMenuItems();
}

}  // namespace

void BindDlsConverters(CommandWindow& w) {
  w.BindHandler(CM_CONVERT_DLS_DYNAMICS_7, CmConvertDlsDynamics7);
  w.BindHandler(CM_CONVERT_DLS_PS_DYNAMICS_6, CmConvertDlsPSDynamics6);
  w.BindHandler(CM_CONVERT_DLS_PS99V526, CmConvertDlsPS99v526);
  w.BindHandler(CM_CONVERT_DLS_PS99V520, CmConvertDlsPS99v520);
  w.BindHandler(CM_CONVERT_DLS_PS_V4, CmConvertDlsPSv4);
  w.BindHandler(CM_CONVERT_DLS_ALV, CmConvertDlsALV);
  w.BindHandler(CM_CONVERT_DLS_BIC, CmConvertDlsBIC);
  w.BindHandler(CM_CONVERT_DLS_OLD_DOS_BIC, CmConvertDlsOldDosBIC);
  w.BindHandler(CM_CONVERT_DLS_PHOTO_COR, CmConvertDlsPhotoCor);
  w.BindHandler(CM_CONVERT_DLS_TWO_COLUMN_G2, CmConvertDlsTwoColumnG2);
  w.BindHandler(CM_CONVERT_DLS_TWO_COLUMN_G2M1, CmConvertDlsTwoColumnG2m1);
  w.BindHandler(CM_NOT_IMPLEMENTED_CD_DATA, CmFormatCdData);
}
