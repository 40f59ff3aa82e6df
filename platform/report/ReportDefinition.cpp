#include "platform/report/ReportDefinition.h"

#include "platform/error/AppError.h"

namespace quendle::report {

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

// --- Control -------------------------------------------------------------------------------------

Control::Control(ControlKind kind, QString name, QRect rect) : m_kind(kind), m_name(std::move(name)), m_rect(rect) {}

QLine Control::line() const
{
    return QLine(m_rect.left(), m_rect.top(), m_rect.left() + m_rect.width(), m_rect.top() + m_rect.height());
}

Control& Control::setRect(const QRect& rect) { m_rect = rect; return *this; }
Control& Control::setCaption(const QString& caption) { m_caption = caption; return *this; }
Control& Control::setDataField(const QString& column) { m_dataField = column; return *this; }
Control& Control::setDataMember(const QString& member) { m_dataMember = member; return *this; }
Control& Control::setFormat(const QString& format) { m_format = format; return *this; }
Control& Control::setFunctionKind(FunctionKind kind) { m_function = kind; return *this; }
Control& Control::setAlignment(Alignment alignment) { m_alignment = alignment; return *this; }
Control& Control::setLineWidth(int twips) { m_lineWidth = twips; return *this; }
Control& Control::setVisible(bool visible) { m_visible = visible; return *this; }
Control& Control::setFontFamily(const QString& family) { m_family = family; return *this; }
Control& Control::setFontSize(double pointSize) { m_size = pointSize; return *this; }
Control& Control::setBold(bool bold) { m_bold = bold; return *this; }
Control& Control::setItalic(bool italic) { m_italic = italic; return *this; }
Control& Control::setUnderline(bool underline) { m_underline = underline; return *this; }

Font Control::effectiveFont(const Font& reportDefault) const
{
    Font f = reportDefault;
    if (m_family) f.family = *m_family;
    if (m_size) f.pointSize = *m_size;
    if (m_bold) f.bold = *m_bold;
    if (m_italic) f.italic = *m_italic;
    if (m_underline) f.underline = *m_underline;
    return f;
}

// --- Section -------------------------------------------------------------------------------------

Section::Section(SectionKind kind, QString name, int height) : m_kind(kind), m_name(std::move(name)), m_height(height)
{
    if (height < 0)
        throw AppError(errnum::InvalidProcedureCall, m_name, QStringLiteral("Section height cannot be negative."));
}

Section& Section::setHeight(int twips)
{
    if (twips < 0)
        throw AppError(errnum::InvalidProcedureCall, m_name, QStringLiteral("Section height cannot be negative."));
    m_height = twips;
    return *this;
}

Section& Section::setPageBreak(PageBreak pageBreak) { m_pageBreak = pageBreak; return *this; }
Section& Section::setVisible(bool visible) { m_visible = visible; return *this; }

Control& Section::add(Control control)
{
    if (control.name().isEmpty() || findControl(control.name()))
        throw AppError(errnum::InvalidProcedureCall, m_name,
                       QStringLiteral("Control name '%1' is empty or already used in %2.").arg(control.name(), m_name));
    m_controls.push_back(std::move(control));
    return m_controls.back();
}

Control& Section::addLabel(const QString& name, const QRect& rect, const QString& caption)
{
    return add(Control(ControlKind::Label, name, rect)).setCaption(caption);
}

Control& Section::addTextBox(const QString& name, const QRect& rect, const QString& dataField)
{
    return add(Control(ControlKind::TextBox, name, rect)).setDataField(dataField);
}

Control& Section::addFunction(const QString& name, const QRect& rect, FunctionKind kind, const QString& dataField)
{
    return add(Control(ControlKind::Function, name, rect)).setFunctionKind(kind).setDataField(dataField);
}

Control& Section::addLine(const QString& name, int x1, int y1, int x2, int y2)
{
    return add(Control(ControlKind::Line, name, QRect(x1, y1, x2 - x1, y2 - y1)));
}

Control* Section::findControl(const QString& name)
{
    for (Control& c : m_controls)
        if (sameName(c.name(), name))
            return &c;
    return nullptr;
}

const Control* Section::findControl(const QString& name) const
{
    return const_cast<Section*>(this)->findControl(name);
}

Control& Section::control(const QString& name)
{
    if (Control* c = findControl(name))
        return *c;
    throw AppError(errnum::SubscriptOutOfRange, m_name, QStringLiteral("Control '%1' not found in %2.").arg(name, m_name));
}

const Control& Section::control(const QString& name) const
{
    return const_cast<Section*>(this)->control(name);
}

// --- ReportDefinition ----------------------------------------------------------------------------

ReportDefinition::ReportDefinition(QString name) : m_name(std::move(name)), m_data(std::make_shared<DataTable>()) {}

QSize ReportDefinition::pageSize() const
{
    const QSize points = QPageSize(m_paperSize).sizePoints();
    const QSize twips(points.width() * kTwipsPerPoint, points.height() * kTwipsPerPoint);
    return m_orientation == Orientation::Landscape ? twips.transposed() : twips;
}

Section& ReportDefinition::append(SectionKind kind, const QString& name, int height)
{
    if (name.isEmpty() || findSection(name))
        throw AppError(errnum::InvalidProcedureCall, m_name,
                       QStringLiteral("Section name '%1' is empty or already used in %2.").arg(name, m_name));
    m_sections.emplace_back(kind, name, height);
    return m_sections.back();
}

Section& ReportDefinition::addSection(SectionKind kind, const QString& name, int height)
{
    if (kind == SectionKind::GroupHeader || kind == SectionKind::GroupFooter)
        throw AppError(errnum::InvalidProcedureCall, m_name, QStringLiteral("Group sections are added with their group."));
    if (sectionOf(kind))
        throw AppError(errnum::InvalidProcedureCall, m_name, QStringLiteral("The report already has a section of this kind."));
    return append(kind, name, height);
}

Section& ReportDefinition::addGroupHeader(const QString& name, int height, const QStringList& fields)
{
    if (fields.isEmpty())
        throw AppError(errnum::InvalidProcedureCall, m_name, QStringLiteral("A group needs at least one field."));
    Section& s = append(SectionKind::GroupHeader, name, height);
    m_groups.push_back(GroupLevel{fields, static_cast<int>(m_sections.size()) - 1, -1});
    return s;
}

Section& ReportDefinition::addGroupFooter(const QString& name, int height)
{
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it) {
        if (it->footer < 0) {
            Section& s = append(SectionKind::GroupFooter, name, height);
            it->footer = static_cast<int>(m_sections.size()) - 1;
            return s;
        }
    }
    throw AppError(errnum::InvalidProcedureCall, m_name, QStringLiteral("No group is waiting for a footer."));
}

Section* ReportDefinition::findSection(const QString& name)
{
    for (Section& s : m_sections)
        if (sameName(s.name(), name))
            return &s;
    return nullptr;
}

Section& ReportDefinition::section(const QString& name)
{
    if (Section* s = findSection(name))
        return *s;
    throw AppError(errnum::SubscriptOutOfRange, m_name, QStringLiteral("Section '%1' not found in %2.").arg(name, m_name));
}

const Section& ReportDefinition::section(const QString& name) const
{
    return const_cast<ReportDefinition*>(this)->section(name);
}

Section& ReportDefinition::firstSection()
{
    if (m_sections.empty())
        throw AppError(errnum::SubscriptOutOfRange, m_name, QStringLiteral("The report %1 has no sections.").arg(m_name));
    return m_sections.front();
}

const Section* ReportDefinition::sectionOf(SectionKind kind) const
{
    for (const Section& s : m_sections)
        if (s.kind() == kind)
            return &s;
    return nullptr;
}

Control& ReportDefinition::control(const QString& name)
{
    for (Section& s : m_sections)
        if (Control* c = s.findControl(name))
            return *c;
    throw AppError(errnum::SubscriptOutOfRange, m_name, QStringLiteral("Control '%1' not found in %2.").arg(name, m_name));
}

void ReportDefinition::setCaption(const QString& controlName, const QString& caption)
{
    control(controlName).setCaption(caption);
}

void ReportDefinition::setDataField(const QString& controlName, const QString& column)
{
    control(controlName).setDataField(column);
}

void ReportDefinition::setDataSource(DataTable data)
{
    m_data = std::make_shared<const DataTable>(std::move(data));
}

} // namespace quendle::report
