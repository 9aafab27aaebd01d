#pragma once
// The M* screen: the results of the M* transformation (equilibrium/mstar_transform.h) for all
// loaded equilibrium scans at once.  While it is shown the main window's panes give way to four
// plots (signal, M*, ln c against r^2, Mw,app) and a set of on-screen buttons; the signal plot is
// the window's data plot, so the meniscus, bottom and fit-limit markers are dragged on it as
// usual, and every accepted move recomputes the screen.  Left clicks go to the buttons; the end of
// a right-button band sets an armed extrapolation range; Esc or a model command leaves it.
//
// Entered by command 896 (CommandWindow's CmMStarTransform) when equilibrium data are loaded.
//
// GUI thread only.

#include <QSize>
#include <cstdint>
#include <vector>

class CScreenButton;
class CommandWindow;
namespace platform {
class DC;
}

// Enters the screen, or builds it anew (c(M) button, c(M) smoothing run).
void StartMStarTransformation(CommandWindow& window);
// Recomputes every set and updates the curves, ranges and labels (the screen's recompute).
void PaintMStarMulti(CommandWindow& window);
// How often the recompute was asked for since the program started (the window's hooks call it).
extern int nMStarRecomputes;
// Leaves the screen (Esc) and frees everything it made.
void LeaveMStarMulti(CommandWindow& window);
// The leave of the model reset: the same as LeaveMStarMulti, and the copy commands' run-time menu
// items go too.
void LeaveMStarSingle(CommandWindow& window);

// The action of button index (1..nMStarButtons); index 0 only recomputes and redraws.
void MStarButtonClick(CommandWindow& window, int index);
// A right-button band released over the screen: kind 1 the meniscus range, 4 the bottom range (each
// only while its drag is armed), 0 recompute; left and right x in client pixels.
void MStarMouseRelease(CommandWindow& window, int kind, int leftX, int rightX);

// Lays the screen out again for the client size of the last paint, when it (or the realtime
// mode, whose lines get a band of their own) changed since the last layout (the window's paint
// calls it).
void FollowMStarClientSize();

// The buttons of the sets are shown a page of sets at a time when they do not all fit below the
// plots: the page shown (from 0), the sets on a page, and a step of pages (PageUp -1, PageDown
// +1; the screen's own buttons do the same).
int MStarPage();
int MStarSetsPerPage();
void TurnMStarPage(CommandWindow& window, int step);
// A left click at layout point (x, y) (1000 x 1000 units): the numbered buttons (their action),
// then the page buttons; false when none was hit.
bool MStarPressOnButtons(CommandWindow& window, float x, float y);
// The page buttons shown (none while every set fits).
std::vector<const CScreenButton*> MStarPagingButtons();
// Plays the buttons onto a client area of the given size, and in the Mw,app pane the note that
// the fit range holds too few points for its curve, when it does.
void ShowMStarButtons(platform::DC& dc, QSize client);
// Where the realtime mode's two lines go while the screen is shown (a band below its buttons,
// canvas units); false when the screen is not shown.
bool MStarStatusPlace(int* x, int* y1, int* y2);

// The signal plot's frame and the data plot it stands in for while the screen is shown.
void FreeMStarSignalPlot();
void BuildMStarPlot(CommandWindow& window);
void BuildLnCPlot(CommandWindow& window);
void BuildMwappPlot(CommandWindow& window);
void FreeMStarPlot();
void FreeLnCPlot();
void FreeMwappPlot();
void CreateMStarButtons(CommandWindow& window);
void DeleteMStarButtons(CommandWindow& window);

// The tools of the screen (app/mstar_tools.cpp).
// The hinge point of every set in turn: its loading signal, the radius where the signal first
// reaches it and Mw,app there, drawn over the plots and reported.
void ShowHingePointInfo(CommandWindow& window);
// The c(M) distribution fitted to the scans with preset options; the screen is then entered
// again with c(M) smoothing on.
void RunCMForMStar(CommandWindow& window);
// With c(M) smoothing on: rmsd, loading signal and averages of the c(M) distribution, written on
// the window.
void ShowCMMoments(CommandWindow& window);
// Hinge point helpers, for set i (1-based): the loading signal c0 averaged over the sector from
// meniscus to bottom (0 after an error), and Mw,app averaged over the first window of radial
// width interval whose mean signal above the baseline exceeds c0 (0 when none does; then
// *hinge, *first and *last are 0).
float EstimateLoadingSignal(int i);
float FindHingePoint(int i, float c0, float interval, float* hinge, float* first, float* last);

// The moments are drawn straight onto the window; the paint that follows them draws them once more
// (pending), later paints no longer.
extern std::uint8_t bMStarMomentsPending;
void DrawMStarMoments(platform::DC& dc);

// The copy commands 918, 919 and 920 of the M* results.
void BindMStarCopyCommands(CommandWindow& window);
