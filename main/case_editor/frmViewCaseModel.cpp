#include "main/case_editor/frmViewCaseModel.h"

#include "main/core/GridHelpers.h"
#include "platform/ui/Prompter.h"

#include <limits>

namespace quendle::case_editor {

std::optional<std::int32_t> ViewCaseSlots::CaseNumber(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok || n <= 0 || n > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(n);
}

void ViewCaseSlots::caseLoaded(const QString& patientId, const QString& tumorSeq, const QString& absRefId)
{
    gstrViewGridType = {QString(), QStringLiteral("P"), QStringLiteral("M"), QStringLiteral("A")};
    gstrViewGridKey = {QString(), patientId, tumorSeq, absRefId};
    giViewSelectedGrid = 0;
}

QString ViewCaseSlots::PatientCaption(int n)
{
    return QStringLiteral("G%1-Patient Summary").arg(n);
}

QString ViewCaseSlots::TumorCaption(int n, const QString& seq)
{
    return QStringLiteral("G%1-Tumor Summary, TumSeq:").arg(n) + seq.trimmed();
}

QString ViewCaseSlots::AbstractCaption(int n, const QString& absRefId, std::optional<qlonglong> repHosp,
                                       const QString& seq, bool afterLoad)
{
    QString caption = QStringLiteral("G%1-Abs#: ").arg(n) + absRefId;
    if (!repHosp)
        return caption + QStringLiteral(" H:");
    return caption + (afterLoad ? QStringLiteral(", H:") : QStringLiteral(" H:")) + QString::number(*repHosp) +
           QStringLiteral(", TumSeq:") + seq;
}

QString ViewCaseSlots::NodeKey(int tag, const QString& nodeText)
{
    const QString text = nodeText.trimmed();
    if (tag == 1)
        return text.section(QLatin1Char('-'), 0, 0);
    if (tag == 2)
        return text.section(QLatin1Char(','), 0, 0);
    return text;
}

std::optional<QString> ViewCaseSlots::alreadyShown(int tag, const QString& nodeText) const
{
    static const char* const kinds[] = {"P", "M", "A"};
    static const char* const names[] = {"Patient Summary", "Tumor Summary", "Hospital Abstract"};
    if (tag < 0 || tag > 2)
        return std::nullopt;
    const QString key = NodeKey(tag, nodeText);
    for (int slot = 1; slot <= 3; ++slot) {
        if (gstrViewGridType[slot] != QLatin1String(kinds[tag]))
            continue;
        if (tag == 0 || gstrViewGridKey[slot] == key)
            return QStringLiteral("%1 is already displayed in Grid %2.").arg(QLatin1String(names[tag])).arg(slot);
    }
    return std::nullopt;
}

int ViewCaseSlots::TargetGrid(const std::array<bool, 3>& down)
{
    for (int i = 2; i >= 0; --i)
        if (down[i])
            return i + 1;
    return 0;
}

bool ViewCaseSlots::compareAllowed(const std::array<bool, 3>& down, ui::Prompter& prompter)
{
    if (giViewSelectedGrid < 1 || giViewSelectedGrid > 3) {
        prompter.msgBox(QStringLiteral("Please highlight a grid for comparison first."), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Compare"));
        return false;
    }
    const int partner = TargetGrid(down);
    if (partner == 0) {
        prompter.msgBox(QStringLiteral("Please select a grid from case outline for comparison first."), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral(" Compare"));
        return false;
    }
    giViewPartnerGrid = partner;
    return core::CheckComparison(giViewSelectedGrid, partner, gstrViewGridType[giViewSelectedGrid],
                                 gstrViewGridType[partner], prompter);
}

ViewCaseSlots::TextWindow ViewCaseSlots::textWindow() const
{
    if (giViewSelectedGrid < 1 || giViewSelectedGrid > 3)
        return TextWindow::None;
    const QString& kind = gstrViewGridType[giViewSelectedGrid];
    if (kind == QLatin1String("A"))
        return TextWindow::Text;
    if (kind == QLatin1String("P") || kind == QLatin1String("M"))
        return TextWindow::Notes;
    return TextWindow::None;
}

} // namespace quendle::case_editor
