#pragma once

// The central sequence number (SeqNumCentr) of a new tumour of a case already on file, from the
// incoming abstract's behaviour, site, date of diagnosis and facility sequence number against
// the numbers the case's tumours carry.

#include <QString>
#include <QStringList>
#include <optional>

namespace quendle::linkage {

// What the rule reads of the incoming abstract (stored forms; nullopt: no value).
struct SequenceInput {
    std::optional<QString> BehaviorICDO3;
    std::optional<QString> PSite;
    std::optional<QString> DxDate; // yyyymmdd
    std::optional<QString> SeqNumHosp;
};

struct SequenceDecision {
    // Pending: the abstract waits (Status2 12); nothing is renumbered, no tumour added.
    // The rule's "no number" cases are pending too: a tumour is never stored without a number.
    enum class Kind { NewNumber, Pending };
    Kind kind = Kind::Pending;
    QString number; // two characters, for NewNumber
    // One existing tumour to renumber first (empty when none). Of "00" and "99" (or "60" and
    // "88") only one is renumbered, "00" ("60") when in use, so that no two tumours share a number.
    QString renumberFrom;
    QString renumberTo;
};

// inUse: the SeqNumCentr of every tumour of the case (Null ones left out). Throws AppError 13
// ("Type mismatch") when SeqNumHosp must be compared as a number and is neither blank nor one.
SequenceDecision ChooseTumorSequence(const SequenceInput& input, const QStringList& inUse);

} // namespace quendle::linkage
