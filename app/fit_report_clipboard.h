#pragma once
// The fit report on the clipboard, for "Copy Fit Parameters" (command 204): the clipboard variant
// of the report text (fit/fit_report.h) as plain text.
//
// GUI thread only.

class CommandWindow;

// Puts the report on the clipboard; returns 1 (the clipboard of the platform takes the text or
// keeps its own state without a message).
int CopyFitReportToClipboard(CommandWindow& window);
