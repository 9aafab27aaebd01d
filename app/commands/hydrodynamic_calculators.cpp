// Options > Calculator, the particles: 547 shapes from the frictional ratio, 270 frictional and
// axial ratios from M and s, 578 the friction force, 276 / 830 / 831 the compact sphere from M,
// from its radius and from s, 606 M from s, 582 s(20,w) from s(xp); and 272 the critical variance
// ratio (also in the Statistics menu).  Each asks its numbers, evaluates the hydrodynamic relations
// (numerics/physics.h, numerics/hydrodynamics.h) or the F statistics and shows the result.  Only
// 582 changes a global (VBAR20).
//
// Where the relations give no number the user sees why instead: an input the relation refuses
// shows the relation's box once and the result with its values 0; an s that no particle of the
// given buoyancy has is refused; any other value that is not finite gives "no result".

#include <cmath>

#include "app/command_window.h"
#include "app/commands/calculator_dialogue.h"
#include "app/commands/command_modules.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "numerics/cell_relations.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/physics.h"
#include "numerics/statistics.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

using calculator::Ask;
using calculator::ExperimentTemperature;
using calculator::Format;
using calculator::RefuseSignOfS;
using calculator::RelativeViscosityFromPoise;
using calculator::ResultDefined;
using calculator::ShowResult;

namespace {

// Radii from the relations are in metres and are multiplied by this for display; a radius typed in
// nm is divided by it.
constexpr double kNm = 1e9;  // m to nm

// The solvent of the sphere calculators: partial specific volume, temperature, density and the
// viscosity typed in poise.
struct SphereSolvent {
  // The viscosity is kept as typed, in poise. The relations take it relative to the standard, so
  // callers go through RelativeViscosity() and do not pass poise on.
  float vbar = 0, temperature = 0, density = 0, poise = 0;
  float RelativeViscosity() const { return RelativeViscosityFromPoise(poise); }
};

// Asks the four solvent values in turn and stops at the first question that is not answered. The
// fields after it then keep their 0, so a caller must give up on false.
bool AskSphereSolvent(SphereSolvent* k, const char* caption) {
  // The proposed values come from the current globals. The viscosity is turned from relative to
  // absolute for the prompt: a RELVISCOSITY of 1.5 is offered as 0.01503 poise.
  return Ask(&k->vbar, VBAR, "enter partial specific volume [ml/g]", caption) &&
         Ask(&k->temperature, ExperimentTemperature(), "enter temperature [C]", caption) &&
         Ask(&k->density, fBufferDensity, "enter buffer density [g/ml]", caption) &&
         Ask(&k->poise, 0.01002f * RELVISCOSITY, "enter absolute viscosity (Poise)", caption);
}

// ---- 547 -------------------------------------------------------------------------------------------
void CmCalcShapesFromFrictionalRatio(CommandWindow& w) {
  constexpr const char* kCaption = "CALCULATE SHAPE FROM AXIAL RATIOS";
  CommandWindow::PromptScope prompts(w);
  float ratio = 0, vbar = 0, hydration = 0;
  // The questions run left to right, and the first one not answered ends the command before
  // anything is calculated.
  if (!Ask(&ratio, xFrictionalRatio, "enter frictional ratio", kCaption) ||
      !Ask(&vbar, VBAR, "enter partial specific volume (ml/g)", kCaption) ||
      !Ask(&hydration, HYDRATION, "enter hydration (g/g)", kCaption))
    return;
  // The shape of the particle itself: hydrated in water at 20 C, whatever the buffer.
  const float oblate = CalculateOblateRatio(ratio, vbar, hydration, STANDARDDENSITY);
  const float prolate = CalculateProlateRatio(ratio, vbar, hydration, STANDARDDENSITY);
  // Both ratios have to be defined. If one is not, neither is shown, since they appear together in
  // one text.
  if (!ResultDefined(kCaption, {oblate, prolate})) return;
  // The braces widen float to double and would not compile for a narrowing conversion, so the
  // values reach the format unchanged.
  ShowResult(kCaption,
             Format("for f/fo =%.3f, v-bar =%.3f ml/g, hydration =%.2f g/g:\n a/b(oblate)=%.2f\n "
                    "a/b(prolate)=%.2f",
                    double{ratio}, double{vbar}, double{hydration}, double{oblate}, double{prolate}));
}

// ---- 270 -------------------------------------------------------------------------------------------
void CmCalcFrictionalAndAxialRatios(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  constexpr const char* kPromptCaption = "CALCULATE FRICTIONAL AND AXIAL RATIOS";
  constexpr const char* kCaption = "CALCUALTE FRICTIONAL AND AXIAL RATIOS";
  CommandWindow::PromptScope prompts(w);
  float mass = 0, s = 0, vbar = 0, hydration = 0, temperature = 0, density = 0, poise = 0;
  // Apart from the temperature, the proposed values are fixed examples and not the current
  // globals, unlike in the sphere calculators.
  if (!Ask(&mass, 100000, "enter molar mass [Da]", kPromptCaption) ||
      !Ask(&s, 7, "enter sedimentation coefficient [S]", kPromptCaption) ||
      !Ask(&vbar, 0.73f, "enter partial specific volume [ml/g]", kPromptCaption) ||
      !Ask(&hydration, 0.3f, "enter hydration [g/g]", kPromptCaption) ||
      !Ask(&temperature, ExperimentTemperature(), "enter temperature [C]", kPromptCaption) ||
      !Ask(&density, 1.0067f, "enter buffer density [g/ml]", kPromptCaption) ||
      !Ask(&poise, 0.01002f, "enter absolute viscosity (Poise)", kPromptCaption))
    return;
  // From here on the viscosity is relative; the typed poise value is not used again.
  const float relVisc = RelativeViscosityFromPoise(poise);
  // The last argument is the buoyancy term. With v = 0.73 and a density of 1.0067 it is 1 - 0.7349
  // = 0.2651, so a particle sinks and s has to be positive; above a product of 1 it floats. The
  // check comes before the relations, which would otherwise get an s that does not fit the
  // buoyancy.
  if (RefuseSignOfS(kCaption, s, 1.0 - static_cast<double>(vbar) * density)) return;
  // Called outside the condition below on purpose: for a zero mass or volume this is the one call
  // that tells the user why. The radius is in metres.
  const float r0 = CalculateRadius(mass, vbar);
  float ratio = 0, d = 0, oblate = 0, prolate = 0;
  // Without a mass or volume the radius relation has said why: every value is 0.
  if (mass != 0 && vbar != 0) {
    // All four relations start from the same M and s, and just D needs the temperature too.
    // Skipping them together for a zero input keeps the user from seeing further boxes about the
    // same cause.
    ratio = FrictionalRatioFromMS(mass, s, vbar, density, relVisc);
    d = DFromMSFriction(mass, s, vbar, temperature, density, relVisc);
    oblate = CalculateOblateRatioFromMS(mass, s, vbar, hydration, density, relVisc);
    prolate = CalculateProlateRatioFromMS(mass, s, vbar, hydration, density, relVisc);
  }
  // For 100000 Da and 0.73 ml/g the radius is about 3.07e-9 m, shown as 3.07 nm.
  const double r0nm = r0 * kNm;
  // The hydrodynamic radius rh is the radius of the compact sphere times the frictional ratio. The
  // product is checked as well, because it is shown as a value of its own.
  if (!ResultDefined(kCaption, {r0nm, r0nm * ratio, d, ratio, oblate, prolate})) return;
  ShowResult(
      kCaption,
      Format("for M=%.0f Da, s=%.4f S, v=%.3f ml/g, hydration = %.3f g/g, density=%.4f g/ml, rel. "
             "viscosity=%.4f:\n r0 = %.2f nm, rh = %.2f nm\n D= %.3e cm^2/sec\n f/f0 = %.2f \n "
             "a/b(oblate)=%.2f\n a/b(prolate)=%.2f",
             double{mass}, double{s}, double{vbar}, double{hydration}, double{density}, double{relVisc}, r0nm,
             r0nm * ratio, double{d}, double{ratio}, double{oblate}, double{prolate}));
}

// ---- 578 -------------------------------------------------------------------------------------------
void CmCalcFrictionForce(CommandWindow& w) {
  constexpr const char* kCaption = "CALCULATE HYDRODYNAMIC FRICTIONAL FORCE";
  CommandWindow::PromptScope prompts(w);
  // The speed of the first scan is proposed when sedimentation scans are loaded, otherwise 50000
  // rpm. Scans are counted from 1, and the test of nScans has to come first so that no header is
  // read without data.
  const float shownRpm = nScans > 0 && !bDLSData ? LoadedScans().Header(1).fRpm : 50000.0f;
  float s = 0, radius = 0, ratio = 0, rpm = 0, mass = 0, vbar = 0, relVisc = 0;
  if (!Ask(&s, 5, "enter s-value [S]", kCaption) ||
      !Ask(&radius, 7, "enter radius position [cm]", kCaption) ||
      !Ask(&ratio, xFrictionalRatio, "enter frictional ratio", kCaption) ||
      !Ask(&rpm, shownRpm, "enter rotor speed [rpm]", kCaption) ||
      !Ask(&mass, 100000, "enter molar mass [Da]", kCaption) ||
      !Ask(&vbar, VBAR, "enter part.-spec. volume [ml/g]", kCaption) ||
      !Ask(&relVisc, RELVISCOSITY, "enter solution relative viscosity", kCaption))
    return;
  // From here the calculation is in SI units and in double, since the values lie many orders of
  // magnitude apart.
  const double omega = AngularVelocity(rpm);
  const double eta = static_cast<double>(relVisc) * STANDARDVISCOSITY;   // Pa s
  const double r0 = CalculateRadius(mass, vbar);                         // m
  // Stokes friction of the compact sphere, 6 pi eta r0, raised by the frictional ratio for shape
  // and hydration.
  const double friction = ratio * 6 * PI * eta * r0;                     // N s/m
  // One svedberg is 1e-13 s, and the radius is turned from cm into m. With s = 5 S at 7 cm and
  // 50000 rpm, omega is about 5236 rad/s and the velocity about 9.6e-7 m/s.
  const double velocity = s * 1e-13 * omega * omega * (radius / 100.0);  // m/s
  const double force = velocity * friction;                              // N
  // The velocity and friction are tested along with the force, because the text shows them too.
  if (!ResultDefined(kCaption, {force, velocity, friction})) return;
  ShowResult(kCaption,
             Format("for mass =%.2f Da, v-bar =%.3f ml/g, f/fo =%.3f, s = %.2f S, relative viscosity = "
                    "%.3f\nat %.0f rpm and %.2f cm --> F = %.3e N\n(Rs = %.3f nm, v = %.3e m/s, f = %.3e "
                    "Ns/m)",
                    double{mass}, double{vbar}, double{ratio}, double{s}, eta / STANDARDVISCOSITY,
                    double{rpm}, double{radius}, force, r0 * kNm, velocity, friction));
}

// ---- 276, 830, 831: the compact sphere -------------------------------------------------------------
constexpr const char* kSpherePromptCaption = "CALCULATE SEDCOEFFICIENT OF SPHERE";
// Commands 276 and 830 share this pair of captions, one for the prompts and one for the results;
// 831 has its own.
constexpr const char* kSphereCaption = "CALCUALTE SEDCOEFFICIENT OF SPHERE";

// The radius and s follow from the mass, and D then follows from mass and s together. No hydration
// enters, as the result text says.
void CmCalcSOfMSphere(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  CommandWindow::PromptScope prompts(w);
  float mass = 0;
  SphereSolvent k;
  if (!Ask(&mass, 100000, "enter molar mass [Da]", kSpherePromptCaption) ||
      !AskSphereSolvent(&k, kSpherePromptCaption))
    return;
  const float relVisc = k.RelativeViscosity();
  // Comes before the condition, so a zero mass or volume is reported here and the relations below
  // are left out.
  const float r0 = CalculateRadius(mass, k.vbar);
  float s = 0, d = 0;
  if (mass != 0 && k.vbar != 0) {
    s = SFromMSphere(mass, k.vbar, k.temperature, k.density, relVisc);
    // Uses the s of the line above, so the two must stay in this order.
    d = DFromMSFriction(mass, s, k.vbar, k.temperature, k.density, relVisc);
  }
  if (!ResultDefined(kSphereCaption, {s, r0 * kNm, d})) return;
  ShowResult(kSphereCaption,
             Format("a compact, smooth sphere of M=%.0f Da, v=%.3f ml/g, in density=%.4f g/ml, rel. "
                    "viscosity=%.4f \nhas the following properties:\n s=%.4f S\n r0 = %.2f nm\n D= "
                    "%.3e cm^2/sec\n(this is without hydration)",
                    double{mass}, double{k.vbar}, double{k.density}, double{relVisc}, double{s}, r0 * kNm,
                    double{d}));
}

// Runs the other way round from command 276: the radius is typed, the mass derived from it, and
// then s and D from that mass.
void CmCalcSOfRhSphere(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  float radiusNm = 0;
  SphereSolvent k;
  if (!Ask(&radiusNm, 10, "enter particle radius [nm]", kSpherePromptCaption) ||
      !AskSphereSolvent(&k, kSpherePromptCaption))
    return;
  const float relVisc = k.RelativeViscosity();
  // The relation takes metres, so the proposed 10 nm goes in as 1e-8. The division is done in
  // double and narrowed to float afterwards.
  const float mass = MassFromRadius(static_cast<float>(radiusNm / kNm), k.vbar);
  // Without a mass or volume the sphere's relation shows why, and every value is 0.
  const float s = SFromMSphere(mass, k.vbar, k.temperature, k.density, relVisc);
  // Left out for a zero mass or volume, so that the relation for s is the one that reports the
  // input and D stays 0.
  const float d =
      mass != 0 && k.vbar != 0 ? DFromMSFriction(mass, s, k.vbar, k.temperature, k.density, relVisc) : 0;
  if (!ResultDefined(kSphereCaption, {mass, s, d})) return;
  ShowResult(kSphereCaption,
             Format("a sphere of R = %.2f nm, at v=%.3f ml/g has a mass of M=%.0f Da\n in a solvent "
                    "of density=%.4f g/ml, rel. viscosity=%.4f, \nit will sediment with \n s=%.4f S "
                    "\n and diffuse with D= %.3e cm^2/sec\n",
                    double{radiusNm}, double{k.vbar}, double{mass}, double{k.density}, double{relVisc},
                    double{s}, double{d}));
}

// Starts from s and finds the mass of the sphere that sediments with it; D and the radius are then
// derived from that mass.
void CmCalcRhOfSSphere(CommandWindow& w) {
  constexpr const char* kPromptCaption = "CALCULATE RADIUS OF SPHERE";
  constexpr const char* kCaption = "CALCUALTE RADIUS OF SPHERE";
  CommandWindow::PromptScope prompts(w);
  float s = 0;
  SphereSolvent k;
  if (!Ask(&s, 100, "enter s-value [S]", kPromptCaption) || !AskSphereSolvent(&k, kPromptCaption)) return;
  const float relVisc = k.RelativeViscosity();
  // Tested before the mass is calculated, because that calculation needs an s whose sign fits the
  // buoyancy. With v = 1.1 and a density of 1.0 the term is -0.1, so the particle floats and a
  // positive s does not fit.
  if (RefuseSignOfS(kCaption, s, 1.0 - static_cast<double>(k.vbar) * k.density)) return;
  const float mass = CalculateMassFromSedcoeffSphere(s, relVisc, k.vbar, k.density);
  float d = 0, radiusNm = 0;
  // D and the radius both need a mass; without one they keep the 0 they started with and are shown
  // so.
  if (mass != 0) {
    d = DFromMSFriction(mass, s, k.vbar, k.temperature, k.density, relVisc);
    radiusNm = static_cast<float>(CalculateRadius(mass, k.vbar) * kNm);
  } else if (k.vbar > 0) {
    // s = 0: no particle mass, which the radius relation reports; every value is 0.
    CalculateRadius(mass, k.vbar);
  }
  if (!ResultDefined(kCaption, {mass, radiusNm, d})) return;
  ShowResult(kCaption,
             Format("a spherical particle with s = %.2f S, at v=%.3f ml/g\n in a solvent of density=%.4f "
                    "g/ml, rel. viscosity=%.4f, \nhas a mass of M=%.0f Da, a radius of %.1f nm, and D= "
                    "%.3e cm^2/sec\n",
                    double{s}, double{k.vbar}, double{k.density}, double{relVisc}, double{mass},
                    double{radiusNm}, double{d}));
}

// ---- 606 -------------------------------------------------------------------------------------------
void CmCalcMOfS(CommandWindow& w) {
  // A true result means the click was dealt with as a request for help, and the calculator does
  // not start.
  if (w.HelpModeTest()) return;
  constexpr const char* kCaption = "CALCULATE M FROM S";
  CommandWindow::PromptScope prompts(w);
  float s = 0, ratio = 0;
  if (!Ask(&s, 7, "enter s-value [S]", kCaption) ||
      !Ask(&ratio, xFrictionalRatio, "enter hydrated frictional ratio", kCaption))
    return;
  // VBARRHO takes the place of the typed volume times density here, since this calculator does not
  // ask for the solvent.
  if (RefuseSignOfS(kCaption, s, 1.0 - static_cast<double>(VBARRHO))) return;
  // Only s and the ratio are passed.
  const float mass = CalculateMff02(s, ratio);
  if (!ResultDefined(kCaption, {mass})) return;
  // The volume, density and viscosity shown are the current globals and not typed values, so the
  // user can see what solvent is set.
  ShowResult(kCaption,
             Format("for s=%.3f S, f/f0(hydrated) = %.3f \n(with v=%.3f ml/g, density=%.4f g/ml, rel. "
                    "viscosity=%.4f)\n M=%.0f",
                    double{s}, double{ratio}, double{VBAR}, double{fBufferDensity}, double{RELVISCOSITY},
                    double{mass}));
}

// ---- 582 -------------------------------------------------------------------------------------------
void CmCalcS20w(CommandWindow& w) {
  constexpr const char* kPromptCaption = "CALCULATE s(xp) TO s(20,w)";
  constexpr const char* kCaption = "CALCUALTE s(xp) TO s(20,w)";
  CommandWindow::PromptScope prompts(w);
  // A distribution in s can be transformed whole, once the distribution tools offer it.
  if (bMCDinS && w.HasCommand(CM_TRANSFORM_S_TO_S20W) && AskYes("", "transform the complete distribution?")) {
    // The whole task is handed to the other command, and none of the questions below is asked.
    // HasCommand is tested before the question, so the offer is not made while no handler could
    // carry it out.
    w.SendCommand(CM_TRANSFORM_S_TO_S20W);
    return;
  }
  float s = 0, vbar = 0, vbar20 = 0, density = 0, poise = 0;
  if (!Ask(&s, 5, "enter experimental s-value", kPromptCaption) ||
      !Ask(&vbar, VBAR, "partial specific volume at (xp) [ml/g]", kPromptCaption) ||
      !Ask(&vbar20, VBAR20, "enter partial specific volume at (20,w) [ml/g]", kPromptCaption) ||
      !Ask(&density, fBufferDensity, "enter buffer density [g/ml]", kPromptCaption) ||
      !Ask(&poise, 0.01002f * RELVISCOSITY, "enter absolute viscosity (Poise)", kPromptCaption))
    return;
  // Stored only after all five answers, so a cancelled dialogue leaves the global unchanged. The
  // value stays for later use and is proposed the next time.
  VBAR20 = vbar20;
  // The typed poise value is turned into a relative viscosity and then into the unit of
  // STANDARDVISCOSITY, the form passed to the conversion. The result text still shows the poise as
  // typed.
  const float eta = RelativeViscosityFromPoise(poise) * STANDARDVISCOSITY;
  // Repeats with the same solvent and changes just s. An undefined result does not end the loop:
  // the user can try another value, and leaves by answering No or cancelling the prompt.
  for (;;) {
    const float s20w = ConvertSToS20w(s, eta, density, vbar, vbar20);
    if (ResultDefined(kCaption, {s20w}))
      ShowResult(kCaption, Format("v(xp)=%.3f ml/g, v(20,w) = %.3f ml/g, density=%.4f g/ml, viscosity=%.4f "
                                  "Poise:\n s(xp) of %.3f S converts to s(20,w) = %.3f ",
                                  double{vbar}, double{vbar20}, double{density}, double{poise}, double{s},
                                  double{s20w}));
    if (!AskYes("", "transform another s-value under same conditions?")) return;
    // The s just used is proposed again, so a small variation needs little typing.
    if (!Ask(&s, s, "enter experimental s-value", kPromptCaption)) return;
  }
}

// ---- 272 -------------------------------------------------------------------------------------------
void CmCalcFStatistics(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  constexpr const char* kCaption = "CALCULATE SOSQ RATIO";
  CommandWindow::PromptScope prompts(w);
  // The degrees of freedom of the current fit: the data points inside the fit limits.
  float points = 1000;
  if (nScans > 0) {
    // The 1000 is proposed only without data; with scans loaded the count starts from 0.
    points = 0;
    // Scans are numbered from 1 to nScans, and both limits belong to the fit, hence the + 1 in the
    // sum: limits 101 and 500 give 400 points, and two such scans 800.
    for (int i = 1; i <= nScans; ++i)
      points += static_cast<float>(LoadedScans().FitLast(i) - LoadedScans().FitFirst(i) + 1);
  }
  float level = 0, n1 = 0, n2 = 0;
  // The level is a fraction, not a percentage: 0.683 is shown as 68.3% in the result. The number
  // of points is proposed for both degrees of freedom.
  if (!Ask(&level, 0.683f, "enter desired confidence level", kCaption) ||
      !Ask(&n1, points, "enter first degree of freedom", kCaption) ||
      !Ask(&n2, points, "enter second degree of freedom", kCaption))
    return;
  // Checked before the search, which is given these values as they are; n1 is also a divisor
  // below.
  if (n1 < 1 || n2 < 1) {
    ShowResult(kCaption, "degrees of freedom must be at least 1");
    return;
  }
  // Set to OK beforehand and passed by address, so a failed search can be told from a valid F
  // value.
  int status = kStatOk;
  const double f = FStatFromConfidence(level, n1, n2, &status);
  if (status != kStatOk) return;  // the search has said why
  const double ratio = f * n2 / n1;
  // The rmsd is the root of a mean square, so its critical factor is the root of the variance
  // ratio: a ratio of 1.21 allows a factor of 1.1.
  ShowResult(
      "CALCUALTE SOSQ RATIO",
      Format("variance (or sosq) ratio (chisq1/chisq2) at a %2.1f%% confidence level (n1=%.0f, n2=%.0f) is "
             "%f\ncritical relative rmsd increase is a factor of %f",
             100.0 * level, double{n1}, double{n2}, ratio, std::sqrt(ratio)));
  // The same factor applied to the rmsd of the current fit: 0.0100 with a factor of 1.1 gives a
  // critical value of 0.0110.
  ShowResult(kCaption,
             Format("for current rmsd (%f): critical value is %f", double{xRmsd}, xRmsd * std::sqrt(ratio)));
}

}  // namespace

// Ties each command number to its calculator. The calculators are local to this file, so one
// without a line here cannot be started from the menu.
void BindHydrodynamicCalculators(CommandWindow& w) {
  w.BindHandler(CM_CALC_SHAPES_FROM_FRICTIONAL_RATIO, CmCalcShapesFromFrictionalRatio);
  w.BindHandler(CM_CALC_FRICTIONAL_AND_AXIAL_RATIOS, CmCalcFrictionalAndAxialRatios);
  w.BindHandler(CM_CALC_FRICTION_FORCE, CmCalcFrictionForce);
  w.BindHandler(CM_CALC_S_OF_M_SPHERE, CmCalcSOfMSphere);
  w.BindHandler(CM_CALC_S_OF_RH_SPHERE, CmCalcSOfRhSphere);
  w.BindHandler(CM_CALC_RH_OF_S_SPHERE, CmCalcRhOfSSphere);
  w.BindHandler(CM_CALC_M_OF_S, CmCalcMOfS);
  w.BindHandler(CM_CALC_S20W, CmCalcS20w);
  w.BindHandler(CM_CALC_F_STATISTICS, CmCalcFStatistics);
}
