/*
 * Holds the program-wide edit state in one function-local static, resets it by assigning a fresh
 * EditState, and decodes stored record bytes on first read.
 */
#include "main/edits/EditState.h"

#include "platform/text/Windows1252.h"

namespace quendle::edits {

const QString& EditsRecordText::text() const
{
    if (m_pending) {
        m_text = text::DecodeWindows1252(m_bytes);
        m_bytes.clear();
        m_pending = false;
    }
    return m_text;
}

EditState& editState()
{
    static EditState state;
    return state;
}

void resetEditState()
{
    editState() = EditState{};
}

} // namespace quendle::edits
