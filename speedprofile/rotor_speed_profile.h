#pragma once
// CRotorSpeedProfile: the list of rotor speed steps of one centrifuge run.
//
// Step i (1-based) begins at pStartTime[i] (s of elapsed run time); from then on the rotor changes
// from the previous step's speed (0 rpm before step 1) to pSpeed[i] (rpm) at |pAcceleration[i]|
// (rpm/s) and then holds that speed until the next step begins.  The Lamm solver follows these
// steps as its rotor speed schedule; the scan loaders and the Fenk mode build and check profiles.
//
// Ownership: the object owns its three step arrays (allocated together with vector(1, nSteps),
// null when empty) and its file-name buffer, which grows to hold a name of any length.  Threads: a profile is
// read by the solver on any thread but changed only on the GUI thread, never while a solution runs.

#include <string>

struct ScanHeader;

class CRotorSpeedProfile {
 public:
  CRotorSpeedProfile();
  ~CRotorSpeedProfile();
  CRotorSpeedProfile(const CRotorSpeedProfile&) = delete;
  CRotorSpeedProfile& operator=(const CRotorSpeedProfile&) = delete;

  // Frees the steps: nSteps 0, not valid.
  void Clear();
  // Replaces the steps by copies of the n given ones (1-based float arrays: s, rpm, rpm/s).
  // Returns bValid, which is n > 1.  Steps with an acceleration of 0 or a value that is not a
  // finite number are refused: the profile stays empty (nothing may later divide by them).
  bool SetSteps(int n, const float* startTimes, const float* speeds, const float* accelerations);
  // Makes this profile a deep copy of other: steps, validity, schedule mode and file name.
  void CopyFrom(const CRotorSpeedProfile& other);
  // Speed of the last step, rpm; 0 for an empty profile.
  float GetFinalSpeed() const;
  // Writes one line "%f\t%f\t%f\n" (start time, speed, acceleration) per step to path (the
  // profile is renamed to path in any case), replacing a file there only when every line was
  // written.  False, after "\n\aAttention: could not open %s" (or "could not write") in the error
  // box, when it could not.
  bool WriteFile(const char* path);
  // Renames the profile (the name is kept whole, whatever its length).
  void SetFileName(const std::string& path);

  // Undoes rotor stretch in the step speeds: the stretch moves radii by -b (rpm / 1000)^2 cm, and
  // each speed w (rpm) becomes floor(w sqrt(a / (a - b w^2 1e-6))), the speed that gives the field
  // of w at reference radius a (cm) once the radii are shifted back.  Then WriteFile(path); returns
  // its result.  When the shift of some step would reach the rotor axis (a - b w^2 1e-6 <= 0, or a
  // result that is not a finite speed) nothing is corrected or written: the error box says why and
  // the result is false.
  bool CorrectRotorStretch(double a, double b, const char* path);

  // Reads the speed-step file (lines "start speed acceleration", any white space, LF or CR LF): the
  // profile is emptied first and renamed to path.  A file that cannot be opened ("\n\aAttention:
  // could not open %s") or with a step of acceleration 0 or a number that is not finite (a blank or
  // broken line counts as a step of acceleration 0: "\n\aAttention: bad speedstep data in %s")
  // leaves it empty, after the error box.  Overlapping acceleration
  // phases are repaired (FixAccelerationOverlap).  Returns bValid.
  bool ReadFile(const char* path);
  // ReadFile of its own szFileName.
  bool Reload();
  // True when every acceleration phase ends before the next step begins (the last step's is not
  // examined).  With bRepair an overlap moves the next start to the end of the phase, one step
  // after the other; a repaired profile is written to szFileName + "_fixed" (and renamed so) with
  // "ERROR: rotor speed profile %s fixed in %s", or "... could not be fixed" when the check still
  // fails.
  bool FixAccelerationOverlap(bool bRepair);
  // True when every scan (headers[1..nScans], elapsed time dTime, speed fRpm) fits the steps: not
  // taken during its step's acceleration phase ("inconsistent file %d (t = %f, om = %f) with speed
  // step %d" in the error box) and within 10 rpm of its step's speed.  A scan belongs to step j
  // when t_j < t <= t_(j+1); scans at or before step 1's start are not checked.  With one step a
  // scan fails (silently) when taken before the end of the first acceleration.  False for an empty
  // profile.
  bool CheckScans(int nScans, const ScanHeader* headers);

  // The instrument's equilibrium method (EQU) file: see equ_method.h.
  bool WriteEquMethod(const char* path, float scanCycle, int temperature, int nFinalScans, int nMaxScans,
                      bool bConvertBack);
  bool ReadEquMethod(const char* path);

  char* szFileName;       // at least 260 characters, more for a longer name; "speedsteps.txt" at first
  std::string szMessage;  // text of the last error box
  bool bValid = false;    // more than one step
  int nSteps = 0;
  float* pStartTime = nullptr;     // [1..nSteps], s
  float* pSpeed = nullptr;         // [1..nSteps], rpm
  float* pAcceleration = nullptr;  // [1..nSteps], rpm/s
  // Handed with the steps to the solver's speed-schedule loader: 2 replaces each loaded scan's
  // rotor speed by the schedule's, 1 only compares them.
  int nScheduleMode = 2;
};

// True when the rotor speed of some scan 2..nScans differs from scan 1's by 10 rpm or more.
bool HasRotorSpeedChange(int nScans, const ScanHeader* headers);
// The same truth value, and what kind of series it is: *bRisingSteps when every speed change goes
// up in time (at least two distinct speeds); *bMixedSeries when after 10 h a scan runs slower than
// an earlier speed, or the cell or wavelength (by more than 10) differs from scan 1's -- scans of
// several experiments rather than one stepped run.  Both flags false without a speed change.
bool ClassifyRotorSpeedHistory(int nScans, const ScanHeader* headers, bool* bMixedSeries, bool* bRisingSteps);
