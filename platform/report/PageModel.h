#pragma once

#include "platform/report/ReportDefinition.h"

#include <QLine>
#include <QPageLayout>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

namespace quendle::report {

// A laid-out report: pages of positioned texts and rules, in twips from the page's top-left corner.
// Painting reads only this, so the layout can be checked without drawing anything.

struct TextItem {
    QRect rect;
    QString text;
    Font font;
    Alignment alignment = Alignment::Left;
    QString section;
    QString control;
    int row = -1; // data row the value came from; -1 for captions and report-wide values
};

struct LineItem {
    QLine line;
    int width = 15;
    QString section;
    QString control;
};

// One printing of a section on a page.
struct Band {
    QString section;
    SectionKind kind;
    int top = 0;
    int height = 0;
    int row = -1; // the data row it printed for (detail, group sections), else -1
};

struct Page {
    int number = 0;
    std::vector<Band> bands;
    std::vector<TextItem> texts;
    std::vector<LineItem> lines;

    // Texts of a control on this page, in print order (name without regard to letter case).
    QStringList textsOf(const QString& control) const;
    // The first text of a control, or nullptr.
    const TextItem* find(const QString& control) const;
    // Names of the sections printed on this page, in order.
    QStringList sectionNames() const;
    // Number of times a section was printed on this page.
    int count(const QString& section) const;
};

struct Document {
    QString title;
    QPageSize::PageSizeId paperSize = QPageSize::Letter;
    Orientation orientation = Orientation::Portrait;
    QSize pageSize; // twips, turned for the orientation
    std::vector<Page> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
    QPageLayout pageLayout() const;
    // Texts of a control over all pages, in print order.
    QStringList textsOf(const QString& control) const;
};

} // namespace quendle::report
