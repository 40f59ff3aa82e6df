#pragma once

#include "platform/customlogic/CustomLogicHost.h"
#include "platform/script/Variant.h"

#include <QString>

#include <optional>

namespace quendle::fennick {

// A record source the linkage run copies into its audit: the record objects of the data-object
// layer, or (simulator mode) rows shaped like the audit tables. Read late-bound by name.
class LinkageSource {
public:
    virtual ~LinkageSource() = default;
    virtual bool atEnd() const = 0;
    virtual void moveNext() = 0;
    // The stored value of a field; raises 3265 when the source has no such field.
    virtual Variant field(const QString& name) const = 0;
    // The rows behind the source when it is audit-shaped rows, else nullptr.
    virtual customlogic::Table* rows() { return nullptr; }
};

// Rows as a source (simulator mode and tests): positioned on rows.current.
class RowsSource : public LinkageSource {
public:
    explicit RowsSource(customlogic::Table& rows) : m_rows(rows) {}
    bool atEnd() const override { return m_rows.current < 0 || m_rows.current >= int(m_rows.rows.size()); }
    void moveNext() override { ++m_rows.current; }
    Variant field(const QString& name) const override;
    customlogic::Table* rows() override { return &m_rows; }

private:
    customlogic::Table& m_rows;
};

// A record object of the data-object layer (Patient, Tumor, Abstracts) as a source: IsEOF,
// MoveNext and Fields(name), whose Null stays Null.
template <typename RecordObjectT>
class RecordObjectSource : public LinkageSource {
public:
    explicit RecordObjectSource(RecordObjectT& records) : m_records(records) {}
    bool atEnd() const override { return m_records.IsEOF(); }
    void moveNext() override { m_records.MoveNext(); }
    Variant field(const QString& name) const override
    {
        const std::optional<QString> v = m_records.Fields(name);
        return v ? Variant(*v) : Variant::null();
    }

private:
    RecordObjectT& m_records;
};

} // namespace quendle::fennick
