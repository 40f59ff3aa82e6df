#include "platform/print/PrintFonts.h"

#include <QStringList>

namespace quendle::print {

namespace {
void addArialSubstitutes()
{
    static const bool done = [] {
        const QString arial = QStringLiteral("Arial");
        if (QFont::substitutes(arial).isEmpty())
            QFont::insertSubstitutions(arial, {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                               QStringLiteral("DejaVu Sans Condensed")});
        return true;
    }();
    (void)done;
}
} // namespace

QFont printFont(const QString& family, double pointSize, bool bold, bool italic, bool underline)
{
    addArialSubstitutes();
    QFont font(family);
    font.setPointSizeF(pointSize > 0 ? pointSize : 10);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

} // namespace quendle::print
