#pragma once
// The start state of the program's stored state: the values its globals have when the program
// starts, before a load, a dialog or an analysis changes them.  Each subsystem registers its own
// globals beside their definitions (its globals.cpp), with the routine that releases what they
// own; RestoreStartState then puts the program back into the state a fresh start has, as if it
// had just been started, without ending the process.  The test programs restore it before each
// test, so that no test sees what an earlier test of the same process left behind.
//
//   // in fit/globals.cpp, after the definitions:
//   static const bool kKept = platform::AddStartState(platform::Layer::Fit,
//       [](platform::StartState& s) { s.keep(nComponents, nFitParams, bDiscreteSpecies); },
//       &FreeFitArrays);
//
// Values are taken by RecordStartState (at the start of the process, once the program folder and
// the hooks of the executable are set), not when registered: a global with a dynamic initializer
// may be initialized after its owner registers.  Pointers are not kept: what a global owns is
// given back by its owner's release routine, which leaves the pointer null.
//
// GUI thread only, while no computation runs.

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace platform {

// The layers that own globals, lowest first.  Releases run from the highest layer down, so that a
// layer releases what refers into a lower one before the lower one frees it.
enum class Layer { Platform, Numerics, Scandata, Lamm, Lammsystems, Fit, Distrib, Equilibrium, Plot, App };

// Collects the globals of one owner: each keep takes the global's present value and adds the
// assignment that puts it back.
class StartState {
 public:
  template <class T>
  void keep(T& global) {
    static_assert(!std::is_pointer_v<std::remove_all_extents_t<T>>,
                  "a pointer is released by its owner's release routine, not kept");
    if constexpr (std::is_array_v<T> && std::is_trivially_copyable_v<T>) {
      auto value = std::make_shared<std::vector<unsigned char>>(sizeof(T));
      std::memcpy(value->data(), &global, sizeof(T));
      restores_.push_back([&global, value] { std::memcpy(&global, value->data(), sizeof(T)); });
    } else if constexpr (std::is_array_v<T>) {
      for (auto& element : global) keep(element);
    } else if constexpr (requires { global.load(); }) {  // an atomic
      restores_.push_back([&global, value = global.load()] { global.store(value); });
    } else {
      restores_.push_back([&global, value = T(global)] { global = value; });
    }
  }
  template <class T, class... More>
  void keep(T& global, More&... more) {
    keep(global);
    keep(more...);
  }
  void restore() const {
    for (const auto& r : restores_) r();
  }
  std::size_t size() const { return restores_.size(); }

 private:
  std::vector<std::function<void()>> restores_;
};

// Registers an owner's globals (keep names them) and the routine that releases what they own (may
// be empty).  Returns true, for a static initializer.
bool AddStartState(Layer layer, std::function<void(StartState&)> keep, std::function<void()> release = {});

// Takes the present values of every registered global as their start values.  A second call takes
// them again.
void RecordStartState();

// Releases what the globals own (the highest layer first) and puts every kept global back to its
// start value.  Does nothing before RecordStartState.
void RestoreStartState();

// How many values are kept (an array of numbers counts once, an array of strings by its elements).
std::size_t KeptGlobalCount();

}  // namespace platform
