#include "app/s_range_highlight.h"

int nSRangeHighlights = 0;
float xHighlightS1 = 0;
float xHighlightS2 = 0;

void HighlightSRangeInFits(TXLAWindow&, float s1, float s2) {
  ++nSRangeHighlights;
  xHighlightS1 = s1;
  xHighlightS2 = s2;
}
