#pragma once
// Reading back what the program wrote (a file, the clipboard): the lines of a text and the numbers
// on a line.  Header only and free of Qt, for every suite.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace testkit {

// The lines of a text, split at every line end (a line feed unless told otherwise, e.g. "\r\n"),
// without their line ends.  A last line without its line end is kept; an empty text has no lines,
// and "a\n\n" has two ("a" and "").
inline std::vector<std::string> SplitLines(const std::string& text, const std::string& lineEnd = "\n") {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(lineEnd, start)) != std::string::npos; start = at + lineEnd.size())
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// As SplitLines, for a text whose every line must end with its line end (the scan, list and
// experiment files): a last line without its line end fails the test and is left out.
inline std::vector<std::string> TerminatedLines(const std::string& text, const std::string& lineEnd = "\n") {
  std::vector<std::string> lines = SplitLines(text, lineEnd);
  const bool terminated = text.size() >= lineEnd.size() &&
                          text.compare(text.size() - lineEnd.size(), lineEnd.size(), lineEnd) == 0;
  if (!text.empty() && !terminated) {
    ADD_FAILURE() << "the last line has no line end: \"" << lines.back() << '"';
    lines.pop_back();
  }
  return lines;
}

// The numbers at the start of a line, one after another as strtod reads them (any white space
// between), up to the first word that is not a number: "1 2.5e3\t-4 x 5" gives 1, 2500, -4.
inline std::vector<double> NumbersIn(const std::string& line) {
  std::vector<double> numbers;
  const char* p = line.c_str();
  char* end = nullptr;
  for (double x = std::strtod(p, &end); end != p; x = std::strtod(p, &end)) {
    numbers.push_back(x);
    p = end;
  }
  return numbers;
}

// The first number of every line, 0 for a line without one: the options and parameter files, one
// number per line with anything after it ignored (what WriteNumberLines writes).
inline std::vector<double> NumberLines(const std::string& text) {
  std::vector<double> numbers;
  for (const std::string& line : SplitLines(text)) {
    const std::vector<double> n = NumbersIn(line);
    numbers.push_back(n.empty() ? 0.0 : n[0]);
  }
  return numbers;
}

}  // namespace testkit
