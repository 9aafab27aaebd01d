#pragma once
// The fit-parameter vector and the model parameters behind it.
//
// Every model keeps its parameters in globals: the four discrete components (fit/globals.h), the
// geometry and scalars, and the holders of one model family (self-association and non-ideal
// constants and the A + B values in lammsystems/globals.h; the grid, solvent and variant values
// of the continuous distributions in distrib/ and numerics/globals.h).  The fit engines vary
// only the 34-entry vector pFitParams with its int flags pbFitParams (0 fixed, else floated).
// The vector's base layout, which the discrete species use unchanged:
//
//   1-4   pMorD[1..4]  (M in g/mol with bFitMAndS, else D in 1e-7 cm^2/s)
//   5-8   pS[1..4]     (S)          9-12  pConc[1..4]  (signal units)
//   13    Meniscus     14 Bottom    15    xBaseline     16-19  pCompExtra[1..4]
//   20-22 xSpareParam20..22 (20, 21: log10 ks and kD of a non-ideal component 1)
//   23    xZoneParam (zone models only)     24  xSimStartTime (s)    25-34  ExtraParams[k]
//
// The other families reuse entries (a c(s) model keeps its lower grid end in entry 1, ...); the
// model mapping that both copies end with derives the family's holders from the vector.
//
// Outside a fit the parameters are the master copy and every editor packs after a change;
// during a fit the vector is the master copy and the evaluation unpacks it before it simulates.
//
// Thread: GUI thread only; no routine here runs while workers run.

// Makes the vector, its flags and the arrays of the four components (1-based, once per program;
// a second call keeps the arrays and only resets their values), sets the start-up defaults
// (component 1 included with c = 0.5, M = 50000 in the Fit M and s mode or D = 5, s = 4, all
// three floated; every other component value and flag 0; no baseline, no start time) and packs.
void InitModelParameters();

// Packs: entries 25-34 from ExtraParams (flags as 1 or 0), 24 from the start time, the component
// arrays, meniscus and bottom (with electrophoresis, Bottom = Meniscus + xElectrophoresisLength
// first), baseline, fourth values and spare scalars; entry 23 from xZoneParam in the zone models;
// entries 20, 21 from xLog10Ks, xLog10Kd for a non-ideal component 1 (and, through the
// continuous mapping, for the c(s) model with a non-ideal discrete component).  Then the model
// mapping.
void CopyParamsToFitVector();
// Unpacks the mirror image: ExtraParams[k].x (25, 26, 27, 30, 31, 34 kept at or above 0; their
// flags untouched), the start time (flag untouched), components, geometry (the electrophoresis
// rule rewrites entry 14), baseline, fourth values, spare scalars, zone value and non-ideality
// constants with their flags.  Then the model mapping.
void CopyFitVectorToParams();
// Packs, clears every flag of the vector, unpacks: each parameter starts fixed.  The flags that
// unpacking does not return (bFitSimStartTime, ExtraParams[k].bFit) keep their values.
void ClearAllFitFlags();
// Decides what the linear step of the evaluation solves: the amplitudes by NNLS
// (bConcentrationsByNNLS; their fit flags then cleared) and the baseline (blocalAutoVaryBaseline,
// also on with TI or RI noise); sets s = 1 where the equilibrium analyses hold s = 0; with the
// experimental initial distribution fixes component 1 at 1; derives the oligomer values of the
// self-association models in the component arrays.  The callers pack afterwards.
void SetLinearFitOptions();

// The model mapping of the continuous distributions belongs to their subsystem, which lies above
// this library: the program installs it at start-up (app/engine_hooks.cpp).  selected answers
// whether a continuous model is active (bContinuousModel); map runs the continuous family's part
// of both copies after the other families' steps, after a pack (unpacking false) or an unpack
// (true): entries 20, 21 with log10 ks and kD for the c(s) model with a non-ideal discrete
// component, then the grid, solvent and variant holders of an active continuous model.  Null
// members: no continuous model exists.
struct ContinuousModelMapping {
  bool (*selected)() = nullptr;
  void (*map)(bool unpacking) = nullptr;
};
// Installs the mapping and returns the previous one; Get gives the installed one.
ContinuousModelMapping SetContinuousModelMapping(ContinuousModelMapping mapping);
const ContinuousModelMapping& GetContinuousModelMapping();
