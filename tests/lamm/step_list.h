#pragma once
// Speed steps written down one after the other for the tests of the rotor speed profile:
//   CRotorSpeedProfile p;  StepList().add(0, 15000, 300).add(3600, 20000, 300).into(p);

#include <vector>

#include "speedprofile/rotor_speed_profile.h"

struct StepList {
  std::vector<float> t{0}, w{0}, a{0};  // 1-based: s, rpm, rpm/s
  StepList& add(float start, float speed, float acceleration) {
    t.push_back(start);
    w.push_back(speed);
    a.push_back(acceleration);
    return *this;
  }
  int n() const { return static_cast<int>(t.size()) - 1; }
  // SetSteps with these steps; its result.
  bool into(CRotorSpeedProfile& p) const { return p.SetSteps(n(), t.data(), w.data(), a.data()); }
};
