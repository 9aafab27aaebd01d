/*
 * Composes the paths and texts of a Dravnik analysis file and its parameter file; it writes
 * nothing to disk itself. The analysis path is derived from the xp path and the parameter path
 * from the analysis path, so the two files share a name. The analysis text refers to the parameter
 * file through v.parPath, which the caller must set beforehand. Both texts are lists of values in
 * fixed order with announced counts, so adding or dropping a line means changing its count.
 */
#include "scandata/dravnik_files.h"

#include <cstdio>

#include "scandata/path_parts.h"

namespace {

constexpr const char* kHybridModelLine = "1000 (hybrid discrete - c(s) model) \n";

template <class... Args>
void Add(std::string& text, const char* format, Args... args) {
  char line[512];
  // The arguments go to snprintf as they are, so their types must fit the format: 10.0 for %f, not
  // 10. A line over 511 characters is cut.
  std::snprintf(line, sizeof line, format, args...);
  text += line;
}

void AddFlag(std::string& text, const DravnikSpecies& sp, int flag, const char* label, int k) {
  // The same flag appears as "1.000000 (exist #1)" or "1 (exist #1)", decided species by species.
  if (sp.flagsAsReals)
    Add(text, "%f (%s #%d)\n", static_cast<double>(flag), label, k);
  else
    Add(text, "%d (%s #%d)\n", flag, label, k);
}

}  // namespace

std::string DravnikAnalysisPath(const std::string& xpPath) {
  PathParts p = SplitPath(xpPath);
  p.name += "_from_Ravlen_c(s)";
  p.ext = ".Dravnik";
  return JoinPath(p);
}

std::string DravnikParPath(const std::string& analysisPath) {
  PathParts p = SplitPath(analysisPath);
  p.ext = ".Dravnik_PAR";
  return JoinPath(p);
}

std::string ComposeDravnikParText(const DravnikModelValues& v) {
  std::string t = kHybridModelLine;
  // Counts the lines that follow: 12 for the first two c(s) segments, 3 settings, 5 x 10 species
  // lines, 8 for links, 6 for the third segment and the final minimizer switch make 80.
  Add(t, "%d (# of parameter follow)\n", 80);
  Add(t, "%d (resolution c(s) #1)\n", v.resolution);
  Add(t, "%f (MCDsmin1)\n", static_cast<double>(v.sMin));
  Add(t, "%f (MCDsmax1)\n", static_cast<double>(v.sMax));
  // The flag is inverted in the file: 0 stands for the logarithmic grid.
  t += v.logGrid ? "0 (MCDlinlog1)\n" : "1 (MCDlinlog1)\n";
  Add(t, "%f (ff0 c(s) #1)\n", static_cast<double>(v.frictionalRatio));
  Add(t, "%d (MCDfitff01)\n", v.fitFrictionalRatio != 0 ? 1 : 0);
  Add(t, "%d (resolution c(s) #2)\n", 0);
  Add(t, "%f (MCDsmin2)\n", static_cast<double>(v.sMin));
  Add(t, "%f (MCDsmax2)\n", static_cast<double>(v.sMax));
  t += "1 (MCDlinlog2)\n";
  Add(t, "%f (ff0 c(s) #2)\n", 1.3);
  t += "0 (MCDfitff02)\n";
  t += "1 (MCDWithTikhReg)\n";
  Add(t, "%f (MCDWPval)\n", static_cast<double>(v.confidenceLevel));
  t += "1 (MCDbNormalize)\n";
  // Species values are grouped by quantity, ten lines each, not by species; species must hold ten
  // entries, used or not.
  for (int k = 1; k <= 10; ++k) Add(t, "%f (MCDglobM #%d)\n", static_cast<double>(v.species[k - 1].m), k);
  for (int k = 1; k <= 10; ++k) AddFlag(t, v.species[k - 1], v.species[k - 1].exist, "exist", k);
  for (int k = 1; k <= 10; ++k) Add(t, "%f (MCDglobS #%d)\n", static_cast<double>(v.species[k - 1].s), k);
  for (int k = 1; k <= 10; ++k) AddFlag(t, v.species[k - 1], v.species[k - 1].fitM, "MCDfitM", k);
  for (int k = 1; k <= 10; ++k) AddFlag(t, v.species[k - 1], v.species[k - 1].fitS, "MCDfitS", k);
  t += "0 (bMCDlinkM)\n";
  Add(t, "%d (nMCDlinkMBase)\n", 1);
  Add(t, "%d (nMCDlinkMfrom)\n", 2);
  Add(t, "%d (nMCDlinkMto)\n", 4);
  t += "0 (bMCDlinkS)\n";
  Add(t, "%d (nMCDlinkSBase)\n", 1);
  Add(t, "%d (nMCDlinkSfrom)\n", 2);
  Add(t, "%d (nMCDlinkSto)\n", 4);
  Add(t, "%d (resolution c(s) #3)\n", 0);
  Add(t, "%f (MCDsmin3)\n", 10.0);
  Add(t, "%f (MCDsmax3)\n", 100.0);
  t += "1 (MCDlinlog3)\n";
  Add(t, "%f (ff0 c(s) #3)\n", 1.3);
  t += "0 (MCDfitff03)\n";
  t += "1 (bMarquardLevenbergMin)\n";
  return t;
}

std::string ComposeDravnikAnalysisText(const DravnikModelValues& v) {
  std::string t = "experiments:\n";
  // Paths are appended directly instead of through Add, whose line buffer would cut a long one.
  t += "1 1 " + v.xpPath + "\n";
  t += "-1 0 end\n";
  Add(t, "%f %f (vbar20, hydration)\n", static_cast<double>(v.vbar), 0.3);
  // The 18 lines run from the "1 0.000459" line to bSAFinalML, and SRTESTING counts twice.
  Add(t, "g %d (#global parameters)\n", 18);
  Add(t, "%d %f\n", 1, 0.000459);
  Add(t, "%f (CompressLimit)\n", 40000.0);
  Add(t, "%f (threshold s for switching algorithms)\n", static_cast<double>(v.autoAlgorithmThreshold));
  Add(t, "%f (nGridSize)\n", static_cast<double>(v.gridSize));
  Add(t, "%f (adjust dt with max relative increase)\n", static_cast<double>(v.dtMaxRelIncrease));
  Add(t, "%f (SRMAXSED)\n", 0.1);
  Add(t, "%f (SRMAXREACT)\n", 0.1);
  t += "1 (SRLIMITRANGE)\n";
  t += "0 (SRTESTING)\n";
  Add(t, "%d (SRCORRLEVEL)\n", 2);
  t += "0 (SRTESTING)\n";
  t += "0 (bSRFixedDt)\n";
  t += "0 (bShutOffBackDiffusion)\n";
  t += "1 (bRampOmega)\n";
  t += "500 (nSAItMax)\n";
  t += "2 (SAmaxTemp)\n";
  t += "10 (nSANumberOfTemps)\n";
  t += "1 (bSAFinalML)\n";
  t += "model:\n";
  t += kHybridModelLine;
  t += "parameter file:\n";
  t += v.parPath + "\n";
  t += "links:\n";
  Add(t, "%d (iMaxExp)\n", 20);
  Add(t, "%d (#links)\n", 7);
  // One row for each of the 20 experiments and one column for each of the 7 links; row 3 reads "3
  // 3 3 3 3 0 0".
  for (int i = 1; i <= 20; ++i) Add(t, "%d %d %d %d %d %d %d\n", i, i, i, i, i, 0, 0);
  return t;
}
