#pragma once
// Mouse sliding: a marker line released while the pointer still moves slides on by its momentum,
// slowed by friction and stopped or bounced by its neighbouring lines.  The left button's drag
// records the pointer's last positions (RecordSlideSample); at the release SlideVelocity fits them
// and CommandWindow::SlideMarker plays the path that ComputeSlidePath makes between the line's
// neighbours.  Sliding is off at every start; command 837 (Alt+M) switches it and the bouncing.
//
// The state is in app/globals.h (bMouseSlidingOff, bMouseBouncing, the sample ring, the physics).
// Times come from platform::NowMs, so tests drive them with a fake clock.
//
// GUI thread only.

#include <functional>

class CommandWindow;

// Adds the pointer sample (x, y device pixels) at the clock's time as the newest of the ring; with
// eight held the oldest is dropped.  Nothing while sliding is off.
void RecordSlideSample(int x, int y);
// Empties the ring; nothing while sliding is off.
void ResetSlideSamples();
// The pointer's x velocity at the last sample (pixels/s), also kept in xSlideVelocity: the slope at
// the last sample of the least-squares parabola x(t) through the samples; the straight line's slope
// when a parabola is not determined (two samples, or fewer than three different times); 0 when
// sliding is off, with fewer than two samples, when all samples carry one time, or when the last two
// lie more than 0.3 s apart (the pointer rested before the release).  Always finite.
float SlideVelocity();

// The path of a slide that starts at device x start between the walls lower and upper (device x):
// true with the 1-based arrays positions[1..count] (device x; positions[1] = start) and
// delays[1..count] (seconds, the wait before each step; delays[1] = 0), which the caller frees with
// free_ivector and free_vector; false, with null arrays and count 0, when sliding is off or the
// velocity is 0.  The line moves in steps of xSlideTimeStep against the friction; at a wall it
// turns with (1 - xSlideBounceLoss) of its speed and, with bouncing on, is pulled back to the wall
// it hit first until it rests there.  The path ends where the line rests; a stretch of ten equal
// positions after a timed step cuts it there.
bool ComputeSlidePath(int lower, int upper, int start, int** positions, float** delays, int* count);

// Where CommandWindow::SlideMarker takes its path from: ComputeSlidePath, or a source a test
// installs to play a fixed path.  Returns the previous source (empty: ComputeSlidePath).
using SlidePathSource =
    std::function<bool(int lower, int upper, int start, int** positions, float** delays, int* count)>;
SlidePathSource SetSlidePathSource(SlidePathSource source);
// The path from the installed source.
bool SlidePath(int lower, int upper, int start, int** positions, float** delays, int* count);

// Command 837 (no menu item; Alt+M): sliding off -> on with bouncing ("switching on mouse
// sliding"), on with bouncing -> without ("toggling mouse bouncing"), without -> off with bouncing
// set again ("switching off mouse sliding"); each announced in a box "MOUSE SLIDING".
void CmMouseSliding(CommandWindow& window);
