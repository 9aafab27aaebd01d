#pragma once
// Reading the text files of the scan set word by word: the whole file at once, blanks, the
// leading decimal number of a word and its float and integer forms.  The scan-file reader and
// the light-scattering reader share these rules, so that both read a number the same way:
// decimal notation only, independent of the locale, and a word that is not a number reads as 0.
//
// Thread: no state; any thread.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

// Longer words are read by their first kWordChars characters.
inline constexpr std::size_t kWordChars = 99;

bool IsBlank(char c);

// The leading decimal number of a word (a sign, digits, a point, an exponent), 0 when the word
// does not begin with one or the number is not finite.  Hexadecimal, "inf" and "nan" read as 0.
double ParseNumber(std::string_view word);

// A value read from a file as a float; one beyond the float range reads as 0, like a word that is
// not a number.
float ToFloat(double v);

// Whole part of a value (truncated toward zero), saturated at the ends of the type.
template <class Int>
Int Truncate(double v) {
  if (v != v) return 0;
  if (v >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  if (v <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  return static_cast<Int>(v);
}

// The words of a text from a position on; past the end every word is empty (reads as 0).
class WordReader {
 public:
  WordReader(const std::string& text, std::size_t pos) : text_(text), pos_(pos) {}
  std::string_view next();
  double number() { return ParseNumber(next()); }

 private:
  const std::string& text_;
  std::size_t pos_;
};

// The whole file with CR LF line ends turned into LF.  False when it cannot be read, is not a
// regular file (a folder, pipe or device), holds more than maxBytes bytes (refused by its size,
// unread: platform::TooLargeText says so), memory for it cannot be had, or it is empty.
bool ReadWholeFile(const char* path, std::string& text, std::size_t maxBytes);
