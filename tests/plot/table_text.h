#pragma once
// Reading a copied table back: its rows (split at line feeds) and a row's cells (split at tabs).

#include <string>
#include <vector>

#include "tests/testkit/text.h"

namespace tabletext {

// The rows of a text; a last row without its line feed is kept with "<no line feed>" appended.
inline std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows = testkit::SplitLines(text);
  if (!text.empty() && text.back() != '\n') rows.back() += "<no line feed>";
  return rows;
}

// The cells of a row: n tabs make n + 1 cells, empty ones included.
inline std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::size_t at = 0;
  while (true) {
    const std::size_t tab = row.find('\t', at);
    cells.push_back(row.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) return cells;
    at = tab + 1;
  }
}

}  // namespace tabletext
