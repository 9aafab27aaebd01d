#pragma once
// CRotorSpeedProfile: the list of rotor speed steps of one centrifuge run.
//
// Step i (1-based) begins at pStartTime[i] (s of elapsed run time); from then on the rotor changes
// from the previous step's speed (0 rpm before step 1) to pSpeed[i] (rpm) at |pAcceleration[i]|
// (rpm/s) and then holds that speed until the next step begins.  The Lamm solver follows these
// steps as its rotor speed schedule; the scan loaders and the Fenk mode build and check profiles.
//
// Ownership: the object owns its three step arrays (allocated together with vector(1, nSteps),
// null when empty) and its file-name buffer.  Threads: a profile is read by the solver on any
// thread but changed only on the GUI thread, never while a solution runs.

class CRotorSpeedProfile {
 public:
  CRotorSpeedProfile();
  ~CRotorSpeedProfile();
  CRotorSpeedProfile(const CRotorSpeedProfile&) = delete;
  CRotorSpeedProfile& operator=(const CRotorSpeedProfile&) = delete;

  // Frees the steps: nSteps 0, not valid.
  void Clear();
  // Replaces the steps by copies of the n given ones (1-based float arrays: s, rpm, rpm/s).
  // Returns bValid, which is n > 1.
  bool SetSteps(int n, const float* startTimes, const float* speeds, const float* accelerations);
  // Makes this profile a deep copy of other: steps, validity, schedule mode and file name.
  void CopyFrom(const CRotorSpeedProfile& other);
  // Speed of the last step, rpm; 0 for an empty profile.
  float GetFinalSpeed() const;
  // Writes one line "%f\t%f\t%f" (start time, speed, acceleration) per step to path, replacing a
  // file there only when every line was written.  False, after "Attention: could not open %s" (or
  // "could not write") in the error box, when it could not.
  bool WriteFile(const char* path) const;

  char* szFileName;     // 260 characters; "speedsteps.txt" after construction
  char szMessage[260];  // scratch text of the error boxes
  bool bValid = false;  // more than one step
  int nSteps = 0;
  float* pStartTime = nullptr;     // [1..nSteps], s
  float* pSpeed = nullptr;         // [1..nSteps], rpm
  float* pAcceleration = nullptr;  // [1..nSteps], rpm/s
  // Handed with the steps to the solver's speed-schedule loader: 2 replaces each loaded scan's
  // rotor speed by the schedule's, 1 only compares them.
  int nScheduleMode = 2;
};
