/*
 * Turns a text file into blank-separated words and the words into finite numbers. ReadWholeFile
 * fills a string, and WordReader walks it and hands out views into it, so the string must outlive
 * both the reader and its words.
 */
#include "scandata/text_words.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/core/file_reading.h"

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

double ParseNumber(std::string_view word) {
  char buffer[kWordChars + 1];
  const std::size_t n = word.size() < kWordChars ? word.size() : kWordChars;
  std::memcpy(buffer, word.data(), n);
  buffer[n] = '\0';
  const char* begin = buffer;
  const char* end = buffer + n;
  // std::from_chars takes a minus sign but no plus, so "+1.5" is read from the 1.
  if (begin < end && *begin == '+') ++begin;
  // Stops "inf" and "nan", which from_chars would accept; "-inf" gets past this test and is caught
  // by isfinite below.
  if (begin < end &&
      !(std::isdigit(static_cast<unsigned char>(begin[0])) || begin[0] == '.' || begin[0] == '-'))
    return 0.0;
  double value = 0.0;
  const auto result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
  return value;
}

float ToFloat(double v) {
  if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return 0.0f;
  return static_cast<float>(v);
}

std::string_view WordReader::next() {
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
  return std::string_view(text_).substr(start, pos_ - start);
}

bool ReadWholeFile(const char* path, std::string& text, std::size_t maxBytes) {
  bool ok = true;
  try {
    ok = platform::ReadOk(platform::ReadWholeFile(path ? path : "", &text, maxBytes));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok || text.empty()) return false;
  // Compacts in place: out never runs ahead of i, so no unread character is overwritten.
  std::size_t out = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[out++] = text[i];
  }
  text.resize(out);
  return true;
}
