#pragma once

#include <QString>
#include <functional>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class NAACCRInfo;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::extracts {

// The abstract statuses the abstracts export takes: filed always, pending and void on request.
QString ExportStatusCondition(bool pending, bool voids);

// Writes the whole registry to one file of NAACCR records: every abstract of the chosen
// statuses as type A records, or every tumour with its patient as type A or C records. Counts
// and asks first; reports its outcome itself. The file is written under a temporary name and
// takes its name when whole: a cancelled or failed export writes nothing and leaves an older file
// of that name as it was.
class DataExport {
public:
    using Progress = std::function<void(const QString& label, int percent)>;
    DataExport(ui::Prompter& prompter, db::Connection& main, const dataobjects::NAACCRInfo& layout,
               Progress progress = {});

    bool ExportAbstractsEx(const QString& fileName, const QString& statusCondition);
    // kind 1: type A records, 2: type C.
    bool ExportCasesEx(const QString& fileName, int kind);

private:
    bool confirm(qint64 count, const QString& fileName);
    void progress(const QString& label, int percent) const;
    std::function<void(qint64)> recordStep(qint64 count) const;
    void reportFailure(int number, const QString& description, const QString& field);

    ui::Prompter& m_prompter;
    db::Connection& m_main;
    const dataobjects::NAACCRInfo& m_layout;
    Progress m_progress;
};

inline constexpr char16_t kExportCompleteMessage[] = u"Extraction complete!\r\nRecords have been extracted to ";

} // namespace quendle::extracts
