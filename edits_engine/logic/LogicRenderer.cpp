#include "edits_engine/logic/LogicRenderer.h"

#include "edits_engine/logic/BuiltinTable.h"
#include "edits_engine/logic/LogicErrors.h"
#include "edits_engine/logic/TokenStream.h"

namespace trelka::logic {

size_t renderLogicLine(std::span<const uint8_t> logic, size_t pos, std::string& out,
                       const FieldNameLookup& fieldName) {
    for (;;) {
        if (pos >= logic.size() || logic[pos] == 0 || logic[pos] == code::kLineBreak) return pos;
        uint8_t c = logic[pos];
        if (c == code::kFunctionDef) {
            out += "funcdecl_";
            if (pos + 1 < logic.size()) out.push_back(static_cast<char>(logic[pos + 1]));
            pos += 2;
            continue;
        }
        RawToken t = decodeToken(logic, pos);
        switch (t.kind) {
        case TokenKind::Simple:
        case TokenKind::Flow:
            out += findToken(t.stored) ? findToken(t.stored)->text : std::string(1, static_cast<char>(t.stored));
            out += ' ';
            break;
        case TokenKind::Number:
        case TokenKind::Identifier:
            out.append(t.operand);
            out += ' ';
            break;
        case TokenKind::String:
            out += '"';
            out.append(t.operand);
            out += "\" ";
            break;
        case TokenKind::CharLiteral:
            out += '\'';
            out.append(t.operand);
            out += "' ";
            break;
        case TokenKind::Field:
            out += "#S\"";
            if (fieldName) out += fieldName(t.fieldNumber);
            out += "\" ";
            break;
        case TokenKind::Builtin:
            out.append(builtinName(t.functionNumber));
            break;
        case TokenKind::UserCall:
            out += "funccall_";
            out.push_back(static_cast<char>(logic[pos + 1]));
            break;
        case TokenKind::End:
        case TokenKind::FunctionDef:
            return pos;
        case TokenKind::Invalid:
            t.end = pos + 1;  // no token: step over the byte
            break;
        }
        pos = t.end;
    }
}

std::string renderLogic(std::span<const uint8_t> logic, std::string_view separator, const FieldNameLookup& fieldName) {
    std::string out;
    LogicHead head;
    try {
        head = readLogicHead(logic);
    } catch (const LogicError&) {
        return out;
    }
    if (head.empty) return out;
    size_t pos = head.bodyStart;
    while (pos < logic.size() && logic[pos] != 0) {
        pos = renderLogicLine(logic, pos, out, fieldName);
        out.append(separator);
        if (pos < logic.size() && logic[pos] == code::kLineBreak) ++pos;
    }
    return out;
}

}  // namespace trelka::logic
