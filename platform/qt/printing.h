#pragma once
// Printing: the print dialog chooses a printer or a PDF file; the caller draws one page.

#include <QPainter>
#include <QRect>
#include <functional>
#include <string>

namespace platform {

using PagePainter = std::function<void(QPainter& painter, const QRect& page)>;

// Asks for the printer through the dialog host and prints one page titled docTitle.  Returns
// false when the user cancelled or the printer could not be opened.
bool PrintPage(const std::string& dialogTitle, const std::string& docTitle, const PagePainter& draw);

// Prints one page straight into a PDF file.
bool PrintPageToPdf(const std::string& pdfPath, const std::string& docTitle, const PagePainter& draw);

}  // namespace platform
