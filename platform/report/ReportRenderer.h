#pragma once

#include "platform/report/PageModel.h"

#include <QString>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace quendle::report {

// Paints one page. The painter's origin is the paper's top-left corner; dotsPerTwip converts the
// page model's twips to the device's units.
void paintPage(QPainter& painter, const Page& page, double dotsPerTwipX, double dotsPerTwipY);

// Paints every page on a paged device whose page layout is already set (full page, no margins).
// Raises an AppError when the device refuses to paint or to start a page.
void renderDocument(const Document& document, QPagedPaintDevice& device);

// Sets the printer to the document's paper and orientation (painting from the paper's corner) and prints.
void printDocument(const Document& document, QPrinter& printer);

// Writes the document as a PDF file. Raises an AppError when the file cannot be written.
void writePdf(const Document& document, const QString& path);

} // namespace quendle::report
