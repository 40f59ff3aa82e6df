#pragma once

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QStringList>

#include <tuple>
#include <utility>
#include <vector>

namespace quendle::testsupport {

// Where a shown list draws each entry's two columns: the text before the entry's first tab (a
// name) and what follows the tab (a code), as pixel columns of the list's viewport; -1 for
// nothing drawn.
struct DrawnEntry {
    int nameRight = -1;
    int codeLeft = -1;
    int codeRight = -1;
};

namespace detail {
// The first and the last column in which two pictures of a list differ within a row; -1 for none.
inline std::pair<int, int> differingColumns(const QImage& a, const QImage& b, const QRect& row)
{
    int first = -1;
    int last = -1;
    for (int x = row.left(); x <= row.right() && x < a.width(); ++x) {
        for (int y = row.top(); y <= row.bottom() && y < a.height(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}
} // namespace detail

// Measured on pictures of the list as drawn, with its names alone and empty: what each part of an
// entry adds. The entries are put back as they were.
inline std::vector<DrawnEntry> DrawnEntries(QListWidget* list)
{
    const bool sorting = list->isSortingEnabled();
    list->setSortingEnabled(false);
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    const auto picture = [&] {
        QApplication::processEvents();
        return list->viewport()->grab().toImage();
    };
    const QImage whole = picture();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setText(entries[i].section(u'\t', 0, 0) + u'\t');
    const QImage names = picture();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setText(QString());
    const QImage empty = picture();
    std::vector<DrawnEntry> drawn;
    for (int i = 0; i < list->count(); ++i) {
        const QRect row = list->visualItemRect(list->item(i));
        DrawnEntry d;
        std::tie(d.codeLeft, d.codeRight) = detail::differingColumns(whole, names, row);
        d.nameRight = detail::differingColumns(names, empty, row).second;
        drawn.push_back(d);
    }
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setText(entries[i]);
    list->setSortingEnabled(sorting);
    return drawn;
}

} // namespace quendle::testsupport
