/*
 * Reads numbers from text and asks the user for them. ReadLeadingNumber does the parsing,
 * LeadingNumber turns its failure into 0, and Passes then decides whether such a zero was really
 * typed. The prompt functions all end in AskNumber, which repeats the dialog host's prompt until
 * Passes accepts the answer, so prompts and the IsNumber tests follow one rule.
 */
#include "platform/core/prompts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/dialog_host.h"
#include "platform/core/file_reading.h"
#include "platform/core/sound_cues.h"

namespace {

bool Passes(const char* text, bool nonNegative) {
  if (!text) return false;
  const double d = LeadingNumber(text);
  if (!std::isfinite(d)) return false;
  // Narrowed before the remaining tests, because the callers store a float: 1e39 is finite as a
  // double but not as a float, and 1e-60 becomes 0.
  const float f = static_cast<float>(d);
  if (!std::isfinite(f)) return false;
  // LeadingNumber gives 0 for unreadable text too, so a zero counts only when the text starts with
  // '0': "0.0" passes, while "abc", ".0" and "-0" do not.
  if (f == 0.0f && text[0] != '0') return false;
  return !nonNegative || f >= 0.0f;
}

bool AskNumber(float* value, float defaultValue, bool showDefault, const char* prompt, const char* title,
               const char* defaultTitle, bool nonNegative) {
  PlayQuestionSound();
  platform::PromptRequest request;
  request.title = title && *title ? title : defaultTitle;
  request.prompt = prompt ? prompt : "";
  request.initial = showDefault ? FormatPromptDefault(defaultValue) : std::string();
  request.maxChars = 14;  // a 15-character field, the last taken by the terminating zero
  for (;;) {
    std::optional<std::string> answer = platform::dialogs().prompt(request);
    if (!answer) return false;
    if (Passes(answer->c_str(), nonNegative)) {
      if (value) *value = TextToFloat(answer->c_str());
      return true;
    }
    platform::dialogs().beep();
    // The rejected text becomes the next start value, so the user can correct it instead of typing
    // it again.
    request.initial = *answer;
  }
}

}  // namespace

bool ReadLeadingNumber(const char* text, double* value) {
  if (!text) return false;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // from_chars accepts a '-' of its own, so without this test "+-5" would read as -5.
  if (*p == '+' || *p == '-') return false;
  const char* end = p + std::strlen(p);
  double v = 0;
  const auto result = std::from_chars(p, end, v, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Out of range: too small a magnitude reads as zero, too large as infinity.
    int exponent = 0;
    // from_chars leaves v unset when the number is out of range, so the sign of the exponent picks
    // the result: 1e-400 gives 0 and 1e400 infinity.
    const char* e = p;
    while (e < end && *e != 'e' && *e != 'E') ++e;
    if (e < end) exponent = std::atoi(e + 1);
    v = exponent < 0 ? 0.0 : HUGE_VAL;
  } else if (result.ec != std::errc()) {
    return false;
  }
  if (value) *value = negative ? -v : v;
  return true;
}

double LeadingNumber(const char* text) {
  double value = 0;
  return ReadLeadingNumber(text, &value) ? value : 0.0;
}

bool IsNumber(const char* text) { return Passes(text, false); }
bool IsNonNegativeNumber(const char* text) { return Passes(text, true); }

float TextToFloat(const char* text) {
  const double d = LeadingNumber(text);
  // An infinite value, as from "1e400", becomes 0 here, just like unreadable text.
  return std::isfinite(d) ? static_cast<float>(d) : 0.0f;
}

std::string FormatPromptDefault(float value) {
  char buffer[64];
  // 0.5 appears as 0.500000, but 0.01 as 1.000000e-02, since the limit itself is not above it.
  std::snprintf(buffer, sizeof buffer, value > 0.01f ? "%f" : "%e", static_cast<double>(value));
  return buffer;
}

bool InputFloat(float* value, float defaultValue, bool showDefault, const char* prompt, const char* title) {
  return AskNumber(value, defaultValue, showDefault, prompt, title, "enter float", false);
}

// Zero is accepted when typed with a leading '0'; beyond what InputFloat refuses, only negative
// values are refused.
bool InputPositiveFloat(float* value, float defaultValue, bool showDefault, const char* prompt,
                        const char* title) {
  return AskNumber(value, defaultValue, showDefault, prompt, title, "enter positive float", true);
}

bool InputFloatInWindow(const void*, float* value, float defaultValue, bool showDefault, const char* prompt,
                        const char* title) {
  return InputFloat(value, defaultValue, showDefault, prompt, title);
}

bool InputPositiveFloatInWindow(const void*, float* value, float defaultValue, bool showDefault,
                                const char* prompt, const char* title) {
  return InputPositiveFloat(value, defaultValue, showDefault, prompt, title);
}

bool FileExists(const char* path) { return path && platform::RegularFileOpens(path); }
