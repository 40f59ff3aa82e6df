#pragma once

#include "platform/report/DataTable.h"

#include <QLine>
#include <QMargins>
#include <QPageSize>
#include <QRect>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>

namespace quendle::report {

// Places and sizes are in twips (1/1440 inch): the unit the report layouts are given in.
constexpr int kTwipsPerInch = 1440;
constexpr int kTwipsPerPoint = 20;

enum class SectionKind { ReportHeader, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, ReportFooter };
enum class Orientation { Portrait, Landscape };
enum class Alignment { Left, Center, Right };
enum class PageBreak { None, Before, After, BeforeAndAfter };
enum class ControlKind { Label, TextBox, Function, Line };
// Sum and Count cover the rows of the function's scope: the group in a group header or footer,
// every row elsewhere. PageNumber and PageCount print the current page and the number of pages.
enum class FunctionKind { Sum, Count, PageNumber, PageCount };

struct Font {
    QString family = QStringLiteral("Arial");
    double pointSize = 8.25;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const Font&) const = default;
};

// One item of a section: a label (fixed or run-time caption; "%d", "%D", "%p", "%P" expand when
// printed), a text box bound to a column, a function over a column, or a rule.
class Control {
public:
    Control(ControlKind kind, QString name, QRect rect);

    ControlKind kind() const { return m_kind; }
    const QString& name() const { return m_name; }
    // Left, top, width and height within the section. For a line: from (left, top) to
    // (left + width, top + height), so a horizontal rule has height 0 and a vertical one width 0.
    const QRect& rect() const { return m_rect; }
    QLine line() const;
    Control& setRect(const QRect& rect);

    const QString& caption() const { return m_caption; }
    Control& setCaption(const QString& caption);
    const QString& dataField() const { return m_dataField; }
    Control& setDataField(const QString& column);
    // Kept for the callers that name the level of their data; the rows are flat, so it selects nothing.
    const QString& dataMember() const { return m_dataMember; }
    Control& setDataMember(const QString& member);
    // Display format of a bound value or a function's result ("0.00", "Short Date", "mm/dd/yyyy", ...);
    // empty prints the value in its general form.
    const QString& format() const { return m_format; }
    Control& setFormat(const QString& format);
    FunctionKind functionKind() const { return m_function; }
    Control& setFunctionKind(FunctionKind kind);
    Alignment alignment() const { return m_alignment; }
    Control& setAlignment(Alignment alignment);
    // Line thickness in twips.
    int lineWidth() const { return m_lineWidth; }
    Control& setLineWidth(int twips);
    bool visible() const { return m_visible; }
    Control& setVisible(bool visible);

    // Font: the report's default font with this control's own settings over it.
    Control& setFontFamily(const QString& family);
    Control& setFontSize(double pointSize);
    Control& setBold(bool bold = true);
    Control& setItalic(bool italic = true);
    Control& setUnderline(bool underline = true);
    Font effectiveFont(const Font& reportDefault) const;

private:
    ControlKind m_kind;
    QString m_name;
    QRect m_rect;
    QString m_caption;
    QString m_dataField;
    QString m_dataMember;
    QString m_format;
    FunctionKind m_function = FunctionKind::Sum;
    Alignment m_alignment = Alignment::Left;
    int m_lineWidth = 15;
    bool m_visible = true;
    std::optional<QString> m_family;
    std::optional<double> m_size;
    std::optional<bool> m_bold;
    std::optional<bool> m_italic;
    std::optional<bool> m_underline;
};

// A band of the report. A section is never split across pages.
class Section {
public:
    Section(SectionKind kind, QString name, int height);

    SectionKind kind() const { return m_kind; }
    const QString& name() const { return m_name; }
    int height() const { return m_height; }
    Section& setHeight(int twips);
    PageBreak pageBreak() const { return m_pageBreak; }
    Section& setPageBreak(PageBreak pageBreak);
    bool visible() const { return m_visible; }
    Section& setVisible(bool visible);

    Control& addLabel(const QString& name, const QRect& rect, const QString& caption = {});
    Control& addTextBox(const QString& name, const QRect& rect, const QString& dataField = {});
    Control& addFunction(const QString& name, const QRect& rect, FunctionKind kind, const QString& dataField = {});
    Control& addLine(const QString& name, int x1, int y1, int x2, int y2);

    // Finds a control by name without regard to letter case; control() raises an error when none matches.
    Control* findControl(const QString& name);
    const Control* findControl(const QString& name) const;
    Control& control(const QString& name);
    const Control& control(const QString& name) const;
    const std::deque<Control>& controls() const { return m_controls; }

private:
    Control& add(Control control);

    SectionKind m_kind;
    QString m_name;
    int m_height;
    PageBreak m_pageBreak = PageBreak::None;
    bool m_visible = true;
    std::deque<Control> m_controls;
};

// A banded report: its sections in order, page setup, default font, and the rows it prints.
// Group levels nest in the order their headers are added: the first is the outermost.
class ReportDefinition {
public:
    explicit ReportDefinition(QString name = {});

    const QString& name() const { return m_name; }
    // Title of the preview window.
    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    const Font& defaultFont() const { return m_defaultFont; }
    void setDefaultFont(const Font& font) { m_defaultFont = font; }

    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation orientation) { m_orientation = orientation; }
    QPageSize::PageSizeId paperSize() const { return m_paperSize; }
    void setPaperSize(QPageSize::PageSizeId paper) { m_paperSize = paper; }
    // Page margins in twips.
    const QMargins& margins() const { return m_margins; }
    void setMargins(int left, int top, int right, int bottom) { m_margins = QMargins(left, top, right, bottom); }
    // The paper's size in twips, turned for the orientation.
    QSize pageSize() const;

    // Adds a report header, page header, detail, page footer or report footer (one of each at most).
    Section& addSection(SectionKind kind, const QString& name, int height);
    // Opens a group level: a new group starts whenever one of the fields changes from the row before
    // (or a field of an outer level does). Its header prints before the group's first row.
    Section& addGroupHeader(const QString& name, int height, const QStringList& fields);
    // The footer of the innermost group level that has none yet; prints after the group's last row.
    Section& addGroupFooter(const QString& name, int height);

    // Sections by name without regard to letter case; section() raises an error when none matches.
    Section* findSection(const QString& name);
    Section& section(const QString& name);
    const Section& section(const QString& name) const;
    Section& firstSection();
    // The first section of a kind, or nullptr.
    const Section* sectionOf(SectionKind kind) const;
    const std::deque<Section>& sections() const { return m_sections; }

    // A control anywhere in the report, found by name without regard to letter case.
    Control& control(const QString& name);
    void setCaption(const QString& controlName, const QString& caption);
    void setDataField(const QString& controlName, const QString& column);

    struct GroupLevel {
        QStringList fields;
        int header = -1; // section indices, -1 when absent
        int footer = -1;
    };
    const std::vector<GroupLevel>& groups() const { return m_groups; }

    // The rows the detail prints, in order. The report keeps its own copy.
    void setDataSource(DataTable data);
    const DataTable& dataSource() const { return *m_data; }

private:
    Section& append(SectionKind kind, const QString& name, int height);

    QString m_name;
    QString m_title;
    Font m_defaultFont;
    Orientation m_orientation = Orientation::Portrait;
    QPageSize::PageSizeId m_paperSize = QPageSize::Letter;
    QMargins m_margins{kTwipsPerInch, kTwipsPerInch, kTwipsPerInch, kTwipsPerInch};
    std::deque<Section> m_sections;
    std::vector<GroupLevel> m_groups;
    std::shared_ptr<const DataTable> m_data;
};

} // namespace quendle::report
