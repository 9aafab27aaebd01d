#include "scandata/xp_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "scandata/path_parts.h"

namespace {

// Longest line 3 the reader takes.
constexpr std::size_t kMaxListLineChars = 128259;

// The format must hold exactly one conversion for a double, and it brings its own line end.
void Add(std::string& text, const char* format, double value) {
  char line[128];
  std::snprintf(line, sizeof line, format, value);
  text += line;
}

void AddInt(std::string& text, const char* format, int value) {
  char line[128];
  std::snprintf(line, sizeof line, format, value);
  text += line;
}

// Any non-zero value is written as 1.
int Flag(int value) { return value != 0 ? 1 : 0; }

// An unknown type is written as sedimentation velocity, type 0, the one type that ParseXpFileText
// accepts.
const char* ExperimentTypeLine(int type) {
  switch (type) {
    case kXpDls:
      return "1 (ExperimentType: DLS)\n";
    case kXpElectrophoresis:
      return "2 (ExperimentType: ELECTROPHORESIS)\n";
    case kXpSedEquilibrium:
      return "3 (ExperimentType: SEDEQUILIBRIUM)\n";
    case kXpMultiSedEq:
      return "4 (ExperimentType: MULTISEDEQ)\n";
    default:
      return "0 (ExperimentType: SEDVELOCITY)\n";
  }
}

// Closes the parenthesis that the caller opened with "(rotor type: ". Numbers other than 4 and 8
// keep their value in the file but get the NOROTOR label.
const char* RotorName(int rotor) {
  if (rotor == 4) return " FOURHOLE)";
  if (rotor == 8) return " EIGHTHOLE)";
  return " NOROTOR)";
}

bool CommentCharacter(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  switch (c) {
    case ' ':
    case '\\':
    case '#':
    case '_':
    case '/':
    case ':':
    case ',':
    case '.':
      return true;
    default:
      return false;
  }
}

// The fixed entries after the extra concentrations.
constexpr const char* kFixedTail =
    "0 (bContainsNoBackdiffusion)\n"
    "0 (bSwIsothermAInvisible)\n"
    "1.000000 (xExtinctionCoeffC)\n"
    "0 (bVaryExtinctionCoeffC)\n"
    "0 (bPartialBoundaryFit)\n"
    "0 (PBFsmin)\n"
    "0 (PBFsmax)\n"
    "0 (bITCLocalIncompA)\n"
    "0 (bITCLocalIncompB)\n"
    "0 (bITCLocalIncompC)\n"
    "0 (FitITCLocalIncompA)\n"
    "0 (FitITCLocalIncompB)\n"
    "0 (FitITCLocalIncompC)\n"
    "0 (ITCLocalIncompA)\n"
    "0 (ITCLocalIncompB)\n"
    "0 (ITCLocalIncompC)\n"
    "0 (FitITCBaselineSlope)\n"
    "0 (ITCBaselineSlope)\n"
    "0 (ITCLocalMaxIncomp)\n"
    "-1 (Temperature C)\n"
    "0.000000 (ITCcellvolume)\n"
    "0 (# spectral changes)\n"
    "1 (bDataIsOriginal)\n"
    "0 (SpecDataModel)\n"
    "0 (bNormalizeSpectroscopyData)\n"
    "0 (bUseMonteCarloNoise)\n"
    "1 (bUseMonteCarloResiduals)\n"
    "0.000000 (MonteCarloNoise)\n"
    "0 (bMultiplyWeightSqrtNxN1)\n"
    "0 (normal conditions warned)\n"
    "0 (bWithHDExchange)\n"
    "0.000000 (HDExchangeDmolfract)\n"
    "0 (bConcCorrectionLocalAllowed)\n"
    "0 (nNumberExcludedIsothermDataPoints)\n"
    "1.200000 (fBufferIonizationEnthalpy)\n"
    "0.000000 (fBufferIonizationHeatCapacity)\n"
    "7.500000 (fpH)\n"
    "0.000000 (fCosolventConc)\n"
    "0.000000 (deltaHapplocal)\n"
    "0 (VarydeltaHapplocal)\n"
    "1 (bITCUnmixedNeck)\n";

// The next line of text from pos (without its line end); pos moves past the line end.  False at
// the end of the text.
bool NextLine(const std::string& text, std::size_t& pos, std::string& line) {
  if (pos >= text.size()) return false;
  // A last line without a line feed still counts: "a\nb" gives "a", then "b", then false.
  const std::size_t end = text.find('\n', pos);
  const std::size_t stop = end == std::string::npos ? text.size() : end;
  line.assign(text, pos, stop - pos);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  pos = end == std::string::npos ? text.size() : end + 1;
  return true;
}

// Reads the number before the label, so "1.050000 (VBAR)" gives 1.05. A line without a leading
// number, or with an infinite one or a NaN, is refused.
bool LeadingNumber(const std::string& line, double& value) {
  const char* begin = line.c_str();
  char* end = nullptr;
  value = std::strtod(begin, &end);
  return end != begin && std::isfinite(value);
}

}  // namespace

// Cuts at the first character that is not allowed instead of skipping it: "run 5 (diluted)"
// becomes "run 5 " with its blank. The result has at most 100 characters, and a single character
// is dropped altogether.
std::string XpComment(const std::string& text) {
  std::string comment;
  for (const char c : text) {
    if (comment.size() >= 100 || c == '\n' || !CommentCharacter(c)) break;
    comment += c;
  }
  if (comment.size() < 2) comment.clear();
  return comment;
}

// The order of the lines is the format. Adding or moving an entry among the first 21 lines would
// shift the settings that ParseXpFileText collects by position.
std::string ComposeXpFileText(const XpFileValues& v) {
  std::string t = ExperimentTypeLine(v.experimentType);
  t += v.comment + " (exported xp file from Ravlen)\n";
  t += "\"" + v.folder + "\" \"";
  // Every name gets a blank in front, the first one too; the parser skips that first blank after
  // the third quote.
  for (const std::string& name : v.names) t += " " + name;
  t += "\"\n";
  Add(t, "%f (fBufferDensity)\n", v.density);
  Add(t, "%f (fBufferViscosity)\n", v.viscosity);
  Add(t, "%f (VBAR)\n", v.vbar);
  Add(t, "%f (Meniscus)\n", v.meniscus);
  Add(t, "%f (Bottom)\n", v.bottom);
  Add(t, "%f (MAXMENISCUS)\n", v.maxMeniscus);
  Add(t, "%f (MINMENISCUS)\n", v.minMeniscus);
  Add(t, "%f (MAXBOTTOM)\n", v.maxBottom);
  Add(t, "%f (MINBOTTOM)\n", v.minBottom);
  Add(t, "%f (FitLeftLim)\n", v.fitLeftLim);
  Add(t, "%f (FitRightLim)\n", v.fitRightLim);
  Add(t, "%f (WeightExperiment)\n", 1.0);
  Add(t, "%f (ExperimentalNoise)\n", v.experimentalNoise);
  AddInt(t, "%d (blocalFitTimeIndepNoise)\n", Flag(v.fitTINoise));
  AddInt(t, "%d (blocalFitRINoise)\n", Flag(v.fitRINoise));
  AddInt(t, "%d (blocalAutoVaryBaseline)\n", Flag(v.autoVaryBaseline));
  AddInt(t, "%d (blocalVaryBottom)\n", Flag(v.varyBottom));
  AddInt(t, "%d (blocalVaryMeniscus)\n", Flag(v.varyMeniscus));
  AddInt(t, "%d (blocalVaryMeniscusWarned)\n", Flag(v.varyMeniscusWarned));
  Add(t, "%f (xBaseline)\n", v.baseline);
  t += "1.00000 (xConcentrationFactor)\n";
  Add(t, "%f (xExtinctionCoeffA)\n", v.extinctionCoeffA);
  t += "0 (bVaryExtinctionCoeffA)\n";
  Add(t, "%f (xExtinctionCoeffB)\n", 1.0);
  t += "0 (bVaryExtinctionCoeffB)\n";
  AddInt(t, "%d (Centerpiece)\n", v.centerpiece);
  // The number is the same on all four lines; k fills the index in the label.
  for (int k = 1; k <= 4; ++k) AddInt(t, "1.000000e-6 (pLocalConcentrations[%d])\n", k);
  AddInt(t, "%d (NFILES)\n", v.nFiles);
  t += "0 (no ppMultiLocalConcentrations)\n";
  Add(t, "%f (global VBAR20)\n", v.vbar20);
  Add(t, "%f (global HYDRATION)\n", 0.3);
  Add(t, "%f (pathlength)\n", v.pathlength);
  AddInt(t, "%d (rotor type: ", v.rotorType);
  t += RotorName(v.rotorType);
  t += "\n";
  t += "0 (correct for rotor stretch in TI noise)\n";
  t += "0 (correct for rotor stretch in mass balance)\n";
  t += "3 (sets of extra parameters follow)\n";
  for (int k = 1; k <= 3; ++k) AddInt(t, "0.000000e+00 (pLocalExtraConcs[%d])\n", k);
  // With three files, per-scan concentrations give 3 * 3 = 9 lines, otherwise one set of 3 lines
  // is written.
  const int sets = v.extraConcsPerScan ? v.nFiles : 1;
  for (int j = 1; j <= sets; ++j)
    for (int k = 1; k <= 3; ++k) {
      char line[96];
      std::snprintf(line, sizeof line, "0.000000e+00 (ppMultiLocalExtraConcs[%d][%d])\n", j, k);
      t += line;
    }
  t += kFixedTail;
  return t;
}

void XpFileList(const std::string& loadPath, const std::vector<std::string>& scanNames, std::string& folder,
                std::vector<std::string>& names) {
  // With a single scan the load path may be the file itself or its folder. "/d/a.dat" with scan
  // "a.dat" matches and gives folder "/d/"; for "/d/" the name part differs, so the scan name is
  // joined on before splitting. Any other number of scans takes the load path as the folder,
  // unchanged.
  if (scanNames.size() == 1) {
    // A scan loaded from a folder selection (an xp file's list) has the folder as load path.
    PathParts p = SplitPath(loadPath);
    if (p.name + p.ext != scanNames[0]) p = SplitPath(JoinFolderAndName(loadPath, scanNames[0]));
    folder = p.drive + p.dir;
    names = {p.name + p.ext};
    return;
  }
  folder = loadPath;
  names = scanNames;
}

// The status is set just before each return, except when the first line has no number: then the
// result goes back as it was constructed. The selection holds the folder first and the file names
// after it.
XpFileContents ParseXpFileText(const std::string& text, const std::string& xpPath) {
  XpFileContents out;
  std::size_t pos = 0;
  std::string line;
  double type = 0;
  if (!NextLine(text, pos, line) || !LeadingNumber(line, type)) return out;
  if (type != 0) {
    out.status = XpFileContents::kNotVelocity;
    return out;
  }
  NextLine(text, pos, line);  // the comment
  if (!NextLine(text, pos, line) || line.empty() || line[0] != '"') {
    out.status = XpFileContents::kOldFormat;
    return out;
  }
  // Once a quote is not found, npos is passed on to the later positions, so testing q4 covers all
  // of them.
  const std::size_t q2 = line.find('"', 1);
  const std::size_t q3 = q2 == std::string::npos ? q2 : line.find('"', q2 + 1);
  const std::size_t q4 = q3 == std::string::npos ? q3 : line.find('"', q3 + 1);
  if (line.size() > kMaxListLineChars || q4 == std::string::npos) {
    out.status = XpFileContents::kListUnclosed;
    return out;
  }
  std::string folder = line.substr(1, q2 - 1);
  // A folder that begins with an underscore is relative to the xp file: "_set/" in "/d/run.xp"
  // becomes "/d/_set/".
  if (!folder.empty() && folder[0] == '_') {
    const PathParts xp = SplitPath(xpPath);
    folder = xp.drive + xp.dir + folder;
  }
  // The names start two characters after the third quote (one blank is skipped).
  const std::size_t first = q3 + 2 <= q4 ? q3 + 2 : q4;
  // For an empty list the fourth quote directly follows the third, so q3 + 2 would lie beyond it;
  // first is then q4 and the length 0 instead of wrapping around.
  const std::string list = line.substr(first, q4 - first);
  out.selection.push_back(folder);
  // Counts the folder plus two characters and each name plus one: a folder of 5 characters with
  // "s1" and "s2" gives 7 + 3 + 3 = 13.
  std::size_t chars = folder.size() + 2;
  for (std::size_t i = 0; i < list.size();) {
    const std::size_t blank = list.find(' ', i);
    const std::size_t end = blank == std::string::npos ? list.size() : blank;
    // Consecutive blanks give empty pieces, which are not taken as names.
    if (end > i) {
      out.selection.push_back(list.substr(i, end - i));
      chars += end - i + 1;
    }
    i = end + 1;
  }
  // The selection is emptied so that a refused list cannot be loaded in part.
  if (chars > kXpSelectionChars) {
    out.status = XpFileContents::kListTooLong;
    out.selection.clear();
    return out;
  }
  // Takes up to 18 numbers, from the density to blocalVaryMeniscus. A short text or a line without
  // a number ends the loop and still counts as read, so settings may hold fewer, and its size must
  // be checked before indexing.
  for (int k = 4; k <= 21 && NextLine(text, pos, line); ++k) {
    double value = 0;
    if (!LeadingNumber(line, value)) break;
    out.settings.push_back(value);
  }
  out.status = XpFileContents::kRead;
  return out;
}
