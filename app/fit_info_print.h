#pragma once
// The fit information on any device context (a printed page, a picture): the twelve rows of
// ComposePrintedFitInfoRows (fit/fit_info.h), rows 1-9 at (x + 20, y + 10), (x + 20, y + 30), ...,
// rows 10-12 at x + 10, 20 units apart, with the context's text output.  Nothing for the
// non-ideal multiple-species model.  The print of the window writes it at (300, 100) after "print
// with last best-fit information?" is answered Yes.

namespace platform {
class DC;
}

void DrawFitInfo(platform::DC& dc, int x, int y);
