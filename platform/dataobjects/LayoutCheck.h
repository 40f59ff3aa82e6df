#pragma once

#include "platform/dataobjects/LayoutRow.h"

#include <QStringList>
#include <vector>

namespace quendle::dataobjects {

// Structural checks of a record layout; returns one line per problem, empty when sound:
// - field count 1..500; names of 1 to 20 characters of [A-Za-z0-9_], unique without regard
//   to case; item numbers 1..9999, unique; EntrySequence unique;
// - long-text items ("X") at dictionary indexes 1..20 and in no table;
// - positioned items inside the type A record, not overlapping except an item and its parent
//   (which must be in the layout); dates 8 characters long;
// - record lengths 0 < I <= C <= A <= 32765; record-type, version and project-id columns
//   inside the type I record;
// - table numbers within the table counts (at most 2 patient, 2 tumour, 3 abstract tables);
//   every positioned item but long texts and the patient and tumour update dates in an
//   abstract table.
QStringList checkLayout(const std::vector<LayoutRow>& rows, const LayoutSettings& settings);

} // namespace quendle::dataobjects
