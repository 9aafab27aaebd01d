/*
 * Hands the fit report's text to the platform clipboard.
 */
#include "app/fit_report_clipboard.h"

#include "fit/fit_report.h"
#include "platform/qt/clipboard.h"

int CopyFitReportToClipboard(CommandWindow&) {
  platform::clipboard().setText(FitReportText(true));
  return 1;
}
