#include "platform/report/ReportPreview.h"

#include "platform/report/Paginator.h"
#include "platform/report/ReportRenderer.h"
#include "platform/ui/Prompter.h"

#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QtDebug>

namespace quendle::report {

QPrintPreviewDialog* createPreviewDialog(std::shared_ptr<const Document> document, QWidget* parent,
                                         PrintErrorHandler onError)
{
    auto* dialog = new QPrintPreviewDialog(parent);
    dialog->setObjectName(QStringLiteral("ReportPreview"));
    dialog->setWindowTitle(document->title);
    QPrinter* printer = dialog->printer();
    printer->setPageLayout(document->pageLayout());
    printer->setFullPage(true);
    printer->setDocName(document->title);
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [document, onError](QPrinter* target) {
                         try {
                             renderDocument(*document, *target);
                         } catch (const AppError& e) {
                             if (onError)
                                 onError(e);
                             else
                                 qWarning("%s", qPrintable(e.description()));
                         }
                     });
    return dialog;
}

QPrintPreviewDialog* showPreview(const ReportDefinition& report, QWidget* parent, PreviewMode mode,
                                 PrintErrorHandler onError)
{
    auto document = std::make_shared<const Document>(paginate(report));
    QPrintPreviewDialog* dialog = createPreviewDialog(std::move(document), parent, std::move(onError));
    if (mode == PreviewMode::Modal) {
        // A question like any other: the idle log-out waits for it, a termination closes it at
        // once. Guarded: an owner deleted meanwhile takes it along.
        const QPointer<QPrintPreviewDialog> shown(dialog);
        ui::execQuestion(*dialog);
        delete shown.data();
        return nullptr;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

} // namespace quendle::report
