#pragma once

#include <QFont>
#include <QString>

namespace quendle::print {

// A font for printed pages. Where Arial is not installed, the fonts made to Arial's widths come
// first, then a narrow sans serif, so that printed texts keep to the places the layouts give them.
QFont printFont(const QString& family, double pointSize, bool bold = false, bool italic = false,
                bool underline = false);

} // namespace quendle::print
