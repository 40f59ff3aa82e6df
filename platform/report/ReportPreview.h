#pragma once

#include "platform/error/AppError.h"
#include "platform/report/PageModel.h"
#include "platform/report/ReportDefinition.h"

#include <functional>
#include <memory>

class QPrintPreviewDialog;
class QWidget;

namespace quendle::report {

enum class PreviewMode { Modal, Modeless };

// Called when painting the preview or printing from it fails (the preview cannot raise into the
// event loop). Windows pass one that reports through their Prompter.
using PrintErrorHandler = std::function<void(const AppError&)>;

// A print preview window over laid-out pages, titled with the document's title, printing through its
// own printer set to the document's paper and orientation. Not shown yet.
QPrintPreviewDialog* createPreviewDialog(std::shared_ptr<const Document> document, QWidget* parent,
                                         PrintErrorHandler onError = {});

// Lays the report out (raising an AppError before any window opens when that fails) and shows it.
// Modal: returns nullptr once the window is closed. Modeless: returns the shown window at once; it
// deletes itself when closed.
QPrintPreviewDialog* showPreview(const ReportDefinition& report, QWidget* parent, PreviewMode mode,
                                 PrintErrorHandler onError = {});

} // namespace quendle::report
