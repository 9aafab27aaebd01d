// The file tools of the error surfaces: the full grid and the contour walk over two held
// parameters, the profile over log10 K, their frame and progress lines.

#include "fit/error_surfaces.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "fit/globals.h"
#include "fit/held_parameter.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/matrix_file.h"
#include "numerics/nrutil.h"
#include "platform/core/computation_state.h"
#include "platform/core/error_box.h"
#include "platform/core/status_text.h"

// The counts must still be those of the allocation when free_matrix runs, so they are cleared
// after it. With the pointer null, a second call frees nothing.
void FreeErrorGrid() {
  if (ErrorGrid().ppErrorGrid)
    free_matrix(ErrorGrid().ppErrorGrid, 1, ErrorGrid().nErrorGridPoints, 1, ErrorGrid().nErrorGridColumns);
  ErrorGrid().ppErrorGrid = nullptr;
  ErrorGrid().nErrorGridPoints = 0;
  ErrorGrid().nErrorGridColumns = 0;
}

namespace {

// What every file tool does around its run: a fresh zeroed grid, the refits at a tenth of the fit
// tolerance with bComputing clear, and the grid index, the stop and bComputing given back at the end.
class ErrorToolFrame {
 public:
  // Also drops a grid that an earlier profile kept. The tolerance is worked out once here, so
  // xFitTolerance itself stays as it is.
  ErrorToolFrame() : refitTolerance_(xFitTolerance / 10), keptComputing_(bComputing) {
    FreeErrorGrid();
    bComputing = 0;
    ErrorGrid().nErrorGridIndex = 0;
  }
  // Runs after the tool's return value is computed, so the file is written before the grid goes.
  // Clearing bAbortFit keeps a stop in this tool from making the next tool's refits return -1 at
  // once.
  ~ErrorToolFrame() {
    if (freeGrid_) FreeErrorGrid();
    bComputing = keptComputing_;
    FitRun().bAbortFit = 0;
    ErrorGrid().nErrorGridIndex = 0;
  }
  // A copy's destructor would free the shared grid and give back the globals while the tool still
  // runs.
  ErrorToolFrame(const ErrorToolFrame&) = delete;
  ErrorToolFrame& operator=(const ErrorToolFrame&) = delete;

  // The zeros mark rows that no point has filled; RowUnfilled and ContourLineOfGrid test for them.
  void Allocate(int rows, int columns) {
    ErrorGrid().ppErrorGrid = matrix(1, rows, 1, columns);
    for (int i = 1; i <= rows; ++i)
      for (int j = 1; j <= columns; ++j) ErrorGrid().ppErrorGrid[i][j] = 0;
    ErrorGrid().nErrorGridPoints = rows;
    ErrorGrid().nErrorGridColumns = columns;
  }
  void KeepGrid() { freeGrid_ = false; }
  // The tolerance of every refit of the tool.
  float RefitTolerance() const { return refitTolerance_; }

 private:
  float refitTolerance_;
  std::uint8_t keptComputing_;
  bool freeGrid_ = true;
};

// An axis from lo to hi by a positive increment; a falling range walked by a negative increment is
// the same axis.
struct Axis {
  float lo, hi, inc;
  // The slack keeps the last point of a range that single-precision sums of inc overshoot.
  bool Contains(float v) const { return lo - Slack() <= v && v <= hi + Slack(); }
  bool Below(float v) const { return v <= hi + Slack(); }
  // With inc 0.5 the slack is 0.00005, far below one step, so it lets in no extra point.
  float Slack() const { return 1e-4f * inc; }
};

// From 5 to 1 by -1 there are 5 points and the axis becomes lo 1, hi 5, inc 1. On refusal axis is
// not written.
bool MakeAxis(float min, float max, float inc, Axis& axis) {
  if (ErrorAxisPoints(min, max, inc) == 0) return false;
  axis = inc < 0 ? Axis{max, min, -inc} : Axis{min, max, inc};
  return true;
}

void RefuseAxis() {
  ErrorBox("the increments of an error surface must lead from minimum to maximum and not be 0", 0);
}

// The two held parameters of a surface and the evaluation of one point into a grid row.
struct Surface {
  HeldParameter p, q;
  float tolerance = 0;  // of the refits

  void Apply(float pv, float qv) const {
    p.Apply(pv);
    q.Apply(qv);
  }
  // Holds both values, refits the rest and stores the result in row, which must lie in
  // 1..nErrorGridPoints. After a stop the stored rmsd is the -1 of the refused refit.
  float Evaluate(int row, float pv, float qv, bool progress) const {
    Apply(pv, qv);
    ErrorGrid().nErrorGridIndex = row;
    const float r = pfnRefitForErrorSurface(tolerance);
    ErrorGrid().ppErrorGrid[row][1] = pv;
    ErrorGrid().ppErrorGrid[row][2] = qv;
    ErrorGrid().ppErrorGrid[row][3] = r;
    if (progress) ShowErrorSurfaceProgress(pv, qv, r, row);
    return r;
  }
};

bool RowUnfilled(int row) {
  return ErrorGrid().ppErrorGrid[row][1] == 0 && ErrorGrid().ppErrorGrid[row][2] == 0;
}

// Every point of the rectangle, from the start point on, snaking over q.
void RunFullGrid(const Surface& s, const Axis& pa, const Axis& qa, float p, float q) {
  // With q from 1 to 3 by 1 and a start at 1, the first line visits 1, 2, 3 and the next 3, 2, 1.
  // Neighbouring points thus stay one step apart. A start inside the rectangle shortens the first
  // line and leaves rows of zeros at the end of the grid.
  int row = 0;
  float qStep = qa.inc;
  while (pa.Below(p) && row <= ErrorGrid().nErrorGridPoints) {
    while (qa.Contains(q)) {
      // The grid has no row beyond nErrorGridPoints; the outer loop tests the same count and ends
      // too.
      if (++row > ErrorGrid().nErrorGridPoints) break;
      s.Evaluate(row, p, q, true);
      q += qStep;
    }
    p += pa.inc;
    qStep = -qStep;
    // The line ran one step past its end; the reversed step brings q back onto the last point, 4
    // to 3 in a range ending at 3.
    if (!qa.Contains(q)) q += qStep;
  }
}

// The walk along the contour of the level: line by line in q, turning where the rmsd crosses the
// level, stepping p from line to line and reversing once past the last line with a point inside.
void RunContourWalk(const Surface& s, const Axis& pa, const Axis& qa, float level, float pStart, float qStart,
                    bool s1s2) {
  int pDir = 1, qDir = 1;
  // One step before the axis, so no line equals pLast until a point inside the level has been
  // found.
  float pLast = pa.lo - pa.inc;
  bool crossed = false, turnPending = false, reversePending = false, insideSeen = false, pReversed = false;
  bool endFlag = false;
  float p = pStart, q = qStart;
  int row = 1;
  float rCur = s.Evaluate(row, p, q, false);
  bool above = rCur > level;
  if (!above) insideSeen = true;
  float rPrev = rCur;
  // The start point is already in row 1, so this walk goes on from its neighbour.
  if (s1s2) q += qa.inc;

  while (pa.Contains(p)) {
    if (row != 1 && p == pa.lo && q == qa.lo) break;
    // Each pass raises row by at least one, even when its line holds no point, so the row limit
    // ends a walk that would otherwise circle.
    if (++row > ErrorGrid().nErrorGridPoints) break;
    while (qa.Contains(q)) {
      if (++row > ErrorGrid().nErrorGridPoints) break;
      s.Evaluate(row, p, q, true);
      // row was advanced once for the line and once for the point, so the first point of a line
      // lands one row too far. The swap moves it into the gap: evaluated in row 3, kept in row 2.
      if (row > 2 && RowUnfilled(row - 1)) {
        for (int j = 1; j <= 3; ++j)
          std::swap(ErrorGrid().ppErrorGrid[row - 1][j], ErrorGrid().ppErrorGrid[row][j]);
        --row;
      }
      rPrev = rCur;
      rCur = ErrorGrid().ppErrorGrid[row][3];
      const bool rising = rCur > rPrev;
      // crossed compares this point with the one evaluated just before it, which may lie on the
      // previous line. A point exactly on the level counts as above here.
      if (rCur >= level) {
        crossed = !above;
        above = true;
      } else {
        crossed = above;
        above = false;
        pLast = p;
        insideSeen = true;
      }
      if (turnPending || reversePending) {
        turnPending = reversePending = false;
        if (crossed) {
          // The first point after a change of line or direction already lies across the level. If
          // q differs from the previous point's, q goes back one step and the walk moves to the
          // next line. If q is the same, the step in p made the crossing: p is taken back, so the
          // step after the loop returns to this line, now walked the other way.
          if (q != ErrorGrid().ppErrorGrid[row - 1][2]) {
            q -= qDir * qa.inc;
          } else {
            p -= pDir * pa.inc;
            qDir = -qDir;
            q += qDir * qa.inc;
          }
          turnPending = true;
          break;
        }
      } else if ((p == pLast && above && rising) || (!above && !rising)) {
        // Turns when the walk leaves the region on a line with a point inside, or moves deeper
        // into it. At level 0.010, going from 0.008 at q = 3 to 0.012 at q = 4 turns the walk; the
        // next line starts at q = 4 and heads back down.
        qDir = -qDir;
        turnPending = true;
        break;
      }
      q += qDir * qa.inc;
    }
    if (s1s2 && endFlag && p == pStart) break;
    // This line had no point inside although earlier ones did, so the region ends here. The first
    // time, p is set so that the step below lands on pLast again: with pLast 5 and inc 1, p
    // becomes 6 and then 5, now walking downwards. The second time the walk ends, or for s1s2 goes
    // on until a line at pStart is done.
    if (p != pLast && insideSeen && !crossed) {
      if (pReversed) {
        if (!s1s2) break;
        endFlag = true;
      } else {
        p = pLast;
        pDir = -pDir;
        pReversed = true;
        p -= pDir * pa.inc;
      }
    }
    p += pDir * pa.inc;
    if (!turnPending) {
      // The line ran to the end of the q range without a turn, so the next one is walked in the
      // opposite direction.
      qDir = -qDir;
      reversePending = true;
    }
    if (!qa.Contains(q)) q += qDir * qa.inc;
  }
}

int WriteContourLine(const char* path, float level) {
  std::vector<float> p, q;
  ContourLineOfGrid(ErrorGrid().ppErrorGrid, ErrorGrid().nErrorGridPoints, level, p, q);
  CVector x, y;
  for (size_t i = 0; i < p.size(); ++i) {
    x.Append(p[i]);
    y.Append(q[i]);
  }
  const CCurve curve(&x, &y);
  // Written even when the contour is empty, and a write failure is reported ahead of the missing
  // contour.
  if (!curve.WriteToFile(path)) return kErrorSurfaceNotWritten;
  if (p.empty()) {
    char text[200];
    std::snprintf(text, sizeof text, "no point of the walk crossed the rmsd level %f: %s holds no contour",
                  static_cast<double>(level), path);
    ErrorBox(text, 0);
    return kErrorSurfaceNoContour;
  }
  return kErrorSurfaceOk;
}

int RunSurface(Surface s, const char* path, float pMin, float pMax, float pInc, float qMin, float qMax,
               float qInc, float level, float pStart, float qStart, bool s1s2) {
  Axis pa, qa;
  // Checked before the frame exists, so a refused call leaves a kept profile grid and the held
  // parameters untouched.
  if (!MakeAxis(pMin, pMax, pInc, pa) || !MakeAxis(qMin, qMax, qInc, qa)) {
    RefuseAxis();
    return kErrorSurfaceBadAxis;
  }
  ErrorToolFrame frame;
  s.tolerance = frame.RefitTolerance();
  // 3 points in p and 4 in q give 12 rows, which also caps the number of points a contour walk may
  // take.
  frame.Allocate(ErrorAxisPoints(pMin, pMax, pInc) * ErrorAxisPoints(qMin, qMax, qInc), 3);
  s.p.Hold();
  s.q.Hold();
  s.Apply(pStart, qStart);
  if (level == 0) {
    RunFullGrid(s, pa, qa, pStart, qStart);
    return WriteMatrixRows(ErrorGrid().ppErrorGrid, 1, ErrorGrid().nErrorGridPoints, 1, 3, path)
               ? kErrorSurfaceOk
               : kErrorSurfaceNotWritten;
  }
  RunContourWalk(s, pa, qa, level, pStart, qStart, s1s2);
  return WriteContourLine(path, level);
}

}  // namespace

int ErrorAxisPoints(float min, float max, float inc) {
  if (inc == 0 || !std::isfinite(inc)) return 0;
  // A quotient of 9.999999 is lifted past 10 and gives 11 points. Equal ends give one point.
  const float quotient = (max - min) / inc;
  if (quotient < 0) return 0;
  return static_cast<int>(std::floor(quotient + 0.00001f)) + 1;
}

void ContourLineOfGrid(float** grid, int rows, float level, std::vector<float>& p, std::vector<float>& q) {
  p.clear();
  q.clear();
  auto empty = [grid](int i) { return grid[i][1] == 0 && grid[i][2] == 0 && grid[i][3] == 0; };
  for (int i = 1; i < rows; ++i) {
    // One empty row alone does not end the scan, since points may follow it.
    if (empty(i) && empty(i + 1)) break;
    const float r0 = grid[i][3], r1 = grid[i + 1][3];
    const bool between = (r1 <= level && level <= r0) || (r0 <= level && level <= r1);
    if (!between || grid[i + 1][1] == 0 || grid[i + 1][2] == 0 || r1 == r0) continue;
    // With level 0.011 between rmsds 0.010 and 0.014, t is 0.25, so p between 2 and 3 becomes
    // 2.25. The test above keeps the divisor from being 0.
    const float t = (level - r0) / (r1 - r0);
    p.push_back(grid[i][1] + t * (grid[i + 1][1] - grid[i][1]));
    q.push_back(grid[i][2] + t * (grid[i + 1][2] - grid[i][2]));
  }
  if (p.empty()) return;
  p.push_back(p.front());
  q.push_back(q.front());
}

void ShowErrorSurfaceProgress(float x, float y, float rmsd, int index) {
  char text[200];
  std::snprintf(text, sizeof text, "%d: (%.2f , %.2f) %f", index, static_cast<double>(x),
                static_cast<double>(y), static_cast<double>(rmsd));
  // The lines run from y = 30 to y = 310 and then start again at the top. The counter is not reset
  // between tools.
  if (++ErrorGrid().nErrorProgressRow > 15) ErrorGrid().nErrorProgressRow = 1;
  platform::ShowStatusText(350, 20 * ErrorGrid().nErrorProgressRow + 10, text);
}

int ErrorSurfaceSM(const char* path, float pMin, float pMax, float pInc, float qMin, float qMax, float qInc,
                   float level, float pStart, float qStart) {
  const Surface s{HeldParameter::SOfComponent1(), HeldParameter::MOrDOfComponent1()};
  return RunSurface(s, path, pMin, pMax, pInc, qMin, qMax, qInc, level, pStart, qStart, false);
}

int ErrorSurfaceS1S2(const char* path, float pMin, float pMax, float pInc, float qMin, float qMax, float qInc,
                     float level, float pStart, float qStart) {
  const Surface s{HeldParameter::SOfSpecies1(), HeldParameter::SOfSpecies2()};
  return RunSurface(s, path, pMin, pMax, pInc, qMin, qMax, qInc, level, pStart, qStart, true);
}

int ErrorProfileK(const char* path, float kMin, float kMax, float kInc) {
  Axis ka;
  if (!MakeAxis(kMin, kMax, kInc, ka)) {
    RefuseAxis();
    return kErrorSurfaceBadAxis;
  }
  ErrorToolFrame frame;
  // The profile stays in ErrorGrid after the return, until FreeErrorGrid or the next tool's frame
  // releases it.
  frame.KeepGrid();
  frame.Allocate(ErrorAxisPoints(kMin, kMax, kInc), 2);
  const HeldParameter k = HeldParameter::Log10K();
  k.Hold();
  // Starts at the lower end even for a falling range, so the rows always rise in log10 K: 3 to 5
  // by 0.5 gives 5 rows.
  float kv = ka.lo;
  k.Apply(kv);
  for (int row = 1; ka.Below(kv) && row <= ErrorGrid().nErrorGridPoints; ++row, kv += ka.inc) {
    k.Apply(kv);
    ErrorGrid().nErrorGridIndex = row;
    const float r = pfnRefitForErrorSurface(frame.RefitTolerance());
    ErrorGrid().ppErrorGrid[row][1] = kv;
    ErrorGrid().ppErrorGrid[row][2] = r;
    ShowErrorSurfaceProgress(kv, 0, r, row);
  }
  return WriteMatrixRows(ErrorGrid().ppErrorGrid, 1, ErrorGrid().nErrorGridPoints, 1, 2, path)
             ? kErrorSurfaceOk
             : kErrorSurfaceNotWritten;
}
