#pragma once
// The forms in which the parameter dialog's steps write and read the texts and checks of its
// transfer buffer (app/params_fill.cpp, app/params_model_steps.cpp).
//
// GUI thread only.

#include <cstdio>

#include "fit/params_transfer.h"
#include "platform/core/prompts.h"

namespace params_text {

// A number into an edit field in the given format, cut to the field.
template <class... Args>
void Format(char (&field)[kParamsEditSize], const char* format, Args... args) {
  std::snprintf(field, sizeof field, format, args...);
}
// A check state.
inline std::uint32_t State(bool set) { return set ? 1u : 0u; }
// The number of a text: the standard conversion, 0 for a text that is no number.
inline float Number(const char* text) { return static_cast<float>(LeadingNumber(text)); }

}  // namespace params_text
