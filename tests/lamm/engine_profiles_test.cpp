// A guard against accidental changes of the solver's numbers: each engine, and the program's
// automatic engine and grid choice, solve a fixed set of cases, and the bit patterns of every
// output value must match tests/data/lamm/engine_profiles.txt exactly.
//
// This is no test of correctness (engine_physics_test.cpp checks the physics): it makes sure that a
// change of the code around the engines (how options are handed in, how grids are built, how a
// template is copied for the workers) leaves every output value as it was, to the last bit.
// When a change of the numerics is intended, record the profiles anew with
//   RAVLEN_RECORD_LAMM_PROFILES=1 build/tests/lamm/test_lamm --gtest_filter='EngineProfiles.*'
// and say in the commit why the numbers changed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"
#include "tests/testkit/text.h"

namespace {

using lammtest::Scans;

constexpr double kM = 6.0, kB = 7.2;

const char* ProfilesPath() { return RAVLEN_TEST_DATA_DIR "/lamm/engine_profiles.txt"; }

// FNV-1a over the bit patterns of every output value, scan by scan.
std::uint64_t Fingerprint(const std::vector<std::vector<float>>& rows, int nScans, int points) {
  std::uint64_t h = 1469598103934665603ull;
  for (int j = 1; j <= nScans; ++j)
    for (int i = 1; i <= points; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, &rows[j][i], sizeof bits);
      for (int k = 0; k < 4; ++k) {
        h ^= (bits >> (8 * k)) & 0xffu;
        h *= 1099511628211ull;
      }
    }
  return h;
}

std::string Summary(const Scans& scans) {
  double sum = 0;
  for (int j = 1; j <= scans.n; ++j)
    for (int i = 1; i <= scans.points; ++i) sum += scans.rows[j][i];
  std::ostringstream out;
  out << std::hex << Fingerprint(scans.rows, scans.n, scans.points) << std::dec << " values "
      << scans.n * scans.points;
  out.precision(10);
  out << " sum " << sum;
  return out.str();
}

std::map<std::string, std::string> ReadProfiles() {
  std::map<std::string, std::string> profiles;
  for (const std::string& line : testkit::SplitLines(testkit::ReadFile(ProfilesPath()))) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos) profiles[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return profiles;
}

// Scans after a ramp of 200 s to 50000 rpm, taken at 900, 1800 and 3600 s, 150 points.
Scans RampedScans() { return Scans({900, 1800, 3600}, 50000, 200, 150, kM, kB); }

struct Case {
  std::string name;
  std::function<int(Scans&)> solve;
  std::function<Scans()> scans = RampedScans;
};

int SolveWith(Scans& scans, double s, double D, const lammtest::Options& o) {
  CLammIdeal L;
  lammtest::Load(L, scans, s, D, kM, kB, 1.0, o);
  return L.Solve();
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"moving hat, fixed grid of 400, ramped rotor",
                   [](Scans& scans) { return SolveWith(scans, 4, 6e-7, lammtest::FixedGrid(true, 400)); }});
  cases.push_back({"static grid, fixed grid of 400, ramped rotor",
                   [](Scans& scans) { return SolveWith(scans, 4, 6e-7, lammtest::FixedGrid(false, 400)); }});
  cases.push_back(
      {"start options, 4 S", [](Scans& scans) { return SolveWith(scans, 4, 6e-7, lammtest::Options()); }});
  cases.push_back({"start options, 150 S takes the moving hat",
                   [](Scans& scans) { return SolveWith(scans, 150, 2e-7, lammtest::Options()); },
                   [] {
                     return Scans({300, 600, 900}, 20000, 100, 150, kM, kB);
                   }});
  cases.push_back({"start options without truncation, 12 S at 60000 rpm",
                   [](Scans& scans) {
                     lammtest::Options o;
                     o.CLbTruncateGrid = false;
                     return SolveWith(scans, 12, 4e-7, o);
                   },
                   [] {
                     return Scans({600, 1200, 1800}, 60000, 240, 150, kM, kB);
                   }});
  cases.push_back({"start options, flotation",
                   [](Scans& scans) { return SolveWith(scans, -3, 5e-7, lammtest::Options()); }});
  cases.push_back({"fixed time step of the moving hat", [](Scans& scans) {
                     lammtest::Options o = lammtest::FixedGrid(true, 300);
                     o.CLbFixedDt = true;
                     o.CLxFixedDt = 5;
                     return SolveWith(scans, 6, 5e-7, o);
                   }});
  cases.push_back({"band loading, drift, gradient and convolution on per-scan radii", [](Scans& scans) {
                     std::vector<float*> radii(scans.n + 1, scans.radius.data());
                     std::vector<int> points(scans.n + 1, scans.points);
                     CLammIdeal L;
                     lammtest::Load(L, scans, 5, 7e-7, kM, kB, 1.0, lammtest::FixedGrid(false, 300));
                     L.LoadRadialSignalGradient(true, 1.1f);
                     L.LoadSignalDrift(true, true, 0.01f, true, 0.2f, 0.8f);
                     L.LoadRadialResolution(true, 0.01f, 2);
                     L.LoadOutput(lammtest::PerScanTargets(scans, radii, points));
                     L.LoadBandLoading(true, 0.05f, false);
                     return L.Solve();
                   }});
  cases.push_back({"simulated scan time of the absorbance optics", [](Scans& scans) {
                     CLammIdeal L;
                     lammtest::Load(L, scans, 4, 6e-7, kM, kB, 1.0, lammtest::FixedGrid(false, 300));
                     LammOutputTargets targets = lammtest::Targets(scans);
                     targets.CLbSimTimeResolution = true;
                     L.LoadOutput(targets);
                     L.SetScanStartRadius(scans.radius[1]);
                     return L.Solve();
                   }});
  cases.push_back({"worker copy of a template", [](Scans& scans) {
                     Scans other = RampedScans();
                     CLammIdeal tmpl;
                     lammtest::Options o;
                     o.temperature = 25;
                     lammtest::Load(tmpl, other, 3, 5e-7, kM, kB, 0.7, o);
                     tmpl.LoadSignalDrift(true, true, 0.02f, false, 0, 0);
                     CLammIdeal L;
                     L.CopySettings(tmpl);
                     L.LoadSpeciesJob(7, 4e-7, scans.rowPtr.data(), scans.radius.data(), scans.points,
                                      nullptr, nullptr);
                     L.LoadSolvent(tmpl.CLxTemperature, tmpl.CLxVbar, tmpl.CLxDensity, tmpl.CLxViscosity);
                     return L.Solve();
                   }});
  // Equilibrium is approached over many hours at a low speed: the bottom refinement and the
  // back-diffusion paths.
  cases.push_back({"approach to equilibrium at 12000 rpm",
                   [](Scans& scans) { return SolveWith(scans, 3, 6e-7, lammtest::Options()); },
                   [] {
                     return Scans({3600, 14400, 43200, 86400}, 12000, 60, 150, kM, kB);
                   }});
  return cases;
}

class EngineProfiles : public ::testing::Test {
 protected:
  void SetUp() override { bStopRequest = 0; }
  testkit::ScriptedDialogHost host;
};

TEST_F(EngineProfiles, EveryOutputValueIsAsRecorded) {
  const bool record = std::getenv("RAVLEN_RECORD_LAMM_PROFILES") != nullptr;
  const std::map<std::string, std::string> recorded = ReadProfiles();
  std::ostringstream fresh;
  fresh
      << "# Fingerprints of the Lamm solver's outputs on fixed cases (tests/lamm/engine_profiles_test.cpp):\n"
      << "# FNV-1a of the bit patterns of every output value, their count and their sum.\n";
  for (const Case& c : Cases()) {
    Scans scans = c.scans();
    const int status = c.solve(scans);
    ASSERT_EQ(status, 0) << c.name;
    const std::string summary = Summary(scans);
    fresh << c.name << ": " << summary << "\n";
    if (record) continue;
    const auto it = recorded.find(c.name);
    ASSERT_NE(it, recorded.end()) << "no recorded profile for \"" << c.name << "\" in " << ProfilesPath();
    EXPECT_EQ(summary, it->second) << c.name;
  }
  EXPECT_EQ(host.asked().size(), 0u) << "a case showed a message";
  if (record) {
    std::ofstream out(ProfilesPath());
    out << fresh.str();
    ASSERT_TRUE(out.good()) << ProfilesPath();
  }
}

}  // namespace
