#pragma once

#include "edits_engine/logic/testkit/LogicAssembler.h"
#include "edits_engine/testkit/MetafileWriter.h"

#include <QString>
#include <string>

namespace quendle::edits::testing {

// A metafile whose edit set kManyMessagesSet holds one edit, kSavesMany, over the record type
// (column 1 of layout kManyMessagesLayout, which has a second field), whose logic saves message 1 `times` times and passes:
// more messages than the engine keeps for a record.
inline const QString kManyMessagesLayout = QStringLiteral("MAIN");
inline const QString kManyMessagesSet = QStringLiteral("Many Messages");
inline const QString kSavesMany = QStringLiteral("SAVES MANY");
inline const QString kSavedText = QStringLiteral("Saved once more");

inline void writeManyMessagesMetafile(const QString& path, int times)
{
    trelka::testkit::MetafileBuilder b;
    b.addField({10, "RECTYPE", "Record Type", "RECTYPE", ""});
    b.addField({20, "NEXT", "Next Column", "NEXT", ""});
    b.addLayout({1, kManyMessagesLayout.toStdString(), {{10, "C", 1, 1}, {20, "C", 2, 1}}});
    b.addMessage(1, kSavedText.toStdString());
    std::string logic = trelka::logic::testkit::assembleLogicText("int i; for (i = 0; i < " + std::to_string(times) +
                                                                  "; i = i + 1) save_error_text(1); return pass;");
    while (!logic.empty() && logic.back() == '\0')
        logic.pop_back();
    b.addEdit({kSavesMany.toStdString(), 1, {10}, logic, "", ""});
    b.addEditSetOf(kManyMessagesSet.toStdString(), {kSavesMany.toStdString()});
    b.write(path.toStdString());
}

} // namespace quendle::edits::testing
