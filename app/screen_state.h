#pragma once
// What the screens and modes of the main window own, and when they let go of it.
//
// Several screens take the panes over for a while and keep plots, curves and buttons of their
// own: the M* screen (its four plots stand in for the data pane, its buttons over them), the
// calibration screen of the scaling-law models, a side plot shown once, the peak labels of the
// distribution tools, and the realtime update of files, which follows the files of the loaded set.
// Each of them belongs to the data, the model and the screen it was made for.  ReleaseScreens is
// the one place that takes them down; it runs
//   - when the scan set is released (FreeScanSet, through the hook the window installs), so that
//     no load, reload or new kind of data ever leaves a screen behind that views the old scans;
//   - when the data panes are destroyed or made anew (DestroyDataPlots): the M* screen, whose
//     signal plot is the data pane while it is shown, goes first;
//   - when a model is chosen (the model reset);
//   - when a screen starts (the others give the panes back first).
// A paint after any of these finds only the panes of the data that are loaded now.
//
// GUI thread only.

class CommandWindow;

enum class ScreenChange {
  DataReleased,    // the scan set is about to be released (its scans are still there)
  DataPanesGoing,  // the data panes are destroyed (or made anew): only the screens standing in for them
  ModelChosen,     // a model command's reset
  ScreenStarts,    // another screen takes the panes
};

void ReleaseScreens(CommandWindow& window, ScreenChange change);
