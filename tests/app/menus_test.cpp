// The menus and accelerator tables of the three build modes, and the command table behind them.
// The menus are compared with their outline below, written in the notation of the menu
// description: each line is the menu bar or one popup (its path of titles) with its entries in
// order: a command as its id and text, a separator as "—", a nested popup as popup "title";
// "(marked)" and "(disabled)" give an item's state as the menu is loaded.

#include "resources/menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/core/keys.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/testkit/main_window.h"

namespace {

// Each text is compared character by character, so its spelling, capitals and trailing blanks
// count. The shortcut tab is written as a backslash and a t, which a raw string keeps as two
// characters until WithTabs converts them. A popup needs an entry in its parent's line and a line
// of its own whose path repeats the titles exactly; otherwise it parses as empty.
const char* const kMenuAnalysisOutline = R"menu(
menu bar: popup "&Data", popup "&Copy", popup "Displa&y", popup "Mod&el", 212 "&Parameters", 213 "&Run", 215 "Fi&t", popup "Ge&nerate", popup "&Statistics", popup "&Options", popup "P&lot", popup "&Help"
"&Data": 200 "&Load New Files\t^L", 226 "Add More Files\t^A", 202 "Set &Initial Data", 828 "Change Cell (Same Selection)", —, 298 "load DLS Data", 515 "load sedimentation equilibrium data", —, 540 "Realtime Update of Files", 541 "Stop Realtime Update", —, 201 "&Edit Data Files", —, 577 "Export Data to DRAVNIK", —, 203 "&Save Fit Data\t^S", 827 "Update Saved Fit Parameters", popup "Save S&ystematic Noise", —, 271 "Save Continuous Distribution", —, 230 "Exit"
"&Data" > "Save S&ystematic Noise": 252 "save Noise in file", 253 "subtract Noise from Eq Data"
"&Copy": 204 "Copy &Fit Parameters", —, 205 "Copy &Data Plot", 206 "Copy &Residuals Plot", 507 "Copy Residuals &Bitmap", 945 "Copy Residuals Histogram", 273 "Copy Distribution Plot", 646 "Copy Screenshot \t^C", —, 258 "Copy Data &Table", 259 "Copy Fit D&ata Table", 260 "Copy R&esiduals Table", 632 "Copy Prior Knowledge Table", 262 "Copy T&I Noise Table", 261 "Copy RI &Noise Table", —, 274 "Copy Distribution"
"Displa&y": 207 "Set Range", 208 "Full Range", 518 "Data Range \t^D", 257 "Update", —, 211 "Data Mark Size", 232 "Show Data" (marked), 209 "Show Residuals" (marked), 504 "Show Residuals Bitmap" (marked), 943 "Show Residuals Histogram" (marked), 537 "Show Temperature Plot", 946 "Show Rotor Speed Plot", —, 508 "Subtract Calculated TI Noise From Raw Data", 509 "Subtract Calculated RI Noise From Raw Data", 519 "Subtract All Systematic Noise From Raw Data \t^N", 607 "Restore Original TI Noise to Data", —, 457 "Rescale Distribution Plot", 458 "Fullscale Distribution Plot", 608 "Show Peak Mw in c(s) \t^M", —, 517 "Show Last Fit Info Again \t^o"
"Mod&el": 198 "Non-Interacting Discrete Species" (marked), —, popup "Nonideal Sedimentation", —, 235 "Continuous c(M) Distribution", popup "Continuous c(M) with other prior knowledge", —, 275 "Continuous c(s) Distribution", popup "Continuous c(s) with other prior knowledge", —, 595 "Continuous c(s,ff0)", 598 "Continuous c(s,ff0) with 1 discrete component", —, 288 "ls-g*(s)", 539 "ls-g*(s) with 1 discrete Lamm Eq. component", —, popup "Analytical Zone Centrifugation", —, popup "Dynamic Light Scattering", —, popup "Other Geometries", —, popup "Special"
"Mod&el" > "Nonideal Sedimentation": 227 "Single Species", 893 "Multiple Species"
"Mod&el" > "Continuous c(M) with other prior knowledge": 277 "c(M) with invariant D ", 279 "c(M) with prior knowledge vbar(M)", 887 "f(M) vs M (with scaling law)"
"Mod&el" > "Continuous c(s) with other prior knowledge": 514 "Continuous c(s) Conformational Change Model", 526 "Continuous c(s) with invariant D", 531 "Continuous c(s) with 1 discrete component", 548 "Continuous c(s) with bimodal f/f0", 870 "Continuous c(s) with bimodal f/f0 and 1 discrete component", 602 "Continuous c(s) with fix f/f0 and floating vbar", 603 "Continuous c(s) for wormlike chain", 872 "Continuous c(s) with general scaling law", 587 "Continuous c(s) with M(s) table"
"Mod&el" > "Analytical Zone Centrifugation": 246 "Analytical Zone Centrifugation indep. species", 511 "Analytical Zone Centrifugation c(s)", 510 "Analytical Zone Centrifugation ls-g*(s)"
"Mod&el" > "Dynamic Light Scattering": 536 "discrete Stokes Radii", 890 "cumulant analysis", —, 503 "DLS: Continuous I(Rh)-Distribution", 502 "DLS: Continuous I(D)-Distribution", —, 522 "Continuous I(Rh,t)-Time-Course"
"Mod&el" > "Other Geometries": 280 "linear Lamm Equation", 281 "external loading cell", —, 291 "Electrophoresis: Lamm equation for discrete species", 501 "Electrophoresis: ls-g*(v)", 513 "Electrophoresis: c(v) distribution with constant D"
"Mod&el" > "Special": 256 "&Sedimentation Time Offset", 255 "&Fit t0 of sedimentation", 266 "Fit &Time Dependent s,M (e.g. in Archibald analysis)"
"Ge&nerate": 214 "Single", 647 "Series"
"&Statistics": 272 "calculate variance ratio (F-statistics)", —, 296 "Monte-Carlo for Distributions", 546 "Monte-Carlo for integrated weight-average s values"
"&Options": 218 "Set &v*rho", 542 "Inhomogeneous Solvent\talt-I", popup "Fitting Options", popup "Size-Distribution Options", popup "Loading Options and Tools", popup "DLS Tools", popup "Fluorescence Tools", popup "Equilibrium Tools", popup "Calculator", popup "Bitmaps + Colors", 594 "Sound" (marked)
"&Options" > "Fitting Options": 552 "Corrections for &Buffer Sedimentation", —, 217 "Fit &M and s" (marked), 240 "Set fit limits for meniscus & bottom", 611 "Lamm Equation Parameters\talt-G", 592 "Change Fit Updating Preferences", —, 826 "Simplex Algorithm", 825 "Simulated Annealing", 824 "Marquardt Levenberg", —, 593 "Serialize Fit by Cell or dir#", 904 "Serialize Fit by list.* File", 923 "Serialize Fit With VIMBO Monitoring"
"&Options" > "Size-Distribution Options": 836 "transform s-distribution to s20w-distribution", 525 "transform s-distribution to r-distribution", 589 "transform c(s) to c(M)", 460 "transfrom differential to integral distribution", —, 294 "Regularization by 2nd derivative", 295 "Regularization by Max Ent" (marked), 642 "Show both regularizations", 529 "Use Prior Probabilities\t^W", 633 "Prior Knowledge of Discrete Species \t^X", —, 456 "integrate distribution \t^I", 644 "use c(s) integration ranges from file", —, 533 "transform g(s*) (as ASCII) to direct boundary model", 292 "van Holde - Weischet transform", 293 "extrapolate area fractions of ls-g*(s) vs 1/sqrt(time)", —, 648 "compute with multiple threads", 829 "suppress baseline correlation in Max Ent"
"&Options" > "Loading Options and Tools": 247 "Don't Load Spikes" (marked), 868 "Flag Too Strong Gradients" (marked), 590 "set radial resolution", 243 "Old Filename Convention", 265 "Set n Columns", —, 902 "check recorded elapsed time against file timestamp", 922 "Restore Time and w^2t Entries", 550 "Add Constant Time and w^2t to data", —, 220 "Eliminate Interference Offset", 287 "Remove Integral Fringe Jumps (within one scan)", 264 "Eliminate Jitter", 459 "Add or Subtract Simulated Sedimentation Data", 551 "Add Noise to Data or Multiply Signals", 634 "Subtract Constant Value from Scan", 549 "Correct erroneous IF radial calibration", 927 "Shift Scans to Undo Rotor Stretch", —, 263 "Save Raw Data Set", 231 "Save &Intensity Data as Absorbance Data" (disabled), 289 "Save Intensity as 2 Pseudo Absorbance data sets", 581 "Exclude Region from Raw Data", 591 "Exclude Worst Scan", 535 "Invert Raw Data", 886 "Mirror Image of Raw Data", 219 "Set &Polynom Order for Initial Data"
"&Options" > "DLS Tools": 500 "save mean DLS Data in ravlen format", 894 "always load intensity autocorrelation g(2)-1", 898 "toggle intensity <-> field autocorrelation fct", popup "Convert DLS Data To RAVLEN format"
"&Options" > "DLS Tools" > "Convert DLS Data To RAVLEN format": 897 "Dynamics 7", 584 "Protein Solutions 99, version 6.2.05", 543 "Protein Solutions 99, version 5.26.38", 299 "Protein Solutions 99, version 5.20.05", 601 "Protein Solutions version 4", 534 "ALV", 527 "BIC 9kdlsw32.exe ver. 3.19", 544 "old DOS BIC", 583 "PhotoCor", 532 "2 column ASCII data", 600 "2 column ASCII g(2)-1 "
"&Options" > "Fluorescence Tools": 903 "Sort Fluorescence Data To Disk", 904 "Serialize Fit by list.* File", 923 "Serialize Fit With VIMBO Monitoring", —, 908 "Nonlinear Detection", 907 "Signal Magnification Radial Gradient", 910 "Signal Magnification Drift With Time", 912 "Signal Radial Convolution", 914 "Excitation Shadow at Bottom"
"&Options" > "Equilibrium Tools": 645 "Test Approach to Equilibrium", 524 "Save 6-channel Raw Data in 3 Subsets", 579 "Sort Eq Data to Disk \t^E", 283 "Subtract Blank Scan", 917 "Average Scans", —, 875 "Estimate Equilibrium Rotor Speeds", 874 "Minimize Time to Equilibrium", 928 "Convert speedsteps.txt And speedssteps.EQU", —, 896 "transform equilibrium data and calculate M*", 918 "Copy Ln(c) Data", 919 "Copy M* Data", 920 "Copy Mavg Data"
"&Options" > "Calculator": 582 "calculate s(20,w) from s(xp)", —, 270 "calculate axial and frictional coefficient ratios", 547 "calculate shapes from frictional ratio", 276 "calculate s(M) for spherical particle", 606 "calculate M(s) for spherical or asymmetric particle", 831 "calculate Rh(s) for spherical particle", 830 "calculate s(Rh) for spherical particle", —, 876 "calculate hydrodynamic properties with HYDROPRO (by J. Garcia de la Torre)", 885 "extract s-value from BEST/BEMINE output (by S. Aragon)", —, 272 "calculate variance ratio (F-statistics)", —, 530 "simulate non-interacting species with Faxen approximation", —, 462 "calculate weight-average s by second moment integration", 545 "calculate weight-average s by differential second moment integration", —, 461 "calculate radial dilution", 463 "calculate pressure", 578 "calculate hydrodynamic friction force", —, 889 "calculate ratio diffusional spread / differential sedimentation", —, 895 "calculate vbar, dndc, and extinction280 from protein sequence"
"&Options" > "Bitmaps + Colors": 505 "black and white" (marked), 506 "continuous shading" (marked), 609 "scan color temperature from time" (marked)
"P&lot": 900 "VIMBO data-fit-residuals plot", 899 "VIMBO c(s) plot", —, 878 "Plot Data as 3d", 879 "Make Sedimentation Movie", —, 880 "MATLAB Plot Data + Fit + Res", 881 "MATLAB Plot Data + Fit + Res + Distribution", 882 "MATLAB Plot Size-and-Shape Distribution", —, 883 "Plot Triangulated Structure from BEST"
"&Help": 610 "Info and Wizard Messages" (marked), 268 "&How to Get Help", 869 "Keyboard Shortcuts", 867 "Diagnostics Output to Files", 221 "About"
)menu";

// A full outline of its own rather than a cut of the analysis menu, because the same id may carry
// another text or place: 920 is "Copy Mwavg Data" here and "Copy Mavg Data" there, and 896 sits
// directly on the bar as "MST&AR". The separator that ends "Loading Options" is an entry like the
// others and counts in the comparison.
const char* const kMenuMStarOutline = R"menu(
menu bar: popup "&Data", popup "&Copy", popup "Displa&y", popup "Mod&el", 212 "&Parameters", 896 "MST&AR", 213 "&Run", 215 "Fi&t", popup "&Statistics", popup "&Options", popup "&Help"
"&Data": 515 "load sedimentation equilibrium data", 226 "Add More Files\t^A", —, 203 "&Save Fit Data\t^S", 827 "Update Saved Fit Parameters", popup "Save S&ystematic Noise", —, 271 "Save Continuous Distribution", —, 230 "Exit"
"&Data" > "Save S&ystematic Noise": 252 "save Noise in file", 253 "subtract Noise from Eq Data"
"&Copy": 204 "Copy &Fit Parameters", —, 205 "Copy &Data Plot", 206 "Copy &Residuals Plot", 507 "Copy Residuals &Bitmap", 273 "Copy Distribution Plot", 646 "Copy Screenshot \t^C", —, 258 "Copy Data &Table", 259 "Copy Fit D&ata Table", 260 "Copy R&esiduals Table", 632 "Copy Prior Knowledge Table", 262 "Copy T&I Noise Table", 261 "Copy RI &Noise Table", —, 274 "Copy Distribution", 918 "Copy Ln(c) Data", 919 "Copy M* Data", 920 "Copy Mwavg Data"
"Displa&y": 207 "Set Range", 208 "Full Range", 518 "Data Range \t^D", 257 "Update", —, 211 "Data Mark Size", 232 "Show Data" (marked), 209 "Show Residuals" (marked), 504 "Show Residuals Bitmap" (marked), —, 508 "Subtract Calculated TI Noise From Raw Data", 509 "Subtract Calculated RI Noise From Raw Data", 519 "Subtract All Systematic Noise From Raw Data \t^N", 607 "Restore Original TI Noise to Data", —, 457 "Rescale Distribution Plot", 458 "Fullscale Distribution Plot", —, 517 "Show Last Fit Info Again \t^o"
"Mod&el": 198 "Non-Interacting Discrete Species" (marked), 235 "Continuous c(M) Distribution"
"&Statistics": 272 "calculate variance ratio (F-statistics)", —, 296 "Monte-Carlo for Distributions", 546 "Monte-Carlo for integrated weight-average s values"
"&Options": 218 "Set &v*rho", popup "Loading Options", popup "Fitting Options", popup "Size-Distribution Options"
"&Options" > "Loading Options": 247 "Don't Load Spikes" (marked), 868 "Flag Too Strong Gradients" (marked), 590 "set radial resolution", —, 220 "Eliminate Interference Offset", 287 "Remove Integral Fringe Jumps (within one scan)", 264 "Eliminate Jitter", 283 "Subtract Blank Scan", 459 "Add or Subtract Simulated Sedimentation Data", 551 "Add Noise to Data or Multiply Signals", 634 "Subtract Constant Value from Scan", 549 "Correct Erroneous IF Radial Calibration", 550 "Add Constant Time and w^2t to data", 922 "Restore Time and w^2t Entries", 917 "Average Scans", —, 645 "Test Approach to Equilibrium", 579 "Sort Eq Data to Disk \t^E", —, 231 "Save &Intensity Data as Absorbance Data" (disabled), 289 "Save Intensity as 2 Pseudo Absorbance Data Sets", 263 "Save Raw Data Set", 524 "Save 6-channel Raw Data in 3 Subsets", 581 "Exclude Region from Raw Data", 591 "Exclude Worst Scan", 535 "Invert Raw Data", —
"&Options" > "Fitting Options": 217 "Fit &M and s" (marked), 240 "Set fit limits for meniscus & bottom", —, 826 "Simplex Algorithm", 825 "Simulated Annealing", 824 "Marquardt Levenberg"
"&Options" > "Size-Distribution Options": 460 "transfrom differential to integral distribution", —, 294 "Regularization by 2nd derivative", 295 "Regularization by Max Ent" (marked), 642 "Show both regularizations", 529 "Use Prior Probabilities\t^W", 633 "Prior Knowledge of Discrete Species \t^X", —, 456 "integrate distribution \t^I", —, 648 "compute with multiple threads", 829 "suppress baseline correlation in Max Ent"
"&Help": 610 "Info and Wizard Messages" (marked), 268 "&How to Get Help", 221 "About"
)menu";

// Several commands sit directly on this bar, and 934 gives its shortcut after a blank instead of a
// tab, the form that AdvertisedKey handles separately.
const char* const kMenuFenkOutline = R"menu(
menu bar: popup "&File", 646 "&Copy", 933 "&Parameters", popup "&Run", 932 "&Optimize", popup "Op&tions", popup "P&lot", 221 "&About", 230 "E&xit"
"&File": 929 "load rotor speed profile \t^L", 940 "load parameter file ", —, 936 "save results files", 941 "save parameter files", —, 928 "convert speed file <-> EQU methods file"
"&Run": 934 "&Run speed profile ^R", 938 "Run &constant speed"
"Op&tions": 826 "Simplex Algorithm", 825 "Simulated Annealing"
"P&lot": 935 "VIMBO simulated approach to SE scans \t^G"
)menu";
// Reads one quoted text at text[pos] (which must be '"'), moving pos past it.
std::string Quoted(const std::string& text, std::size_t& pos) {
  // A wrong start is reported with the next 40 characters of the line, which shows where the
  // outline is malformed.
  EXPECT_EQ(text[pos], '"') << text.substr(pos, 40);
  // The next quote ends the text, so a menu text in an outline cannot contain one. For "&Run"
  // starting at 0 the closing quote is at 5, the result is the four characters between, and pos
  // becomes 6.
  const std::size_t end = text.find('"', pos + 1);
  std::string quoted = text.substr(pos + 1, end - pos - 1);
  pos = end + 1;
  return quoted;
}

// An entry's text with the notation "\t" turned into the tab that separates the shortcut hint.
std::string WithTabs(std::string text) {
  // Each pass turns two characters into one and leaves no backslash at that place, so the loop
  // ends when the last pair is converted.
  for (std::size_t at; (at = text.find("\\t")) != std::string::npos;) text.replace(at, 2, "\t");
  return text;
}

// Parses an outline into the menu table it describes.
platform::MenuTable ParseOutline(const std::string& outline) {
  // The key is the path as written in the outline, quotes included, such as "&Options" > "DLS
  // Tools"; the menu bar has the empty key. The lines may therefore come in any order, since the
  // tree is put together only afterwards.
  std::map<std::string, std::vector<platform::MenuItemDef>> popups;  // path -> entries at depth 0
  std::istringstream lines(outline);
  std::string line;
  // In UTF-8 the dash takes more than one byte, so it is compared and skipped by the length of the
  // string and not as a single character.
  const std::string separator = "\u2014";
  while (std::getline(lines, line)) {
    // The raw strings start with a line break, so the first line read is empty.
    if (line.empty()) continue;
    std::size_t pos = 0;
    std::string path;
    if (line.compare(0, 9, "menu bar:") == 0) {
      pos = 9;
    } else {
      // The position found is that of the closing quote of the path. In "&Copy": 204 it is 6, so
      // the path is the first seven characters, quotes included, and reading goes on at 8, after
      // the colon.
      const std::size_t colon = line.find("\": ");
      path = line.substr(0, colon + 1);
      pos = colon + 2;
    }
    // The reference stays valid while other paths are added, because inserting into a std::map
    // does not move its elements.
    std::vector<platform::MenuItemDef>& entries = popups[path];
    while (pos < line.size()) {
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == ',')) ++pos;
      // Blanks or commas at the end of a line must not be taken for the start of another entry.
      if (pos >= line.size()) break;
      platform::MenuItemDef def;
      if (line.compare(pos, separator.size(), separator) == 0) {
        def.flags = platform::kMenuSeparator;
        pos += separator.size();
      } else if (line.compare(pos, 6, "popup ") == 0) {
        pos += 6;
        def.flags = platform::kMenuPopup;
        // Popup titles are kept as written; WithTabs is applied to commands only, as they alone
        // carry shortcut hints.
        def.text = Quoted(line, pos);
      } else {
        std::size_t digits = 0;
        // For 200 "&Load... stoi reads three digits, and one more step over the blank puts pos on
        // the opening quote that Quoted expects. Text that is neither a separator, a popup nor a
        // number makes stoi throw, so a typing error in the outline stops the test.
        def.id = std::stoi(line.substr(pos), &digits);
        pos += digits + 1;
        def.text = WithTabs(Quoted(line, pos));
        // Repeated so that an item may carry both states in either order. At the end of the line
        // pos equals the size, where compare is still defined and simply finds no match.
        for (;;) {
          if (line.compare(pos, 9, " (marked)") == 0) {
            def.flags |= platform::kMenuChecked;
            pos += 9;
          } else if (line.compare(pos, 11, " (disabled)") == 0) {
            def.flags |= platform::kMenuGrayed;
            pos += 11;
          } else {
            break;
          }
        }
      }
      entries.push_back(def);
    }
  }
  platform::MenuTable table;
  // Goes through the tree depth first: a popup is followed at once by its own entries, one level
  // deeper, and then by the rest of its parent. This is the flat order that the comparison with
  // MenuModel expects.
  std::function<void(const std::string&, int)> walk = [&](const std::string& path, int depth) {
    // Each entry is copied because its depth is set here. A popup without a line of its own gets
    // an empty list from the map, and adding that list does not disturb the loop over the parent's
    // entries.
    for (platform::MenuItemDef def : popups[path]) {
      def.depth = depth;
      table.push_back(def);
      if (def.flags & platform::kMenuPopup)
        walk(path.empty() ? "\"" + def.text + "\"" : path + " > \"" + def.text + "\"", depth + 1);
    }
  };
  // Depth 0 is the menu bar itself, whose entries were stored under the empty path.
  walk("", 0);
  return table;
}

// All compared fields in one string, so a single failed comparison prints both entries in full.
std::string Describe(const platform::MenuItemDef& d) {
  return std::to_string(d.depth) + " " + std::to_string(d.id) + " \"" + d.text + "\" flags " +
         std::to_string(d.flags);
}

// The loaded menus show exactly the outline: popups, texts, separators, marks and grayed items.
TEST(Menus, EachModeLoadsItsMenu) {
  struct Case {
    const char* name;
    const platform::MenuTable& table;
    const char* outline;
  };
  const Case cases[] = {{"MENU_1", MenuAnalysis(), kMenuAnalysisOutline},
                        {"MENU_MSTAR", MenuMStar(), kMenuMStarOutline},
                        {"MENU_FENK", MenuFenk(), kMenuFenkOutline}};
  for (const Case& c : cases) {
    // A bare frame window and not a started program, because a start changes marks and enabled
    // states, and the outline gives them as the menu is loaded.
    platform::FrameWindow window("menus");
    window.SetMenuTable(c.table);
    const platform::MenuTable shown = window.MenuModel();
    const platform::MenuTable expected = ParseOutline(c.outline);
    // Asserted, since the loop below indexes both tables with the same i. One entry missing shifts
    // all that follow, and the length alone tells that apart from a changed text.
    ASSERT_EQ(shown.size(), expected.size()) << c.name;
    for (std::size_t i = 0; i < shown.size(); ++i)
      EXPECT_EQ(Describe(shown[i]), Describe(expected[i])) << c.name << " entry " << i;
  }
}

TEST(Menus, EveryMenuCommandIsInTheCommandTable) {
  // Separators and popup titles have the id 0 and are passed over; they send no command.
  for (const platform::MenuTable* table : {&MenuAnalysis(), &MenuMStar(), &MenuFenk()})
    for (const platform::MenuItemDef& item : *table)
      if (item.id != 0) {
        EXPECT_NE(FindCommand(item.id), nullptr) << item.id;
      }
  // The size is fixed on purpose: adding or dropping a command means changing this number as well,
  // even if no menu shows it.
  EXPECT_EQ(kCommandCount, 262);
}

TEST(Accelerators, TablesOfTheModes) {
  using platform::kAccelAlt;
  using platform::kAccelControl;
  // The order counts, since the tables are compared entry by entry, so W after X and the two Alt
  // entries at the end stand as they do in the table. One letter may appear twice with different
  // modifiers, as G does with 901 for Ctrl and 611 for Alt.
  const platform::AccelTable expected303 = {
      {'A', kAccelControl, 226}, {'B', kAccelControl, 552}, {'D', kAccelControl, 518},
      {'C', kAccelControl, 646}, {'E', kAccelControl, 579}, {'F', kAccelControl, 215},
      {'F', kAccelAlt, 915},     {'G', kAccelControl, 901}, {'G', kAccelAlt, 611},
      {'I', kAccelControl, 456}, {'L', kAccelControl, 200}, {'M', kAccelControl, 608},
      {'N', kAccelControl, 519}, {'O', kAccelControl, 517}, {'P', kAccelControl, 212},
      {'R', kAccelControl, 213}, {'S', kAccelControl, 203}, {'U', kAccelControl, 827},
      {'X', kAccelControl, 633}, {'W', kAccelControl, 529}, {'M', kAccelAlt, 837},
      {'I', kAccelAlt, 542}};
  const platform::AccelTable expected939 = {{'C', kAccelControl, 646}, {'G', kAccelControl, 935},
                                            {'L', kAccelControl, 929}, {'O', kAccelControl, 932},
                                            {'P', kAccelControl, 933}, {'R', kAccelControl, 934},
                                            {'S', kAccelControl, 936}};
  // Compares by position and not as a set: two tables with the same keys in another order are
  // different here. The sizes are compared first so that b is not read past its end.
  auto same = [](const platform::AccelTable& a, const platform::AccelTable& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].key != b[i].key || a[i].modifiers != b[i].modifiers || a[i].id != b[i].id) return false;
    return true;
  };
  // Checked apart from the contents, because same() gives only true or false and a wrong number of
  // entries is easier to read from its own failure.
  EXPECT_EQ(AcceleratorTable303().size(), 22u);
  EXPECT_EQ(AcceleratorTable939().size(), 7u);
  EXPECT_TRUE(same(AcceleratorTable303(), expected303));
  EXPECT_TRUE(same(AcceleratorTable939(), expected939));

  for (BuildMode mode : {BuildMode::Analysis, BuildMode::MStar, BuildMode::Fenk}) {
    testkit::TestProgram program(mode);
    TXLAWindow& w = program.Start();
    // The table is read from the started window, which shows that the mode chose it: analysis and
    // M* share one, Fenk has its own.
    EXPECT_TRUE(same(w.Accelerators(), mode == BuildMode::Fenk ? expected939 : expected303));
  }
}

TEST(Accelerators, KeyReachesTheCommandOfItsTable) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  // Ctrl+K is in no table; Alt+F runs FloTools, which asks first about data that are not
  // fluorescence data.
  EXPECT_FALSE(w.TranslateAccelerator('K', platform::kAccelControl));
  EXPECT_TRUE(program.dialogs.asked().empty());
  const auto fluorescence = bFluorescenceData;
  // With the flag at 0 the command has to ask before it does anything. The answer is queued
  // beforehand, because the question is put while TranslateAccelerator is still running.
  bFluorescenceData = 0;
  program.dialogs.answerMessage(platform::IDNO);
  EXPECT_TRUE(w.TranslateAccelerator('F', platform::kAccelAlt));
  // Asserted, as the entry is then read by index. The caption shows which command was reached,
  // which the return value alone does not.
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "FloTools");
  EXPECT_EQ(program.dialogs.asked()[0].text, "this is intended for fluorescence data - proceed anyway?");
  // The flag is a global that outlives the program object, so it is put back for the tests that
  // follow.
  bFluorescenceData = fluorescence;
}

// Every item of the menu bar, copies of a command included (272, 904 and 923 appear twice in the
// analysis menu), in menu order.
std::vector<QAction*> EveryMenuItem(const QList<QAction*>& actions) {
  return testkit::MenuCommandItems(actions);
}

// The key a menu text advertises: "^L" (Ctrl+L), "alt-G" (Alt+G), after a tab or, without one,
// at the end ("&Run speed profile ^R").  key 0 when the text advertises none.
platform::AccelDef AdvertisedKey(const std::string& text) {
  std::string hint;
  // The tab is looked for first. Without one, a text that ends in a blank, a caret and one
  // character gives its last two characters: "&Run speed profile ^R" yields "^R". A caret anywhere
  // else, as in "Restore Time and w^2t Entries", is not a hint.
  if (const std::size_t tab = text.find('\t'); tab != std::string::npos)
    hint = text.substr(tab + 1);
  else if (text.size() > 3 && text.compare(text.size() - 3, 2, " ^") == 0)
    hint = text.substr(text.size() - 2);
  platform::AccelDef key;
  // The letter is made upper case, so the hint "^o" matches the accelerator stored as 'O'. A hint
  // of another shape leaves the key at 0, which the caller takes as no shortcut.
  if (hint.size() == 2 && hint[0] == '^') {
    key.key = std::toupper(static_cast<unsigned char>(hint[1]));
    key.modifiers = platform::kAccelControl;
  } else if (hint.size() == 5 && hint.compare(0, 4, "alt-") == 0) {
    key.key = std::toupper(static_cast<unsigned char>(hint[4]));
    key.modifiers = platform::kAccelAlt;
  }
  return key;
}

// Null if no popup is open, and also if the active popup is some other kind of widget.
QMenu* OpenPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Several popups can be open one inside the other, so they are closed until none is left. The
// focus then goes back to the client area, because the next key is sent there and must not reach
// the menu bar.
void ClosePopups(TXLAWindow& w) {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  testkit::ProcessEvents();
  w.centralWidget()->setFocus();
}

// The accelerator tables have modifier bits of their own, which are translated one by one; bits
// other than these three are dropped.
Qt::KeyboardModifiers QtModifiers(unsigned modifiers) {
  Qt::KeyboardModifiers m;
  if (modifiers & platform::kAccelControl) m |= Qt::ControlModifier;
  if (modifiers & platform::kAccelAlt) m |= Qt::AltModifier;
  if (modifiers & platform::kAccelShift) m |= Qt::ShiftModifier;
  return m;
}

// Every key a menu advertises, and every key of the accelerator table, does what the menu says,
// pressed on the real window: each accelerator sends its command (also where a menu title
// underlines the same letter), each shortcut hint names the accelerator of its own item, each
// underlined letter of the menu bar that no accelerator takes opens the first entry underlining it
// (or runs its command), and F10 opens the first menu.
TEST(Keys, EveryAdvertisedKeyDoesWhatTheMenuSays) {
  for (BuildMode mode : {BuildMode::Analysis, BuildMode::MStar, BuildMode::Fenk}) {
    SCOPED_TRACE(static_cast<int>(mode));
    testkit::TestProgram program(mode);
    TXLAWindow& w = program.Start();
    w.show();
    QWidget* client = w.centralWidget();
    client->setFocus();
    testkit::ProcessEvents();
    std::vector<int> sent;
    // Both sources are needed: some accelerators, such as 915 and 901, have no entry in the
    // analysis menu, and many menu items have no accelerator. The set also merges the copies of a
    // command that appears twice.
    std::set<int> ids;
    for (const platform::AccelDef& a : w.Accelerators()) ids.insert(a.id);
    for (QAction* item : EveryMenuItem(w.menuBar()->actions())) ids.insert(item->data().toInt());
    // Each command now only records its id, so no real handler runs and no dialog opens while the
    // keys are pressed. The id is captured by value, since the loop variable is gone when the
    // handler is called.
    for (int id : ids) w.BindCommand(id, [&sent, id] { sent.push_back(id); });
    // A disabled item would not react to its key, so all are enabled here; whether they are
    // enabled after a start is checked by another test.
    for (QAction* item : EveryMenuItem(w.menuBar()->actions())) item->setEnabled(true);
    for (QAction* entry : w.menuBar()->actions()) entry->setEnabled(true);

    for (const platform::AccelDef& a : w.Accelerators()) {
      sent.clear();
      QTest::keyClick(client, static_cast<Qt::Key>(platform::QtKeyFromVirtualKey(a.key)),
                      QtModifiers(a.modifiers));
      testkit::ProcessEvents();
      // Comparing with a list of one id demands that the command is sent exactly once. A key that
      // both the accelerator table and a menu shortcut handled would give two entries.
      EXPECT_EQ(sent, std::vector<int>{a.id}) << char(a.key) << " " << a.modifiers;
      EXPECT_EQ(OpenPopup(), nullptr) << char(a.key);
      ClosePopups(w);
    }

    for (QAction* item : EveryMenuItem(w.menuBar()->actions())) {
      // Read through MenuItemText because the action's own text shows the hint as Ctrl+L, which
      // AdvertisedKey would take for no shortcut at all.
      const std::string text = w.MenuItemText(item->data().toInt());
      const platform::AccelDef hinted = AdvertisedKey(text);
      if (hinted.key == 0) continue;
      bool found = false;
      for (const platform::AccelDef& a : w.Accelerators())
        if (a.key == hinted.key && a.modifiers == hinted.modifiers) {
          found = true;
          // Finding the key is not enough: the accelerator must carry the id of this very item,
          // otherwise the menu would advertise a key that runs something else. If the command has
          // two copies in the menu, both are checked.
          EXPECT_EQ(a.id, item->data().toInt()) << text;
        }
      EXPECT_TRUE(found) << text;
    }

    for (QAction* entry : w.menuBar()->actions()) {
      const QKeySequence mnemonic = QKeySequence::mnemonic(entry->text());
      if (mnemonic.isEmpty()) continue;
      // The mnemonic is a Qt key, while the accelerator tables hold virtual key codes, so it is
      // converted before the two are compared.
      const int vk = platform::VirtualKeyFromQt(mnemonic[0].key());
      bool accelerator = false;
      for (const platform::AccelDef& a : w.Accelerators())
        accelerator |= a.key == vk && a.modifiers == platform::kAccelAlt;
      if (accelerator) continue;  // tested above: the accelerator wins
      // The first entry on the bar with this mnemonic is the one expected to answer, even if the
      // loop has reached a later one with the same letter.
      QAction* first = nullptr;
      for (QAction* e : w.menuBar()->actions())
        if (!first && QKeySequence::mnemonic(e->text()) == mnemonic) first = e;
      sent.clear();
      QTest::keyClick(client, mnemonic[0].key(), Qt::AltModifier);
      testkit::ProcessEvents();
      // An entry on the bar is either a popup or a command, and the same title can be both: "&Run"
      // sends 213 in the analysis mode and opens a menu in Fenk.
      if (first->menu()) {
        // Asserted before the comparison, so that a key without effect is reported as no open menu
        // rather than as a wrong one.
        ASSERT_NE(OpenPopup(), nullptr) << entry->text().toStdString();
        EXPECT_EQ(OpenPopup(), first->menu()) << entry->text().toStdString();
        EXPECT_TRUE(sent.empty());
      } else {
        EXPECT_EQ(sent, std::vector<int>{first->data().toInt()}) << entry->text().toStdString();
      }
      ClosePopups(w);
    }

    QTest::keyClick(client, Qt::Key_F10);
    testkit::ProcessEvents();
    ASSERT_NE(OpenPopup(), nullptr);
    // The bar's first entry has a menu in each of the three modes, so F10 must show that one.
    EXPECT_EQ(OpenPopup(), w.menuBar()->actions()[0]->menu());
    ClosePopups(w);
  }
}

// Every title of each mode's menu bar underlines a letter of its own, one that no Alt accelerator
// takes, so Alt and that letter opens it (the test above presses them); inside every popup the
// underlined letters differ too, so one key chooses its entry instead of cycling between two.
TEST(Keys, EveryMenuTitleHasALetterOfItsOwnAndNoPopupRepeatsOne) {
  for (BuildMode mode : {BuildMode::Analysis, BuildMode::MStar, BuildMode::Fenk}) {
    SCOPED_TRACE(static_cast<int>(mode));
    testkit::TestProgram program(mode);
    TXLAWindow& w = program.Start();
    // Only entries with Alt alone are collected, since those compete with Alt and an underlined
    // letter; Ctrl with the same letter does not.
    std::set<int> altKeys;
    for (const platform::AccelDef& a : w.Accelerators())
      if (a.modifiers == platform::kAccelAlt) altKeys.insert(a.key);

    // Held in a std::function because it calls itself for nested popups. The where argument grows
    // to the path of titles, which names the place in a failure message.
    std::function<void(const QList<QAction*>&, const std::string&, bool)> check =
        [&](const QList<QAction*>& entries, const std::string& where, bool bar) {
          // A new map for each level: a letter may be used again in another popup, because only
          // the entries of the open one compete for the key.
          std::map<int, std::string> taken;
          for (QAction* entry : entries) {
            if (entry->isSeparator()) continue;
            const std::string text = entry->text().toStdString();
            const QKeySequence mnemonic = QKeySequence::mnemonic(entry->text());
            // Only the bar has to give each entry a letter. Many entries inside the popups have
            // none, and that is accepted.
            if (bar) {
              EXPECT_FALSE(mnemonic.isEmpty()) << where << " \"" << text << "\" has no underlined letter";
            }
            if (!mnemonic.isEmpty()) {
              // The mnemonic stands for Alt with a letter; the modifier bits are masked off so
              // that the bare letter is converted.
              const int vk = platform::VirtualKeyFromQt(mnemonic[0].key() & ~Qt::KeyboardModifierMask);
              // emplace does not replace an existing entry: for a repeated letter fresh is false
              // and at points to the entry that had it first, so the message can name both texts.
              const auto [at, fresh] = taken.emplace(vk, text);
              EXPECT_TRUE(fresh) << where << ": \"" << text << "\" and \"" << at->second
                                 << "\" underline one letter";
              if (bar) {
                EXPECT_EQ(altKeys.count(vk), 0u)
                    << "Alt+" << char(vk) << " is an accelerator: \"" << text << "\"";
              }
            }
            // The popup is checked with bar false, so its letters need to differ only among
            // themselves and may repeat an Alt accelerator.
            if (entry->menu()) check(entry->menu()->actions(), where + " > " + text, false);
          }
        };
    check(w.menuBar()->actions(), "menu bar", true);
  }
}

// The texts of the menus as the user sees them: "&" in "meniscus & bottom" and the shortcut
// column of the Fenk menu (saved as images under the build folder for a look).
TEST(Menus, ShownTextsKeepTheirAmpersandsAndAlignTheirShortcuts) {
  {
    // In a block of its own, so that this program is gone before the Fenk program further down is
    // started.
    testkit::TestProgram program;
    TXLAWindow& w = program.Start();
    // Qt takes a single & as the mark for an underlined letter and shows && as one ampersand. The
    // & before a blank must therefore be doubled, while the one in "&Load New Files" stays single.
    EXPECT_EQ(w.ActionFor(CM_SET_FIT_LIMITS_FOR_MENISCUS_BOTTOM)->text().toStdString(),
              "Set fit limits for meniscus && bottom");
    EXPECT_EQ(w.ActionFor(CM_LOAD_NEW_FILES)->text().toStdString(), "&Load New Files\tCtrl+L");
    EXPECT_EQ(w.ActionFor(CM_LAMM_EQUATION_PARAMETERS)->text().toStdString(),
              "Lamm Equation Parameters\tAlt+G");
    // The popup is found through an action it contains, not by its title. It stays null if no menu
    // holds the action, and the assertion then stops the test before the pointer is used.
    QMenu* fitting = nullptr;
    for (QMenu* m : w.findChildren<QMenu*>())
      if (m->actions().contains(w.ActionFor(CM_SET_FIT_LIMITS_FOR_MENISCUS_BOTTOM))) fitting = m;
    ASSERT_NE(fitting, nullptr);
    // The menu is really opened before it is grabbed, so the image shows it laid out with its
    // shortcut column.
    fitting->popup(QPoint(0, 0));
    testkit::ProcessEvents();
    testkit::SaveImage(fitting->grab().toImage(), "menu_fitting_options.png");
    fitting->close();
  }
  testkit::TestProgram program(BuildMode::Fenk);
  TXLAWindow& w = program.Start();
  // The table has "&Run speed profile ^R" without a tab; the shown text gets one, so that the
  // shortcut lands in the same column as those of the other entries.
  EXPECT_EQ(w.ActionFor(CM_RUN_SPEED_PROFILE)->text().toStdString(), "&Run speed profile\tCtrl+R");
  // The table's text has a blank before the tab, "load rotor speed profile \t^L", and the shown
  // text drops it along with the change from ^L to Ctrl+L.
  EXPECT_EQ(w.ActionFor(CM_LOAD_ROTOR_SPEED_PROFILE)->text().toStdString(),
            "load rotor speed profile\tCtrl+L");
  EXPECT_EQ(w.ActionFor(CM_PLOT_SIMULATED_APPROACH_SCANS)->text().toStdString(),
            "VIMBO simulated approach to SE scans\tCtrl+G");
  // An action lists the objects it was added to, and the first is taken as its menu. An empty list
  // or an object that is not a menu gives null, which the assertion below catches.
  QMenu* run = w.ActionFor(CM_RUN_SPEED_PROFILE)->associatedObjects().isEmpty()
                   ? nullptr
                   : qobject_cast<QMenu*>(w.ActionFor(CM_RUN_SPEED_PROFILE)->associatedObjects().first());
  ASSERT_NE(run, nullptr);
  run->popup(QPoint(0, 0));
  testkit::ProcessEvents();
  testkit::SaveImage(run->grab().toImage(), "menu_fenk_run.png");
  run->close();
}

// After start with the built-in preferences the options show their marks.
TEST(Menus, MarksAfterStartWithDefaultPreferences) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  // These are the marks after the start, which overrides the loaded ones in both directions:
  // "Sound" and "Show Residuals Histogram" are loaded marked and end without a mark, while
  // "Simplex Algorithm" is loaded plain and ends marked. Of the three fit algorithms and of the
  // three regularization entries exactly one is marked.
  const std::map<int, bool> marks = {
      {CM_SUPPRESS_BASELINE_CORRELATION, true},
      {CM_USE_INTEGRATION_RANGES_FILE, false},
      {CM_SOUND, false},
      {CM_MULTIPLE_THREADS, true},
      {CM_INFO_AND_WIZARD_MESSAGES, true},
      {CM_REGULARIZATION_2ND_DERIVATIVE, false},
      {CM_REGULARIZATION_MAX_ENT, true},
      {CM_SHOW_BOTH_REGULARIZATIONS, false},
      {CM_SIMPLEX_ALGORITHM, true},
      {CM_SIMULATED_ANNEALING, false},
      {CM_MARQUARDT_LEVENBERG, false},
      {CM_ALWAYS_LOAD_G2, false},
      {CM_CHECK_TIMESTAMPS, true},
      {CM_SHOW_RESIDUALS_HISTOGRAM, false},
      {CM_DONT_LOAD_SPIKES, true},
      {CM_FLAG_TOO_STRONG_GRADIENTS, true},
      {CM_SET_N_COLUMNS, false},
      {CM_OLD_FILENAME_CONVENTION, false},
      {CM_SEDIMENTATION_TIME_OFFSET, false},
      {CM_FIT_T0, false},
      // Marked by the menu itself and left so.
      {CM_NON_INTERACTING_DISCRETE_SPECIES, true},
      {CM_FIT_M_AND_S, true},
      {CM_SHOW_DATA, true},
      {CM_SCAN_COLOR_TEMPERATURE, true},
  };
  // Asked by id and not by position, so the map's own order has no effect; the id printed on
  // failure names the entry.
  for (const auto& [id, checked] : marks) EXPECT_EQ(w.IsMenuItemChecked(id), checked) << id;
}

// Every item of every menu reaches its command's handler or is disabled; other ids do nothing.
TEST(CommandTable, BoundCommandsAreEnabledAndTheOthersDisabled) {
  for (BuildMode mode : {BuildMode::Analysis, BuildMode::MStar, BuildMode::Fenk}) {
    testkit::TestProgram program(mode);
    TXLAWindow& w = program.Start();
    // Counts how often each id was met, both to name the copy in a failure message and to show
    // below that duplicates were really visited.
    std::map<int, int> copies;
    for (QAction* item : EveryMenuItem(w.menuBar()->actions())) {
      const int id = item->data().toInt();
      ++copies[id];
      ASSERT_NE(FindCommand(id), nullptr) << id;
      // This item is grayed in the menu description and stays so after a start even with a
      // handler, because it waits for intensity data; the DataMenu test covers the change.
      const bool grayedAtLoad = id == CM_SAVE_INTENSITY_AS_ABSORBANCE;
      // Enabled must mean exactly that a handler is bound: an enabled item without one would do
      // nothing when chosen, and a disabled one with a handler could not be reached.
      EXPECT_EQ(item->isEnabled(), w.HasCommand(id) && !grayedAtLoad) << id << " copy " << copies[id];
    }
    if (mode == BuildMode::Analysis) {
      // Finding each of them twice proves that the walk visits both copies; with one lookup per id
      // the second copy would go unchecked.
      EXPECT_EQ(copies[CM_CALC_F_STATISTICS], 2);
      EXPECT_EQ(copies[CM_SERIALIZE_FIT_BY_LIST], 2);
      EXPECT_EQ(copies[CM_SERIALIZE_FIT_WITH_MONITORING], 2);
    }
    // The other direction: a handler bound to an id that the command table does not know would be
    // found by no menu check.
    for (int id : w.BoundCommands()) EXPECT_NE(FindCommand(id), nullptr) << id;
  }
}

// A command bound to both copies of a duplicated item runs from either; marks follow on both.
TEST(CommandTable, BothCopiesOfADuplicatedItemSendTheCommand) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  int runs = 0;
  // The new handler counts instead of opening the real calculation, so triggering both copies only
  // raises the number to 2.
  w.BindCommand(CM_CALC_F_STATISTICS, [&] { ++runs; });
  // Enabled by id, which has to reach both copies, because a disabled QAction does not run when
  // triggered.
  w.SetCommandEnabled(CM_CALC_F_STATISTICS, true);
  const std::vector<QAction*> copies = w.ActionsFor(CM_CALC_F_STATISTICS);
  // Asserted so that the loop really visits two items; with one copy the test would not show what
  // it is for.
  ASSERT_EQ(copies.size(), 2u);
  for (QAction* copy : copies) {
    EXPECT_TRUE(copy->isEnabled());
    copy->trigger();
  }
  EXPECT_EQ(runs, 2);
  // One call by id has to set the mark on both items, otherwise the two places in the menu would
  // show different states.
  w.CheckMenuItem(CM_CALC_F_STATISTICS, true);
  for (QAction* copy : copies) EXPECT_TRUE(copy->isChecked());
}

TEST(CommandTable, IdsOutsideTheTableAreIgnored) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  // The ids include 0, which separators and popups carry, and numbers outside or between those in
  // use. SendCommand must answer false for each without opening a dialog.
  for (int id : {0, 1, 196, 236, 999, 30000}) EXPECT_FALSE(w.SendCommand(id)) << id;
  EXPECT_TRUE(program.dialogs.asked().empty());
}

// Loading fluorescence data brings the FloTools item before the buffer correction; other data
// take it away again.
TEST(DataMenu, FloToolsFollowsFluorescenceData) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  // These are globals that outlive the program object; they are saved here and written back at the
  // end for the tests that follow.
  const int scans = nScans;
  const auto fluorescence = bFluorescenceData, intensity = bIntensityData;
  // The menu follows the data only if there are scans, so the count must not be zero here; the
  // last part of the test covers the other case.
  nScans = 3;
  bFluorescenceData = 1;
  w.UpdateDataMenuItems();
  // The second call stands for loading such data again and must not insert the item a second time,
  // which the count of 1 below checks.
  w.UpdateDataMenuItems();  // loaded twice
  platform::MenuTable model = w.MenuModel();
  int count = 0;
  std::size_t at = 0, before = 0;
  for (std::size_t i = 0; i < model.size(); ++i) {
    // Keeps the position of the item along with the count, so one pass gives both that it is there
    // once and where it is.
    if (model[i].id == CM_FLO_TOOLS) ++count, at = i;
    if (model[i].id == CM_BUFFER_SEDIMENTATION) before = i;
  }
  EXPECT_EQ(count, 1);
  // The inserted item must be directly before the buffer correction, with no separator in between.
  EXPECT_EQ(at + 1, before);
  EXPECT_EQ(model[at].text, "FloTools");
  // The window also keeps a flag of its own for the inserted item, and the flag has to agree with
  // the menu after inserting and after removing.
  EXPECT_TRUE(w.FloToolsItemInserted());
  // The item is enabled exactly when its handler is bound.
  EXPECT_EQ(w.IsMenuItemEnabled(CM_FLO_TOOLS), w.HasCommand(CM_FLO_TOOLS));

  bFluorescenceData = 0;
  // A single call is enough to take the item away again, although the update ran twice when it was
  // inserted.
  w.UpdateDataMenuItems();
  EXPECT_FALSE(w.HasMenuItem(CM_FLO_TOOLS));
  EXPECT_FALSE(w.FloToolsItemInserted());

  // Without scans nothing changes.
  nScans = 0;
  // Fluorescence data are set again but with no scans, so the flag alone must not bring the item
  // back.
  bFluorescenceData = 1;
  w.UpdateDataMenuItems();
  EXPECT_FALSE(w.HasMenuItem(CM_FLO_TOOLS));
  nScans = scans;
  bFluorescenceData = fluorescence;
  bIntensityData = intensity;
}

TEST(DataMenu, IntensityItemFollowsTheDataWhenItHasAHandler) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  const int scans = nScans;
  const auto intensity = bIntensityData;
  // Any count above zero will do; without scans the update would leave the item as it was loaded.
  nScans = 2;
  bIntensityData = 1;
  w.UpdateDataMenuItems();
  // Intensity data enable the item only if its command has a handler, so the test compares with
  // HasCommand and does not require the item to be enabled.
  EXPECT_EQ(w.IsMenuItemEnabled(CM_SAVE_INTENSITY_AS_ABSORBANCE),
            w.HasCommand(CM_SAVE_INTENSITY_AS_ABSORBANCE));
  bIntensityData = 0;
  // Without intensity data the item must be disabled whether or not a handler is bound, so this
  // check is absolute.
  w.UpdateDataMenuItems();
  EXPECT_FALSE(w.IsMenuItemEnabled(CM_SAVE_INTENSITY_AS_ABSORBANCE));
  nScans = scans;
  bIntensityData = intensity;
}

// The menu bar of each program walked with the arrow keys from F10, as a keyboard user does it:
// Right passes over the commands placed directly on the bar (Parameters, Run, Fit; MSTAR) and
// reaches every entry of the bar in order, each menu opening as it is reached, back to the first;
// Left walks the same way back; Esc then leaves the bar, and no command was sent on the way.
TEST(Keys, ArrowKeysReachEveryEntryOfTheMenuBar) {
  for (BuildMode mode : {BuildMode::Analysis, BuildMode::MStar, BuildMode::Fenk}) {
    SCOPED_TRACE(static_cast<int>(mode));
    testkit::TestProgram program(mode);
    TXLAWindow& w = program.Start();
    w.show();
    QWidget* client = w.centralWidget();
    client->setFocus();
    testkit::ProcessEvents();
    std::vector<int> sent;
    // Each menu command only records its id, so if an arrow key ran an entry on the bar instead of
    // passing over it, the list checked at the end would not be empty.
    for (QAction* item : EveryMenuItem(w.menuBar()->actions())) {
      const int id = item->data().toInt();
      w.BindCommand(id, [&sent, id] { sent.push_back(id); });
    }
    // Only entries the arrow keys can stop at are kept; a hidden, disabled or separating entry
    // would make the expected order differ from the one walked.
    std::vector<QAction*> entries;
    for (QAction* e : w.menuBar()->actions())
      if (e->isVisible() && e->isEnabled() && !e->isSeparator()) entries.push_back(e);
    ASSERT_GT(entries.size(), 2u);
    // An open popup gets the key first, as it would from a real keyboard. On an entry that is a
    // plain command no popup is open and the key goes to the widget with the focus, with the
    // client area as the last resort.
    auto key = [&](Qt::Key k) {
      QWidget* target = QApplication::activePopupWidget();
      if (!target) target = QApplication::focusWidget();
      if (!target) target = client;
      QTest::keyClick(target, k);
      testkit::ProcessEvents();
    };
    for (Qt::Key direction : {Qt::Key_Right, Qt::Key_Left}) {
      // The second direction begins from the client area again, so that F10 starts both walks at
      // the first entry.
      client->setFocus();
      QTest::keyClick(client, Qt::Key_F10);
      testkit::ProcessEvents();
      std::vector<QAction*> reached;
      // One step more than there are entries, so the last position recorded shows that the walk
      // comes back to the first.
      for (std::size_t step = 0; step <= entries.size(); ++step) {
        QAction* active = w.menuBar()->activeAction();
        ASSERT_NE(active, nullptr) << step;
        reached.push_back(active);
        // A menu must be open as soon as its entry is reached, without a further key. Entries that
        // are commands have no menu to compare.
        if (active->menu()) {
          EXPECT_EQ(OpenPopup(), active->menu()) << active->text().toStdString();
        }
        key(direction);
      }
      std::vector<QAction*> expected;
      const std::size_t n = entries.size();
      // With four entries the walk to the right gives 0, 1, 2, 3, 0 and the one to the left 0, 3,
      // 2, 1, 0. The outer remainder turns 4 - 0 into 0 for the first and the last step.
      for (std::size_t step = 0; step <= n; ++step)
        expected.push_back(direction == Qt::Key_Right ? entries[step % n] : entries[(n - step % n) % n]);
      EXPECT_EQ(reached, expected);
      ClosePopups(w);
      // Closing the popup may leave the bar itself active, so Esc is pressed after it; no active
      // entry may be left, or the next walk would begin in the wrong state.
      key(Qt::Key_Escape);
      EXPECT_EQ(w.menuBar()->activeAction(), nullptr);
    }
    EXPECT_TRUE(sent.empty());
  }
}

}  // namespace
