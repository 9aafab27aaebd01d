#pragma once
// Small helpers of the plot tests: curves that own their data, and readers of a recording's
// primitive log.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "platform/qt/dc.h"
#include "plot/cwinplot.h"

namespace plottest {

// A curve over two vectors that it keeps alive; the plot only borrows the CCurve.
struct TestCurve {
  TestCurve(const std::vector<float>& xs, const std::vector<float>& ys)
      : x(static_cast<std::uint32_t>(xs.size())), y(static_cast<std::uint32_t>(ys.size())), curve(&x, &y) {
    std::copy(xs.begin(), xs.end(), x.data);
    std::copy(ys.begin(), ys.end(), y.data);
  }
  CVector x, y;
  CCurve curve;
};

inline std::unique_ptr<TestCurve> MakeCurve(const std::vector<float>& xs, const std::vector<float>& ys) {
  return std::make_unique<TestCurve>(xs, ys);
}

// x = 1..n, y from the list.
inline std::unique_ptr<TestCurve> MakeCurve(const std::vector<float>& ys) {
  std::vector<float> xs(ys.size());
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<float>(i + 1);
  return MakeCurve(xs, ys);
}

using Prims = std::vector<platform::Primitive>;
using Kind = platform::Primitive::Kind;

inline std::vector<platform::Primitive> Select(const Prims& log, Kind kind) {
  std::vector<platform::Primitive> out;
  for (const auto& p : log)
    if (p.kind == kind) out.push_back(p);
  return out;
}

inline std::vector<platform::Primitive> WithColor(const Prims& log, Kind kind, QColor color) {
  std::vector<platform::Primitive> out;
  for (const auto& p : log)
    if (p.kind == kind && p.color == color) out.push_back(p);
  return out;
}

inline const platform::Primitive* FindText(const Prims& log, const std::string& text) {
  for (const auto& p : log)
    if (p.kind == Kind::Text && p.text == text) return &p;
  return nullptr;
}

// Outlines of the frame (nLeft, nTop)-(nRight, nBottom): one per recording.
inline int FrameCount(const Prims& log, const CWINPlot& plot) {
  int n = 0;
  for (const auto& p : log)
    if (p.kind == Kind::Rectangle && p.outlined && !p.fill.isValid() &&
        p.points[0] == QPointF(plot.nLeft, plot.nTop) && p.points[1] == QPointF(plot.nRight, plot.nBottom))
      ++n;
  return n;
}

inline QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

}  // namespace plottest
