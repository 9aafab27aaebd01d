/*
 * Gives storage and start values to the settings that the interacting, non-ideal and
 * inhomogeneous-solvent models share. Most are plain globals; the objects near the end carry the
 * state of a running solution, such as its clock and moving frame. One registration at the bottom
 * hands them to the start-state service under the Lammsystems layer, with a second callback that
 * frees two tables. A global added here needs its name in that list too.
 */
#include "lammsystems/globals.h"

#include "lammsystems/conc_dep_rules.h"
#include "lammsystems/ctot_table.h"
#include "platform/core/start_state.h"

std::uint8_t bMonomerDimer = 0;
std::uint8_t bMonomerTrimer = 0;
std::uint8_t bMonomer148 = 0;
std::uint8_t bMonomer124 = 0;
std::uint8_t bAssocNonideal = 0;
std::uint8_t bNonidealSingle = 0;
std::uint8_t bNonidealMultiSpecies = 0;
std::uint8_t bNonidealComponent1 = 0;
std::uint8_t bABComplex = 0;
std::uint8_t bZoneCentrifugation = 0;
std::uint8_t bZoneComplement = 0;
float xZoneParam = 0.1f;

std::uint8_t bNonidealTables = 0;
std::uint8_t bNonidealCsClLaws = 0;
// The coefficients are held as log10 values, and 10^x is positive for every x, so their signs need
// these separate flags.
std::uint8_t bNonidealCoeffSign = 1;
std::uint8_t bNonidealKdSign = 1;

float xNonidealS1 = 0;
float xNonidealS2 = 0;
float xNonidealD1 = 0;
float xNonidealD2 = 0;
float xAssocLog10K = 10;
float xAssocLoadingConc = 0;
// With -8, ks is 1e-8 per mg/ml: at 1 mg/ml the divisor 1 + ks c is 1.00000001, practically ideal
// sedimentation.
float xLog10Ks = -8;
float xLog10Kd = -8;
float xS1mer = 2.2f;
float xS4mer = 6.03f;
float xS8mer = 9.06f;
float xM1mer = 34237;
float xM4mer = 0;
float xM8mer = 0;
float xAssocLog10K1 = 3.155f;
float xAssocLog10K2 = 7.4048f;
int bFitNonidealS1 = 0;
int bFitNonidealS2 = 0;
int bFitNonidealD1 = 0;
int bFitAssocLog10K = 0;
int bFitLog10Ks = 0;
int bFitLog10Kd = 0;
int bFitAssocLoadingConc = 0;
int bFitAssocLog10KFirst = 0;
int bFitAssocLog10KSecond = 0;
int bFitM1mer = 0;
int bFitS1mer = 0;
int bFitS4mer = 0;
int bFitS8mer = 0;

// The derived start values below agree with their inputs: 100000 + 100000 = 200000 for AB's mass,
// 10^0 = 1 for xReactK and 1 + 1 = 2 for xReactExtAB. Changing an input here means changing its
// result by hand.
float xReactSignalA = 0.5f;
float xReactSignalB = 0.5f;
float xReactComplex0 = 0;
float xReactExtA = 1;
float xReactExtB = 1;
float xReactMA = 100000;
float xReactMB = 100000;
float xReactMAB = 200000;
float xReactSA = 7;
float xReactSB = 7;
float xReactSAB = 11;
float xReactLogK = 0;
float xReactK = 1;
double xReactExtAB = 2;

float xElectrophoresisLength = 0.4f;
float xOilVolume = 0.01f;

std::uint8_t bInhomogeneousSolvent = 0;
std::uint8_t bApparentVbar = 0;
std::uint8_t bSimulateCosolute = 0;
std::uint8_t bSolventGradientActive = 0;
std::uint8_t bFloatVbar = 0;
float xApparentVbar = 0.73f;
int nCosoluteGrid = 0;
std::uint8_t bCosoluteNonideal = 0;
// A second name for the same byte, not a copy: a write through either name is seen through both.
std::uint8_t& bNonidealCosolute = bCosoluteNonideal;
std::uint8_t bCsClCosolute = 0;
std::uint8_t bAddH2OCompressibility = 0;
std::uint8_t bPlotCosoluteData = 0;
std::uint8_t bSaveCosoluteData = 0;
double xCosoluteS = 0.2;
double xCosoluteD = 3e-6;
double xCosoluteLoadingConc = 1.5;
double xCsClMolarMass = 168.4;
// Each vector goes with the count after it, and both must change together. Element 0 is unused, so
// a count of 3 needs a size of at least 4.
std::vector<double> pDensityCoeffs;
int nDensityCoeffs = 0;
std::vector<double> pViscosityCoeffs;
int nViscosityCoeffs = 0;
std::vector<double> pNonidealSCoeffs;
int nNonidealSCoeffs = 0;
std::vector<double> pNonidealDCoeffs;
int nNonidealDCoeffs = 0;

std::uint8_t bBufferSedCorrection = 0;
std::uint8_t bBufMeniscusDiff = 0;
double xBufMeniscusDiff = 0.1;
double xBufSignal = 30;
std::uint8_t bBufSignalPositive = 1;
std::uint8_t bBufSignalNegative = 0;
// Must agree with the two flags above: +1 goes with positive 1 and negative 0.
double xBufSignalSign = 1;
std::uint8_t bSubtractBufferMismatch = 0;
// In units of 1e-7 cm^2/s, so 86 means 8.6e-6 cm^2/s; xCosoluteD above is in cm^2/s directly.
double xBufD = 86;
double xBufMb = 60;
double xBufS = 0.21;
double xBufConcRatio = 1;
std::uint8_t bBufRefDiffers = 0;
double xBufRefD = 200;
double xBufRefMb = 100;
double xBufRefS = 0.1;
std::uint8_t bBufDataNoteShown = 0;
// Only index 2, the buffer signal, starts floated.
std::uint8_t pbBufFit[7] = {0, 0, 1, 0, 0, 0, 0};
std::uint8_t& bFitBufferSignal = pbBufFit[2];

std::uint8_t bCompressibleSolvent = 1;
double xCompressibility = 0.0004591;
float xSolventDensity1atm = 0.99823f;
float xSolventViscosity1atm = 0.001002f;
// A stored ratio, not computed on use, so it must be renewed whenever xSolventViscosity1atm
// changes.
float xSolventRelViscosity = 1.0f;

std::uint8_t bKeepFinalProfile = 0;
std::uint8_t& bSimulateToEquilibrium = bKeepFinalProfile;

// The start state of these globals and the release of what they own (platform/core/start_state.h).

CosoluteSolution gCosoluteSolution;
// Start values come from the member initialisers in the header, for example bLammRunning 1 and
// xLammDt 1.
LammSolution gLammSolution;
MovingFrame gMovingFrame;
ConcDepState gConcDepState;
IsoConcentrationTable gIsoConcentrationTable;

// The constant exists only for the call that initialises it. It stands last because initialisation
// within a source file follows definition order, so the objects above are constructed before they
// are registered.
[[maybe_unused]] static const bool kStartStateKept = platform::AddStartState(
    platform::Layer::Lammsystems,
    [](platform::StartState& s) {
      // The reference names are left out because their targets, bCosoluteNonideal, pbBufFit and
      // bKeepFinalProfile, are already listed.
      s.keep(gCosoluteSolution, gLammSolution, gMovingFrame, gConcDepState, gIsoConcentrationTable,
             bMonomerDimer, bMonomerTrimer, bMonomer148, bMonomer124, bAssocNonideal, bNonidealSingle,
             bNonidealMultiSpecies, bNonidealComponent1, bABComplex, bZoneCentrifugation, bZoneComplement,
             xZoneParam, bNonidealTables, bNonidealCsClLaws, bNonidealCoeffSign, bNonidealKdSign, xNonidealS1,
             xNonidealS2, xNonidealD1, xNonidealD2, xAssocLog10K, xAssocLoadingConc, xLog10Ks, xLog10Kd,
             xS1mer, xS4mer, xS8mer, xM1mer, xM4mer, xM8mer, xAssocLog10K1, xAssocLog10K2, bFitNonidealS1,
             bFitNonidealS2, bFitNonidealD1, bFitAssocLog10K, bFitLog10Ks, bFitLog10Kd, bFitAssocLoadingConc,
             bFitAssocLog10KFirst, bFitAssocLog10KSecond, bFitM1mer, bFitS1mer, bFitS4mer, bFitS8mer,
             xReactSignalA, xReactSignalB, xReactComplex0, xReactExtA, xReactExtB, xReactMA, xReactMB,
             xReactMAB, xReactSA, xReactSB, xReactSAB, xReactLogK, xReactK, xReactExtAB,
             xElectrophoresisLength, xOilVolume, bInhomogeneousSolvent, bApparentVbar, bSimulateCosolute,
             bSolventGradientActive, bFloatVbar, xApparentVbar, nCosoluteGrid, bCosoluteNonideal,
             bCsClCosolute, bAddH2OCompressibility, bPlotCosoluteData, bSaveCosoluteData, xCosoluteS,
             xCosoluteD, xCosoluteLoadingConc, xCsClMolarMass, pDensityCoeffs, nDensityCoeffs,
             pViscosityCoeffs, nViscosityCoeffs, pNonidealSCoeffs, nNonidealSCoeffs, pNonidealDCoeffs,
             nNonidealDCoeffs, bBufferSedCorrection, bBufMeniscusDiff, xBufMeniscusDiff, xBufSignal,
             bBufSignalPositive, bBufSignalNegative, xBufSignalSign, bSubtractBufferMismatch, xBufD, xBufMb,
             xBufS, xBufConcRatio, bBufRefDiffers, xBufRefD, xBufRefMb, xBufRefS, bBufDataNoteShown, pbBufFit,
             bCompressibleSolvent, xCompressibility, xSolventDensity1atm, xSolventViscosity1atm,
             xSolventRelViscosity, bKeepFinalProfile);
    },
    [] {
      FreeAssociationTable();
      FreeIsoConcentrationTable();
    });
