#include "lammsystems/globals.h"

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

std::uint8_t bNonidealTables = 0;
std::uint8_t bNonidealCsClLaws = 0;
std::uint8_t bNonidealCoeffSign = 1;
std::uint8_t bNonidealKdSign = 1;

float xNonidealS1 = 0;
float xNonidealS2 = 0;
float xNonidealD1 = 0;
float xNonidealD2 = 0;
float xAssocLog10K = 10;
float xAssocLoadingConc = 0;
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

std::uint8_t bBufferSedCorrection = 0;
std::uint8_t bBufMeniscusDiff = 0;
double xBufMeniscusDiff = 0.1;
double xBufSignal = 30;
std::uint8_t bFitBufferSignal = 1;
std::uint8_t pbBufFit[7] = {};

std::uint8_t bCompressibleSolvent = 1;
double xCompressibility = 0.0004591;
float xSolventDensity1atm = 0.99823f;
float xSolventViscosity1atm = 0.001002f;
float xSolventRelViscosity = 1.0f;
double xCurrentS = 0;
double xCurrentD = 0;
