/*
 * Turns sequence text into residue counts, and the counts into solution properties by sums over
 * one residue table. CountResidues splits ambiguous letters into fractions and records a note code
 * for SequenceNoteText to word. ComputeSequenceProperties needs only the counts and the
 * conditions, and derives volumes first, then the refractive increment, then the fringe signal
 * from it.
 */
#include "numerics/sequence_calculator.h"

#include <cctype>
#include <cmath>

namespace {

// One table row per residue. dvdT is the change of v20 per degree. The extinction of cysteine is 0
// here because it depends on the disulfide fraction and is put in during the sum.
struct Residue {
  char code;
  double mass, v25, v20, dvdT, refraction, extinction;
};

// Extinction of cysteine: 120 for each one in a disulfide bond, applied with the fraction below.
constexpr double kBondedCysteineExtinction = 120;

constexpr Residue kResidues[] = {
    {'A', 71.079, 0.74, 0.744, 0.0005695, 0.242, 0},     {'C', 103.144, 0.63, 0.615, 0.0005453, 0.238, 0},
    {'D', 115.089, 0.60, 0.604, 0.0006989, 0.227, 0},    {'E', 129.116, 0.66, 0.657, 0.0006462, 0.233, 0},
    {'F', 147.177, 0.77, 0.776, 0.0007857, 0.287, 0},    {'G', 57.052, 0.64, 0.632, 0.000549, 0.225, 0},
    {'H', 137.142, 0.67, 0.686, 0.0006274, 0.253, 0},    {'I', 113.16, 0.90, 0.884, 0.0006677, 0.282, 0},
    {'K', 128.174, 0.82, 0.811, 0.0004793, 0.266, 0},    {'L', 113.16, 0.90, 0.894, 0.0004737, 0.279, 0},
    {'M', 131.198, 0.75, 0.758, 0.0007695, 0.263, 0},    {'N', 114.104, 0.62, 0.634, 0.0008368, 0.229, 0},
    {'P', 97.117, 0.76, 0.765, 0.0006153, 0.245, 0},     {'Q', 128.131, 0.67, 0.682, 0.0005644, 0.237, 0},
    {'R', 156.188, 0.70, 0.726, 0.0006408, 0.253, 0},    {'S', 87.078, 0.63, 0.634, 0.0004773, 0.220, 0},
    {'T', 101.105, 0.70, 0.705, 0.0004957, 0.236, 0},    {'V', 99.133, 0.86, 0.843, 0.0004297, 0.270, 0},
    {'W', 186.213, 0.74, 0.737, 0.0004936, 0.297, 5500}, {'Y', 163.17, 0.71, 0.706, 0.0006207, 0.272, 1490},
};

bool InTable(char code) {
  for (const Residue& r : kResidues)
    if (r.code == code) return true;
  return false;
}

// The code must be a letter A..Z, as the index is not checked.
void Add(SequenceComposition& c, char code, double amount) {
  c.count[static_cast<std::size_t>(code - 'A')] += amount;
}

}  // namespace

const char* SequenceNoteText(char code) {
  switch (code) {
    case 'B':
      return "found B in sequence = either N or D: averaging values from both";
    case 'J':
      return "found J in sequence = either I or L: averaging values from both";
    case 'Z':
      return "found Z in sequence = either E, Q, or G: averaging values from all";
    case 'O':
      return "found O in sequence: will be ignored";
    case 'U':
      return "found U in sequence: unknown will be ignored";
    case 'X':
      return "found X in sequence: unknown will be ignored";
    default:
      return "";
  }
}

// "abX" gives A = 1, N = 0.5 and D = 0.5, residuesRead = 2 and notes "BX".
SequenceComposition CountResidues(const std::string& text) {
  SequenceComposition c;
  for (char raw : text) {
    if (raw == '\0') break;  // the text ends at a terminating zero, as a text buffer does
    // toupper is undefined for negative values other than EOF, so a char above 127 has to pass
    // through unsigned char.
    const char code = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
    if (code < 'A' || code > 'Z') continue;
    if (InTable(code)) {
      Add(c, code, 1);
      ++c.residuesRead;
      continue;
    }
    switch (code) {
      case 'B':
        Add(c, 'N', 0.5), Add(c, 'D', 0.5);
        break;
      case 'J':
        Add(c, 'I', 0.5), Add(c, 'L', 0.5);
        break;
      case 'Z':
        Add(c, 'E', 1.0 / 3), Add(c, 'Q', 1.0 / 3), Add(c, 'G', 1.0 / 3);
        break;
      case 'O':
      case 'U':
      case 'X':
        c.notes += code;
        // Goes on to the next character of the text, past the ++residuesRead below, so an ignored
        // code leaves a note but no residue.
        continue;
      default:
        continue;
    }
    c.notes += code;
    ++c.residuesRead;
  }
  return c;
}

// At least one residue is needed: with none, the volumes and refraction are 0 and the refractive
// index becomes 0 / 0.
SequenceProperties ComputeSequenceProperties(const SequenceComposition& c, const SequenceConditions& k) {
  const double x = k.disulfideFraction;
  double mass = 18, extinction = 0, sumV25 = 0, sumV20 = 0, sumDvdT = 0, sumRefraction = 0;
  for (const Residue& r : kResidues) {
    const double n = c.count[static_cast<std::size_t>(r.code - 'A')];
    const double residueMass = n * r.mass;
    const bool cysteine = r.code == 'C';
    mass += cysteine ? n * (r.mass - 2 * x) : residueMass;
    // Four cysteines at x = 0.5 add 4 * 120 * 0.5 = 240.
    extinction += n * (cysteine ? kBondedCysteineExtinction * x : r.extinction);
    // The weight averages take the plain residue masses.
    sumV25 += residueMass * r.v25;
    sumV20 += residueMass * r.v20;
    sumDvdT += residueMass * r.dvdT;
    sumRefraction += residueMass * r.refraction;
  }
  // The divisor is the whole molar mass, with the 18 and the disulfide correction in it, not the
  // sum of the weights.
  const double v25 = sumV25 / mass, v20 = sumV20 / mass, dvdT = sumDvdT / mass,
               refraction = sumRefraction / mass;

  SequenceProperties p;
  p.mass = mass;
  p.extinction280 = extinction;
  // At 20 C this takes off 5 * 0.000425 = 0.002125.
  p.vbarCohnEdsall = v25 + (k.temperatureC - 25) * 0.000425;
  p.vbarConsensus = v20 + (k.temperatureC - 20) * dvdT;

  // Refractive index of the protein from its specific refraction (Lorentz-Lorenz), then the
  // increment of a dilute solution of it in the buffer.
  const double np2 = (2 * refraction + v25) / (v25 - refraction);
  // np2 is the square of the protein's index, so the buffer's is squared to match. The increment
  // turns negative when the buffer's index is the higher one.
  const double n0 = k.bufferRefractiveIndex, n02 = n0 * n0;
  p.dndc25At590 = 1.5 * v25 * n0 * (np2 - n02) / (np2 + 2 * n02);

  // Dispersion and temperature dependence of the increment.
  const double scaled = 1.0023555229104262 * p.dndc25At590;
  // In nm and not zero, since its square divides below.
  const double lambda = k.wavelengthNm;
  p.dndc25AtWavelength = (2e6 / (lambda * lambda * 100) + 0.94) * scaled;
  const double temperatureTerm = (k.temperatureC - 25) * 0.0025 / 30;
  p.dndcAtWavelength = p.dndc25AtWavelength - temperatureTerm;
  // 0.98661733 is the dispersion factor above at 655 nm: 2e6 / (655 * 655 * 100) + 0.94. The
  // chosen wavelength therefore has no effect on the fringes.
  const double dndcAt655 = 0.9866173299924246 * scaled - temperatureTerm;

  // Interference optics: 12 mm of solution in light of 655 nm.
  p.fringesPerMgMl = dndcAt655 * 0.012 * 0.001 * 1526717.5572519084;
  // 1 mg/ml is 1 g/l, so the molar mass converts to a molar signal, and 0.8333 = 1 / 1.2 takes the
  // 1.2 cm path to 1 cm.
  p.fringeCoefficient = p.fringesPerMgMl * mass * 0.8333333333333334;
  return p;
}
