#pragma once

#include "platform/dataobjects/RecordText.h"

namespace quendle::dataobjects {
class RecordObject;
}

namespace quendle::records {

// The name key NAMEX of a patient or an abstract: the last name, ",", the first name, ",", and
// the first character of the middle name, each without its leading and trailing blanks. A Null
// part makes the key Null; a writer that counts a Null part as empty passes empty texts.
dataobjects::FieldValue nameKey(const dataobjects::FieldValue& last, const dataobjects::FieldValue& first,
                                const dataobjects::FieldValue& middle);

// The name key of the object's current row (LASTNAME, FIRSTNAME, MIDDLENAME as they are now).
dataobjects::FieldValue nameKey(const dataobjects::RecordObject& o);

} // namespace quendle::records
