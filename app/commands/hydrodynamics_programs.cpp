// The Calculator's links to the outside programs that predict hydrodynamic properties from a
// structure: HYDROPRO (command 876), prepared in a fresh work folder and run there directly,
// waited for as a computation that a key press ends; and the output of the boundary-element
// programs BEST/BEMINE (command 885), whose D-values are extrapolated to an infinitely fine
// triangulation and turned into s at standard conditions.  The texts and numbers are
// numerics/hydrodynamics_programs.h.

#include "numerics/hydrodynamics_programs.h"

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/file_reading.h"
#include "platform/core/file_writing.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "platform/core/services.h"
#include "platform/core/text_editor.h"
#include "plot/side_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"

namespace fs = std::filesystem;

namespace {

// The same name is used for the program in the program folder and for its copy in the work folder.
constexpr const char* kHydroProExe = "hydropro7cmsd.exe";
constexpr const char* kHydroProParams = "HYDROPRO parameters";
// Pages of HYDROPRO's authors that the command offers (settings of this program).
constexpr const char* kHydroProDownloadPage =
    "http://leonardo.inf.um.es/macromol/programs/hydropro/hydropro.htm";
constexpr const char* kHydroProGuidePage =
    "http://leonardo.inf.um.es/macromol/programs/hydropro/hydropro.htm";
constexpr const char* kHydroProPaperPage = "https://doi.org/10.1016/S0006-3495(00)76630-6";

// Shortens the message box calls of this file. The return value is the button pressed, which
// matters for the Yes/No questions; a default button is passed where Enter should mean No.
int Box(const char* caption, const std::string& text, platform::Icon icon = platform::Icon::None,
        platform::Buttons buttons = platform::Buttons::OK, int defaultButton = 0) {
  return platform::MessageBox(caption, text, icon, buttons, true, defaultButton);
}

// A file copied over target (replaced), made executable when asked; false on any failure.
bool CopyFile(const std::string& from, const std::string& to, bool executable) {
  // The error code forms of the file functions are used, so a failure comes back as false and does
  // not throw.
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  // The execute bits are added to those the copy already has; replacing them would take away the
  // right to read it. The same error code then decides the result.
  if (executable)
    fs::permissions(to, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
  return !ec;
}

// The program in the program folder, located by the user when it is missing.
bool EnsureHydroProProgram(const std::string& exe) {
  // With the program in place nothing is shown, so the search below is met just once.
  if (FileExists(exe.c_str())) return true;
  Box("ERROR",
      "Could not find HydroPro file \"hydropro7cmsd.exe\" in folder " + szProgramFolder +
          ".\nPlease locate this file!",
      platform::Icon::Error);
  platform::FileDialogRequest request;
  request.title = "please locate the file \"hydropro7cmsd.exe\"";
  request.filters = {{"hydropro (hydropro7cmsd.*)", "hydropro7cmsd.*"}};
  request.defaultExt = "exe";
  request.initialFolder = szProgramFolder;
  request.fileMustExist = request.pathMustExist = true;
  const platform::FileDialogResult chosen = platform::dialogs().fileDialog(request);
  // Cancelling leads to the offer of a download. The result is false whatever the answer, because
  // the download happens in the browser and the command has to be run again afterwards.
  if (!chosen.ok || chosen.names.empty()) {
    if (Box("no HYDROPRO file",
            "HYDROPRO is a program by J. Garcia de la Torre and co-workers.\nDo you want to download it from "
            "their "
            "web page now?\nSave it as \"hydropro7cmsd.exe\" in the folder " +
                szProgramFolder + " and then run this command again.",
            platform::Icon::Question, platform::Buttons::YesNo) == platform::IDYES)
      platform::launcher().openUrl(kHydroProDownloadPage);
    return false;
  }
  // The chosen file is copied under the expected name, so the test at the top succeeds next time,
  // even if the file had another extension.
  return CopyFile(chosen.path(), exe, true);
}

// The structure: "teststruct.pdb" of the program folder when present, otherwise the user's choice.
bool ChooseStructure(std::string* path) {
  // Joined without a separator, so szProgramFolder has to end in one. The same holds where the
  // path of the program is built.
  const std::string test = szProgramFolder + "teststruct.pdb";
  // While this file exists it is taken without asking, and no other structure can be chosen.
  if (FileExists(test.c_str())) {
    *path = test;
    return true;
  }
  platform::FileDialogRequest request;
  request.title = "please select the pdb file";
  request.filters = {{"pdb files (pdb.*)", "pdb.*;*.pdb"}};
  request.defaultExt = "pdb";
  request.initialFolder = szProgramFolder;
  request.initialName = "*.pdb";
  request.fileMustExist = request.pathMustExist = true;
  const platform::FileDialogResult chosen = platform::dialogs().fileDialog(request);
  // On Cancel the caller's path is left untouched.
  if (!chosen.ok || chosen.names.empty()) return false;
  *path = chosen.path();
  return true;
}

// A new folder "HydroPro/<base>" of the program folder, "_" appended until the name is new.
bool MakeWorkFolder(const std::string& base, std::string* folder) {
  // Makes a new folder for each run, so results of earlier runs are not overwritten. The caller's
  // string is set only on success.
  std::error_code ec;
  const fs::path root = fs::path(szProgramFolder) / "HydroPro";
  // An existing "HydroPro" folder is no error here, so this line serves the first run and later
  // ones alike.
  fs::create_directories(root, ec);
  if (ec) return false;
  // If "1abc" and "1abc_" are there already, the name becomes "1abc__".
  std::string name = base;
  while (fs::exists(root / name, ec)) name += "_";
  // A failed existence test ends the loop with its error code set, hence the first check. Creating
  // a folder that has appeared in the meantime returns false without an error, hence the check of
  // the result.
  if (ec || !fs::create_directory(root / name, ec) || ec) return false;
  *folder = (root / name).string();
  return true;
}

// One parameter after its explanation; false on Cancel.
bool AskParameter(const std::string& explanation, const char* prompt, float shown, float* value) {
  // The long explanation has a box of its own, so the input prompt can stay short.
  Box("ATTENTION", explanation);
  return InputFloat(value, shown, true, prompt, kHydroProParams);
}

// Asks in a fixed order and returns false at the first Cancel. The structure may then be partly
// filled, so the caller must not use it.
bool AskHydroProParameters(HydroProParameters* p) {
  const std::string manual = "From the HYDROPRO manual (";
  if (!AskParameter(
          "First, enter the radius of the atomic elements AER (in Angstroms).\n" + manual +
              kHydroProReference +
              "):\nAER accounts for the hydration of the protein surface.  3.2 Angstroms is recommended for "
              "globular proteins,\nabout 2.8 Angstroms for nucleic acids and 3.0 Angstroms for nucleoprotein "
              "complexes.\nAbout 1.8 Angstroms is the minimum, without hydration; 5.0 Angstroms is "
              "exceptionally "
              "large.",
          "AER (Angstroms)", 3.2f, &p->aer))
    return false;
  // Asked as a float because InputFloat reads floats, and rounded down below: 6.7 becomes 6, and
  // -1 stays exactly -1.
  float nsig = -1;
  if (!AskParameter(
          "Next, enter NSIG, the number of minibead radii of the shell model.\nFrom the manual: it should "
          "be greater than 2, typically 5 to 8;\nor enter -1 to let HYDROPRO choose the extreme radii.",
          "NSIG", -1, &nsig))
    return false;
  p->nsig = static_cast<int>(std::floor(nsig));
  // With -1 HYDROPRO chooses the radii itself, so SIGMIN and SIGMAX are not asked and keep their
  // initial values.
  if (p->nsig != -1) {
    Box("ATTENTION",
        "Next, enter the minimum and maximum radius of the beads in the shell (SIGMIN and SIGMAX).\nFrom the "
        "manual:\nThe smaller the size of the minibeads, the larger the number of them needed to cover the "
        "surface "
        "of the particle. \nThe present version of the program works with a maximum of 2000 minibeads. \nIf "
        "SIGMIN "
        "is too small, an error message will be obtained and the program will stop. \nThe value of SIGMAX "
        "should be "
        "taken such that the number of minibeads is not too small, \nsay in the range 200-400.\n(See output "
        "messages of the program in the DOS Window.)");
    if (!InputFloat(&p->sigmin, 1, true, "SIGMIN", kHydroProParams)) return false;
    if (!InputFloat(&p->sigmax, 2, true, "SIGMAX", kHydroProParams)) return false;
    // A number other than -1 that is too small, such as 0 or -3, is raised to 2.
    if (p->nsig < 2) p->nsig = 2;
  }
  // The remaining questions are chained, so a Cancel skips those after it. A -1 for mass or volume
  // is passed on as typed, as the sign that HYDROPRO should calculate the value.
  return AskParameter(
             "Next, enter the temperature in K. For example, enter 293.15 in order to predict values at "
             "standard conditions.",
             "temperature (K)", 293.15f, &p->kelvin) &&
         AskParameter(
             "Next, enter the solvent density in g/ml. For example, enter 0.99823 in order to predict values "
             "at standard conditions.",
             "solvent density (g/ml)", 0.99823f, &p->density) &&
         AskParameter(
             "Next, enter the solvent viscosity in Poise. For example, enter 0.01002 in order to predict "
             "values at standard conditions.",
             "solvent viscosity (Poise)", 0.01002f, &p->viscosity) &&
         AskParameter(
             "Next, enter the molecular weight in Da.  \nAlternatively you may give the value: -1.0, and "
             "HydroPro will calculate it from the sequence given in the pdb file",
             "molecular weight (Da)", -1, &p->mass) &&
         AskParameter(
             "Next, enter the partial-specific volume (ml/g).  \nAlternatively you may give the value: -1.0, "
             "and HydroPro will calculate it from the sequence given in the pdb file",
             "partial-specific volume (ml/g)", 0.73f, &p->vbar);
}

// Through a file beside it, so that a full disk leaves no half-written parameters for HYDROPRO.
bool WriteText(const std::string& path, const std::string& text) {
  return platform::ReplaceFileText(path, text) == platform::WriteStatus::Ok;
}

// Reduces the reader's status to success or failure; callers word their own message.
bool ReadWhole(const std::string& path, std::string* text) {
  return platform::ReadOk(platform::ReadWholeFile(path, text));
}

// Runs in steps that each need the one before: program, structure, work folder, copies,
// parameters, run, results. Any failed or cancelled step ends the command. Nothing here deletes
// the work folder, so after a Cancel it stays with what was copied.
void CmStartHydroPro(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const std::string exe = szProgramFolder + kHydroProExe;
  if (!EnsureHydroProProgram(exe)) return;
  if (Box("HYDROPRO",
          std::string("This tool runs HYDROPRO by J. Garcia de la Torre and co-workers.\nPlease cite in any "
                      "publication that uses it:\n") +
              kHydroProReference + "\n\nContinue?",
          platform::Icon::Question, platform::Buttons::YesNo) != platform::IDYES)
    return;
  Box("ATTENTION",
      "Please select the pdb structure file.\nNote that the structure should describe exactly the same "
      "molecule "
      "that was studied in the experiment. \nIf there are, for example, missing loops in the pdb file, then "
      "they "
      "should be added in hypothetical conformations. \nThis may be done both in extremely extended and "
      "compact "
      "forms, \nsuch that the results reflect estimates for the upper and lower limits of the theoretical "
      "s-values.");
  std::string structure;
  if (!ChooseStructure(&structure)) return;
  // From "/data/1abc.pdb" the base is "1abc" and the structure name "1abc.pdb". The base names the
  // work folder and later the result file.
  const PathParts parts = SplitPath(structure);
  const std::string base = parts.name, structureName = parts.name + parts.ext;
  std::string folder;
  if (!MakeWorkFolder(base, &folder)) return;
  const std::string workExe = folder + "/" + kHydroProExe;
  // Program and structure both go into the work folder, because the parameter text is given the
  // structure's name without a folder.
  if (!CopyFile(exe, workExe, true) || !CopyFile(structure, folder + "/" + structureName, false)) return;

  // No is the default button for this question and the next, so pressing Enter twice goes straight
  // to the parameters.
  if (Box("no HYDROPRO file",
          "Before entering parameter values, do you want to consult the HYDROPRO User Guide on the web site "
          "of its "
          "authors?",
          platform::Icon::Question, platform::Buttons::YesNo, platform::IDNO) == platform::IDYES)
    platform::launcher().openUrl(kHydroProGuidePage);
  if (Box("no HYDROPRO file",
          std::string("Do you want to read the reference paper of HYDROPRO?\n") + kHydroProReference,
          platform::Icon::Question, platform::Buttons::YesNo, platform::IDNO) == platform::IDYES)
    platform::launcher().openUrl(kHydroProPaperPage);

  HydroProParameters p;
  if (!AskHydroProParameters(&p)) return;
  const std::string paramFile = folder + "/hydropro.dat";
  // The base passed here has to be the one used for the result file below, or the results would
  // not be found.
  if (!WriteText(paramFile, HydroProParameterText(base, structureName, p))) {
    Box("ERROR", "could not open " + paramFile + " for writing");
    return;
  }
  Box("ATTENTION",
      std::string("Ravlen now hands over to HYDROPRO.\nPlease cite ") + kHydroProReference +
          "\nResults files will be saved in folder " + folder + " .",
      platform::Icon::Error);

  // By now the program copy, the structure and hydropro.dat must all be in the folder, which is
  // also handed to the launcher. The log goes there too.
  const platform::LaunchResult run =
      platform::launcher().launch({workExe, {}, folder, true, folder + "/hydropro.log"});
  // A program that never started is told apart from one that was stopped, and the launcher's
  // reason is added when it gives one.
  if (!run.started) {
    Box("ERROR", "cannot start HYDROPRO" + (run.error.empty() ? std::string() : ": " + run.error),
        platform::Icon::Error);
    return;
  }
  // After an interrupt the results are not read, since a file could be incomplete.
  if (run.stopped) {
    Box("HYDROPRO", "HYDROPRO stopped by user interrupt", platform::Icon::Information);
    return;
  }
  const std::string resultFile = folder + "/" + base + ".res";
  std::string result;
  // The result file is the sign of success. The folder was new for this run, so a file found there
  // cannot be left over from an earlier one.
  if (!FileExists(resultFile.c_str()) || !ReadWhole(resultFile, &result)) {
    Box("ERROR", "ERROR - no results file created", platform::Icon::Error);
    return;
  }
  // The full output opens in the editor, while the box shows the report made from the same text.
  platform::OpenInTextEditor(resultFile);
  Box("HYDROPRO RESULTS", HydroProReportText(result));
}

void CmExtractSFromBemine(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  constexpr const char* kCaption = "read BEST/BEMINE";
  // The volume starts from the global but is changed in this copy only, so VBAR keeps its value.
  float mass = 100000, vbar = VBAR;
  // Written as a negated comparison so that a value that is not a number is refused too, along
  // with zero and negative ones.
  if (!InputFloat(&mass, mass, true, "molar mass (Da)", kCaption) || !(mass > 0)) return;
  if (!InputFloat(&vbar, vbar, true, "partial-specific volume (ml/g)", kCaption) || !(vbar > 0)) return;
  // The dialog opens in the folder of szTmpParsFile; its file name is not used.
  const PathParts data = SplitPath(szTmpParsFile);
  platform::FileDialogRequest request;
  request.title = "select filename of BEMINE output";
  request.initialFolder = data.drive + data.dir;
  request.initialName = "tdat.*";
  const platform::FileDialogResult chosen = platform::dialogs().fileDialog(request);
  std::string path, text;
  if (chosen.ok && !chosen.names.empty()) {
    path = chosen.path();
    if (!ReadWhole(path, &text)) {
      ErrorBox(("\n\aAttention: could not open " + path).c_str(), 0);
      return;
    }
    // An empty file can be read without an error, so it gets its own message here.
    if (text.empty()) {
      ErrorBox(("\n\aAttention: could not read " + path + " into memory").c_str(), 0);
      return;
    }
  }
  // The text is first parsed into models and these are then extrapolated together; the report and
  // the plot both use this one result.
  const BoundaryElementExtrapolation e = ExtrapolateBoundaryElementModels(ReadBoundaryElementModels(text));
  // With no model used there is no line to extrapolate, so neither report nor plot is made.
  if (e.used == 0) {
    ErrorBox(("\n\ano diffusion data found in " + path).c_str(), 0);
    return;
  }
  if (Box(kCaption, BoundaryElementReportText(path, e, mass, vbar), platform::Icon::Question,
          platform::Buttons::YesNo) != platform::IDYES)
    return;
  // The arrays are passed as bare pointers with the number of sorted models as their length, so x
  // and d must hold at least that many values. A repaint is requested only when the call reports
  // success.
  if (ShowBoundaryElementExtrapolationPlot(e.x.data(), e.d.data(), static_cast<int>(e.sorted.size()), e.slope,
                                           e.d0))
    w.RequestRepaint();
}

}  // namespace

// Connects both commands to their handlers, which have no other way in from outside this file.
void BindHydrodynamicsPrograms(CommandWindow& w) {
  w.BindHandler(CM_START_HYDRO_PRO, CmStartHydroPro);
  w.BindHandler(CM_EXTRACT_S_FROM_BEMINE, CmExtractSFromBemine);
}
