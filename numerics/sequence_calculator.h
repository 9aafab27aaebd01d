#pragma once
// What a protein's one-letter sequence tells about it in solution: molar mass, molar extinction
// at 280 nm, partial specific volume by two residue-based methods, the refractive index increment
// dn/dc at a wavelength and temperature, and the interference-optics signal per mg/ml.  The
// sequence calculator command counts the residues of the text the user typed (CountResidues),
// shows the notes on ambiguous and unknown codes, asks the conditions and reports
// ComputeSequenceProperties.
//
// Residue table (per residue, mass in g/mol): partial specific volumes at 25 C after Cohn and
// Edsall, consensus volumes at 20 C with per-residue temperature coefficients after Perkins,
// specific refractions (ml/g), and the extinction at 280 nm of tryptophan (5500 /(M cm)),
// tyrosine (1490) and of each cysteine in a disulfide bond (120).
//
// Units: masses in g/mol, volumes in ml/g, temperatures in C, wavelengths in nm, dn/dc in ml/g,
// extinction in 1/(M cm).  No state; any thread.

#include <array>
#include <string>

struct SequenceComposition {
  // Residues per letter A..Z (index letter - 'A'): the twenty table letters, with the ambiguity
  // codes counted as fractions of the residues they stand for (B = 1/2 N + 1/2 D, J = 1/2 I +
  // 1/2 L, Z = 1/3 E + 1/3 Q + 1/3 G).
  std::array<double, 26> count{};
  // Table letters plus one for each B, J and Z.
  int residuesRead = 0;
  // The codes that get a note (B, J, Z, O, U, X), one per occurrence, in the order of the text.
  std::string notes;
};

// Counts the residues of a text in either case, up to a terminating zero if it holds one; O, U,
// X and every character that is not a residue code (digits, blanks, line breaks, punctuation)
// are skipped.
SequenceComposition CountResidues(const std::string& text);
// The note shown for a code of SequenceComposition::notes, e.g. "found X in sequence: unknown will
// be ignored"; empty for other characters.
const char* SequenceNoteText(char code);

struct SequenceConditions {
  double disulfideFraction = 0;          // fraction of the cysteines in disulfide bonds, 0..1
  double temperatureC = 20;              // of the solution
  double bufferRefractiveIndex = 1.334;  // at 25 C
  double wavelengthNm = 580;             // of the estimated dn/dc
};

struct SequenceProperties {
  double mass = 0;                // g/mol: 18 + the residues, each cysteine 2 x lighter
                                  // (x the disulfide fraction)
  double extinction280 = 0;       // 1/(M cm)
  double vbarCohnEdsall = 0;      // ml/g at the temperature, standard coefficient 0.000425/K
  double vbarConsensus = 0;       // ml/g at the temperature, per-residue coefficients
  double dndc25At590 = 0;         // ml/g at 25 C, 590 nm, from the specific refraction
  double dndc25AtWavelength = 0;  // ml/g at 25 C and the wavelength (dispersion)
  double dndcAtWavelength = 0;    // ml/g at the temperature and the wavelength (estimate)
  double fringesPerMgMl = 0;      // 12 mm path, 655 nm light, at the temperature
  double fringeCoefficient = 0;   // fringes/(M cm)
};

// The properties of a composition with at least one residue under the given conditions.
SequenceProperties ComputeSequenceProperties(const SequenceComposition& composition,
                                             const SequenceConditions& conditions);
