#pragma once

#include "platform/dataobjects/testkit/RecordFileGenerator.h"

#include <cstdint>
#include <functional>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class RecordObjectFactory;
}

namespace quendle::dataobjects::testkit {

// One case written through the record objects from generated records: the patient from record 0,
// tumours 1..tumors from records 1..tumors, abstracts 1..abstracts from abstractRecord(k) on
// tumour abstractTumor(k). Keys of the generated values are replaced by the case's own.
struct GeneratedCase {
    std::int64_t patientId = 1;
    int tumors = 1;
    int abstracts = 1;
    bool numberTumors = false; // SeqNumCentr "01", "02", ...
    std::function<int(int)> abstractRecord = [](int k) { return k; };
    std::function<int(int)> abstractTumor = [](int) { return 1; };
};

// Writes the case in one transaction on conn.
void writeGeneratedCase(db::Connection& conn, RecordObjectFactory& factory, const NAACCRInfo& layout,
                        const GeneratedFile& file, const GeneratedCase& shape);

} // namespace quendle::dataobjects::testkit
