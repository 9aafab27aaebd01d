#include "platform/qt/printing.h"

#include <QPageLayout>
#include <QPrinter>

#include "platform/core/dialog_host.h"

namespace platform {
namespace {

bool printOn(QPrinter& printer, const std::string& docTitle, const PagePainter& draw) {
  printer.setDocName(QString::fromStdString(docTitle));
  printer.setCreator("Ravlen");
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  draw(painter, QRect(QPoint(0, 0), page.size()));
  painter.end();
  return true;
}

}  // namespace

bool PrintPageToPdf(const std::string& pdfPath, const std::string& docTitle, const PagePainter& draw) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdfPath));
  printer.setPageOrientation(QPageLayout::Landscape);
  return printOn(printer, docTitle, draw);
}

bool PrintPage(const std::string& dialogTitle, const std::string& docTitle, const PagePainter& draw) {
  PrintDialogResult choice = dialogs().printDialog(PrintDialogRequest{dialogTitle});
  if (!choice.ok) return false;
  if (!choice.outputFile.empty()) return PrintPageToPdf(choice.outputFile, docTitle, draw);
  QPrinter printer(QPrinter::HighResolution);
  if (!choice.printerName.empty()) printer.setPrinterName(QString::fromStdString(choice.printerName));
  printer.setPageOrientation(QPageLayout::Landscape);
  return printOn(printer, docTitle, draw);
}

}  // namespace platform
