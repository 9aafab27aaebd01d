/*
 * Prints one page by calling a drawing function with a DC and a page rectangle that starts at 0,0.
 * The page goes to a printer, a PDF file or, while a capture is installed, an in-memory image with
 * a log of its primitives. The dialog entry points ask for a choice first and return false on
 * cancel; a Printer also keeps the last accepted choice for its next dialog.
 */
#include "platform/qt/printing.h"

#include <QPageLayout>
#include <QPrinter>

#include "platform/core/dialog_host.h"

namespace platform {
namespace {

PageCapture* gCapture = nullptr;

bool printOn(QPrinter& printer, const std::string& docTitle, const PagePainter& draw) {
  printer.setDocName(QString::fromStdString(docTitle));
  printer.setCreator("Ravlen");
  QPainter painter;
  // When the device cannot be opened, the result is false and draw is never called.
  if (!painter.begin(&printer)) return false;
  // Only the size of the printable area is used, in device pixels, because the painter's origin
  // already lies at that area's corner.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  {
    DC dc(painter);
    draw(dc, QRect(QPoint(0, 0), page.size()));
  }
  painter.end();
  return true;
}

// Needs an installed capture. The inner block ends the DC and the painter before the page, with
// its image and log, is moved into the list.
bool capturePage(const std::string& docTitle, const PagePainter& draw) {
  PageCapture::Page page;
  page.title = docTitle;
  page.image = QImage(gCapture->pageSize, QImage::Format_RGB32);
  page.image.fill(Qt::white);
  {
    QPainter painter(&page.image);
    DC dc(painter, &page.log);
    draw(dc, QRect(QPoint(0, 0), gCapture->pageSize));
  }
  gCapture->pages.push_back(std::move(page));
  return true;
}

}  // namespace

// Returns the previous capture so that a caller can put it back; null turns capturing off. The
// pointer is not owned, so the capture must outlive its installation.
PageCapture* SetPageCapture(PageCapture* capture) {
  std::swap(gCapture, capture);
  return capture;
}

bool PrintOnChoice(const PrintDialogResult& choice, const std::string& docTitle, const PagePainter& draw);

bool PrintPageToPdf(const std::string& pdfPath, const std::string& docTitle, const PagePainter& draw) {
  if (gCapture) return capturePage(docTitle, draw);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdfPath));
  printer.setPageOrientation(QPageLayout::Landscape);
  return printOn(printer, docTitle, draw);
}

// A capture wins over the whole choice, and an output file wins over a printer name; with neither,
// Qt's default printer is used. The caller has already checked choice.ok.
bool PrintOnChoice(const PrintDialogResult& choice, const std::string& docTitle, const PagePainter& draw) {
  if (gCapture) return capturePage(docTitle, draw);
  if (!choice.outputFile.empty()) return PrintPageToPdf(choice.outputFile, docTitle, draw);
  QPrinter printer(QPrinter::HighResolution);
  if (!choice.printerName.empty()) printer.setPrinterName(QString::fromStdString(choice.printerName));
  printer.setPageOrientation(QPageLayout::Landscape);
  return printOn(printer, docTitle, draw);
}

bool PrintPage(const std::string& dialogTitle, const std::string& docTitle, const PagePainter& draw) {
  PrintDialogRequest request;
  request.title = dialogTitle;
  PrintDialogResult choice = dialogs().printDialog(request);
  if (!choice.ok) return false;
  return PrintOnChoice(choice, docTitle, draw);
}

bool Printer::Print(const std::string& dialogTitle, const std::string& docTitle, const PagePainter& draw) {
  PrintDialogRequest request{dialogTitle, false, choice_.printerName, choice_.outputFile};
  PrintDialogResult choice = dialogs().printDialog(request);
  if (!choice.ok) return false;
  // Stored before printing, so the choice is remembered even when the print then fails.
  choice_ = choice;
  return PrintOnChoice(choice_, docTitle, draw);
}

bool Printer::Setup(const std::string& dialogTitle) {
  PrintDialogRequest request{dialogTitle, true, choice_.printerName, choice_.outputFile};
  PrintDialogResult choice = dialogs().printDialog(request);
  if (!choice.ok) return false;
  choice_ = choice;
  return true;
}

}  // namespace platform
