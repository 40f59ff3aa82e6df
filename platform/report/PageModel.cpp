#include "platform/report/PageModel.h"

namespace quendle::report {

namespace {
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

QStringList Page::textsOf(const QString& control) const
{
    QStringList out;
    for (const TextItem& t : texts)
        if (sameName(t.control, control))
            out.append(t.text);
    return out;
}

const TextItem* Page::find(const QString& control) const
{
    for (const TextItem& t : texts)
        if (sameName(t.control, control))
            return &t;
    return nullptr;
}

QStringList Page::sectionNames() const
{
    QStringList out;
    for (const Band& b : bands)
        out.append(b.section);
    return out;
}

int Page::count(const QString& section) const
{
    int n = 0;
    for (const Band& b : bands)
        if (sameName(b.section, section))
            ++n;
    return n;
}

QPageLayout Document::pageLayout() const
{
    // Full page: the page model's places are measured from the paper's corner.
    QPageLayout layout(QPageSize(paperSize),
                       orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

QStringList Document::textsOf(const QString& control) const
{
    QStringList out;
    for (const Page& p : pages)
        out += p.textsOf(control);
    return out;
}

} // namespace quendle::report
