#pragma once
// The correlation form of the loaded light-scattering sets as a whole: every set converted to
// the field autocorrelation g(1) or to the intensity autocorrelation g(2)-1 (each set only when
// its own form differs, scandata/dlsdat_format.h), with the common-grid copies of the values
// brought up to date, and the question of the distribution runs, which need g(1).
//
// Thread: GUI thread.

// Converts every loaded set whose form differs from the target; the common grid follows
// (RefreshGridSignals).  Returns the number of sets converted (0 without light-scattering data).
int ConvertLoadedDlsSets(bool toField);

// Before a light-scattering distribution: when data set 1 is held as g(2)-1, asks "DLS data for
// this model must be field autocorrelation g(1) - transform?" (caption "ERROR", Yes/No).  Yes
// converts every set to g(1), remakes the data panes and repaints (the loaders' hooks); No returns
// false (the run ends).  True at once when set 1 is held as g(1) or no light-scattering data exist.
bool FieldAutocorrelationReady();
