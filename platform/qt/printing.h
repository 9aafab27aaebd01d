#pragma once
// Printing: the print dialog chooses a printer or a PDF file; the caller draws one page through a
// DC on the printer (dc.painter() for what the DC does not offer).
//
// Tests install a PageCapture: pages then go onto white images of the capture's page size (and
// into its draw log) instead of a printer, once the print dialog has said OK.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/dialog_host.h"
#include "platform/qt/dc.h"

namespace platform {

using PagePainter = std::function<void(DC& dc, const QRect& page)>;

// Asks for the printer through the dialog host and prints one page titled docTitle.  Returns
// false when the user cancelled or the printer could not be opened.
bool PrintPage(const std::string& dialogTitle, const std::string& docTitle, const PagePainter& draw);

// A printer that keeps the user's choice between prints: the print dialog opens with the last
// choice, and the setup dialog changes it without printing.
class Printer {
 public:
  // Shows the print dialog, then prints one page titled docTitle.  False when cancelled or when
  // the printer could not be opened.
  bool Print(const std::string& dialogTitle, const std::string& docTitle, const PagePainter& draw);
  // Shows the printer setup dialog; false when cancelled.
  bool Setup(const std::string& dialogTitle);
  const PrintDialogResult& Choice() const { return choice_; }

 private:
  PrintDialogResult choice_;
};

// Prints one page straight into a PDF file.
bool PrintPageToPdf(const std::string& pdfPath, const std::string& docTitle, const PagePainter& draw);

// Where printed pages go in tests.
struct PageCapture {
  QSize pageSize{1100, 850};  // device pixels of a page (landscape letter at 100 dpi)
  struct Page {
    std::string title;
    QImage image;
    std::vector<Primitive> log;
  };
  std::vector<Page> pages;
};
// Installs a capture (null: print for real) and returns the previous one.
PageCapture* SetPageCapture(PageCapture* capture);

}  // namespace platform
