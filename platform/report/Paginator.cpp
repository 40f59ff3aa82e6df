#include "platform/report/Paginator.h"

#include "platform/error/AppError.h"
#include "platform/report/ValueFormat.h"

#include <unordered_map>

namespace quendle::report {

namespace {


bool breaksBefore(PageBreak b) { return b == PageBreak::Before || b == PageBreak::BeforeAndAfter; }
bool breaksAfter(PageBreak b) { return b == PageBreak::After || b == PageBreak::BeforeAndAfter; }

bool sameKey(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

class Layout {
public:
    Layout(const ReportDefinition& report, const QDateTime& now, const QLocale& locale)
        : m_report(report), m_data(report.dataSource()), m_now(now), m_locale(locale),
          m_rows(report.dataSource().rowCount())
    {
        m_doc.title = report.title();
        m_doc.paperSize = report.paperSize();
        m_doc.orientation = report.orientation();
        m_doc.pageSize = report.pageSize();
        const QMargins& m = report.margins();
        m_top = m.top();
        m_left = m.left();
        const Section* footer = visibleSection(SectionKind::PageFooter);
        m_footerHeight = footer ? footer->height() : 0;
        m_bodyBottom = m_doc.pageSize.height() - m.bottom() - m_footerHeight;
    }

    Document run()
    {
        resolveBindings();
        computeGroupChanges();

        const int levels = static_cast<int>(m_report.groups().size());
        std::vector<int> groupStart(static_cast<size_t>(levels), 0);
        const Section* detail = visibleSection(SectionKind::Detail);

        m_currentRow = m_rows > 0 ? 0 : -1;
        newPage();
        for (int row = 0; row < m_rows; ++row) {
            m_currentRow = row;
            const int changed = row == 0 ? 0 : m_changeLevel[static_cast<size_t>(row)];
            if (row > 0)
                for (int level = levels - 1; level >= changed; --level)
                    closeGroup(level, groupStart[static_cast<size_t>(level)], row);
            for (int level = changed; level < levels; ++level) {
                groupStart[static_cast<size_t>(level)] = row;
                const int keep = detail ? detail->height() : 0;
                place(groupSection(level, true), row, row, groupEnd(level, row), keep);
            }
            place(detail, row, 0, m_rows);
            m_lastPlacedRow = row;
        }
        if (m_rows > 0)
            for (int level = levels - 1; level >= 0; --level)
                closeGroup(level, groupStart[static_cast<size_t>(level)], m_rows);
        place(visibleSection(SectionKind::ReportFooter), m_rows - 1, 0, m_rows);
        finishPage();
        fillPageCounts();
        return std::move(m_doc);
    }

private:
    struct Deferred {
        size_t page;
        size_t text;
        const Control* control;
    };

    const Section* visibleSection(SectionKind kind) const
    {
        const Section* s = m_report.sectionOf(kind);
        return s && s->visible() ? s : nullptr;
    }

    const Section* printable(SectionKind kind) const
    {
        const Section* s = visibleSection(kind);
        return s && !printsNothing(*s) ? s : nullptr;
    }

    const Section* groupSection(int level, bool header) const
    {
        const auto& g = m_report.groups()[static_cast<size_t>(level)];
        const int index = header ? g.header : g.footer;
        if (index < 0)
            return nullptr;
        const Section& s = m_report.sections()[static_cast<size_t>(index)];
        return s.visible() ? &s : nullptr;
    }

    int requireColumn(const QString& field, const QString& owner) const
    {
        const int c = m_data.columnIndex(field);
        if (c < 0)
            throw AppError(errnum::ItemNotFound, m_report.name(),
                           QStringLiteral("Data field '%1' of %2 not found in the data source.").arg(field, owner));
        return c;
    }

    void resolveBindings()
    {
        for (const Section& s : m_report.sections()) {
            for (const Control& c : s.controls()) {
                const bool needsField = c.kind() == ControlKind::TextBox ||
                                        (c.kind() == ControlKind::Function && c.functionKind() == FunctionKind::Sum);
                const bool mayHaveField = needsField || (c.kind() == ControlKind::Function &&
                                                         c.functionKind() == FunctionKind::Count);
                if (needsField && c.dataField().isEmpty())
                    throw AppError(errnum::DataFieldNotSet, m_report.name(),
                                   QStringLiteral("The data field of %1 is not set.").arg(c.name()));
                if (mayHaveField && !c.dataField().isEmpty())
                    m_columns[&c] = requireColumn(c.dataField(), c.name());
            }
        }
        for (const auto& g : m_report.groups()) {
            std::vector<int> cols;
            for (const QString& f : g.fields)
                cols.push_back(requireColumn(f, QStringLiteral("a group")));
            m_groupColumns.push_back(std::move(cols));
        }
    }

    // For each row, the outermost group level whose fields differ from the row before it.
    void computeGroupChanges()
    {
        const int levels = static_cast<int>(m_groupColumns.size());
        m_changeLevel.assign(static_cast<size_t>(m_rows), levels);
        for (int row = 1; row < m_rows; ++row) {
            for (int level = 0; level < levels; ++level) {
                bool differs = false;
                for (int col : m_groupColumns[static_cast<size_t>(level)])
                    if (!sameKey(m_data.value(row, col), m_data.value(row - 1, col)))
                        differs = true;
                if (differs) {
                    m_changeLevel[static_cast<size_t>(row)] = level;
                    break;
                }
            }
        }
    }

    int groupEnd(int level, int start) const
    {
        int row = start + 1;
        while (row < m_rows && m_changeLevel[static_cast<size_t>(row)] > level)
            ++row;
        return row;
    }

    void closeGroup(int level, int begin, int end)
    {
        // Fields of a group footer print the group's values, as its header does.
        place(groupSection(level, false), begin, begin, end);
    }

    Page& page() { return m_doc.pages.back(); }

    void newPage()
    {
        if (!m_doc.pages.empty())
            finishPage();
        Page p;
        p.number = m_doc.pageCount() + 1;
        m_doc.pages.push_back(std::move(p));
        m_y = m_top;
        m_hasContent = false;
        m_hasBody = false;
        m_pendingBreak = false;
        if (page().number == 1) {
            if (const Section* header = printable(SectionKind::ReportHeader)) {
                requireFits(*header, header->height());
                emitSection(*header, m_y, m_currentRow, 0, m_rows);
                m_y += header->height();
                m_hasContent = true;
                m_pendingBreak = breaksAfter(header->pageBreak());
            }
        }
        if (const Section* header = printable(SectionKind::PageHeader)) {
            requireFits(*header, header->height());
            emitSection(*header, m_y, m_currentRow, 0, m_rows);
            m_y += header->height();
        }
    }

    void finishPage()
    {
        if (const Section* footer = printable(SectionKind::PageFooter)) {
            const int row = m_lastPlacedRow >= 0 ? m_lastPlacedRow : m_currentRow;
            emitSection(*footer, m_bodyBottom, row, 0, m_rows);
        }
    }

    void requireFits(const Section& s, int height) const
    {
        if (m_y + height > m_bodyBottom)
            throw AppError(errnum::SectionTooTall, m_report.name(),
                           QStringLiteral("Section %1 is taller than the room the page leaves for it.").arg(s.name()));
    }

    static bool printsNothing(const Section& s)
    {
        if (s.height() > 0)
            return false;
        for (const Control& c : s.controls())
            if (c.visible())
                return false;
        return true;
    }

    void place(const Section* s, int row, int scopeBegin, int scopeEnd, int keepWith = 0)
    {
        if (!s || printsNothing(*s))
            return;
        if (m_pendingBreak || (breaksBefore(s->pageBreak()) && m_hasBody))
            newPage();
        if (m_hasContent && m_y + s->height() + keepWith > m_bodyBottom)
            newPage();
        requireFits(*s, s->height());
        emitSection(*s, m_y, row, scopeBegin, scopeEnd);
        m_y += s->height();
        m_hasContent = true;
        if (s->kind() != SectionKind::ReportHeader)
            m_hasBody = true;
        if (breaksAfter(s->pageBreak()))
            m_pendingBreak = true;
    }

    void emitSection(const Section& s, int top, int row, int scopeBegin, int scopeEnd)
    {
        Page& p = page();
        p.bands.push_back(Band{s.name(), s.kind(), top, s.height(), row});
        for (const Control& c : s.controls()) {
            if (!c.visible())
                continue;
            if (c.kind() == ControlKind::Line) {
                p.lines.push_back(LineItem{c.line().translated(m_left, top), c.lineWidth(), s.name(), c.name()});
                continue;
            }
            TextItem item;
            item.rect = c.rect().translated(m_left, top);
            item.font = c.effectiveFont(m_report.defaultFont());
            item.alignment = c.alignment();
            item.section = s.name();
            item.control = c.name();
            bool deferred = false;
            switch (c.kind()) {
            case ControlKind::Label:
                item.text = expandCaption(c.caption(), p.number, 0, m_now, m_locale);
                deferred = c.caption().contains(QLatin1String("%P"));
                break;
            case ControlKind::TextBox:
                item.row = row;
                if (row >= 0)
                    item.text = formatValue(m_data.value(row, m_columns.at(&c)), c.format(), m_locale);
                break;
            case ControlKind::Function:
                item.text = functionText(c, p.number, scopeBegin, scopeEnd);
                deferred = c.functionKind() == FunctionKind::PageCount;
                break;
            case ControlKind::Line:
                break;
            }
            p.texts.push_back(std::move(item));
            if (deferred)
                m_deferred.push_back(Deferred{m_doc.pages.size() - 1, p.texts.size() - 1, &c});
        }
    }

    QString functionText(const Control& c, int pageNumber, int begin, int end) const
    {
        switch (c.functionKind()) {
        case FunctionKind::PageNumber:
            return formatValue(pageNumber, c.format(), m_locale);
        case FunctionKind::PageCount:
            return {}; // filled once the pages are counted
        case FunctionKind::Count: {
            qint64 n = 0;
            const auto it = m_columns.find(&c);
            for (int r = begin; r < end; ++r)
                if (it == m_columns.end() || !m_data.value(r, it->second).isNull())
                    ++n;
            return formatValue(n, c.format(), m_locale);
        }
        case FunctionKind::Sum: {
            const int col = m_columns.at(&c);
            double sum = 0;
            for (int r = begin; r < end; ++r) {
                const QVariant& v = m_data.value(r, col);
                if (v.isNull())
                    continue;
                bool ok = true;
                double d = 0;
                if (v.typeId() == QMetaType::QString) {
                    const QString text = v.toString().trimmed();
                    if (text.isEmpty())
                        continue;
                    d = QLocale::c().toDouble(text, &ok);
                } else if (v.canConvert<double>() && v.typeId() != QMetaType::QDate &&
                           v.typeId() != QMetaType::QDateTime) {
                    d = v.toDouble(&ok);
                } else {
                    ok = false;
                }
                if (!ok)
                    throw AppError(errnum::TypeMismatch, m_report.name(),
                                   QStringLiteral("Type mismatch: %1 cannot sum the value '%2' of %3.")
                                       .arg(c.name(), v.toString(), c.dataField()));
                sum += d;
            }
            return c.format().isEmpty() ? generalNumber(sum) : formatValue(sum, c.format(), m_locale);
        }
        }
        return {};
    }

    void fillPageCounts()
    {
        const int count = m_doc.pageCount();
        for (const Deferred& d : m_deferred) {
            Page& p = m_doc.pages[d.page];
            TextItem& t = p.texts[d.text];
            if (d.control->kind() == ControlKind::Label)
                t.text = expandCaption(d.control->caption(), p.number, count, m_now, m_locale);
            else
                t.text = formatValue(count, d.control->format(), m_locale);
        }
    }

    const ReportDefinition& m_report;
    const DataTable& m_data;
    QDateTime m_now;
    QLocale m_locale;
    int m_rows;
    Document m_doc;
    int m_top = 0;
    int m_left = 0;
    int m_footerHeight = 0;
    int m_bodyBottom = 0;
    int m_y = 0;
    bool m_hasContent = false;
    bool m_hasBody = false;
    bool m_pendingBreak = false;
    int m_currentRow = -1;
    int m_lastPlacedRow = -1;
    std::unordered_map<const Control*, int> m_columns;
    std::vector<std::vector<int>> m_groupColumns;
    std::vector<int> m_changeLevel;
    std::vector<Deferred> m_deferred;
};

} // namespace

Document paginate(const ReportDefinition& report, const QDateTime& now, const QLocale& locale)
{
    return Layout(report, now, locale).run();
}

} // namespace quendle::report
