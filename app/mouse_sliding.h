#pragma once
// Mouse sliding: a marker line released while the pointer still moves slides on by its momentum,
// slowed by friction and stopped or bounced by its neighbouring lines.  TXLAWindow::SlideMarker
// plays the path on the screen; this unit computes it.
//
// The pointer samples, the release velocity and the path with its friction and bounces join here
// with the left mouse button's drag; until then sliding is off, as at every start, and no path is
// computed.
//
// GUI thread only.

#include <functional>

// The path of a slide that starts at device x start between the walls lower and upper (device x):
// true with the 1-based arrays positions[1..count] (device x) and delays[1..count] (seconds, the
// wait before each step), which the caller frees with free_ivector and free_vector; false, with
// null arrays and count 0, when there is nothing to slide.
bool ComputeSlidePath(int lower, int upper, int start, int** positions, float** delays, int* count);

// Where TXLAWindow::SlideMarker takes its path from: ComputeSlidePath, or a source a test
// installs to play a fixed path.  Returns the previous source (empty: ComputeSlidePath).
using SlidePathSource =
    std::function<bool(int lower, int upper, int start, int** positions, float** delays, int* count)>;
SlidePathSource SetSlidePathSource(SlidePathSource source);
// The path from the installed source.
bool SlidePath(int lower, int upper, int start, int** positions, float** delays, int* count);
