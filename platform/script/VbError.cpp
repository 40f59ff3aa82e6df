#include "platform/script/VbError.h"

namespace quendle::vb {

QString errorText(int number)
{
    switch (number) {
    case InvalidProcedureCall: return QStringLiteral("Invalid procedure call or argument");
    case OutOfMemory: return QStringLiteral("Out of memory");
    case Overflow: return QStringLiteral("Overflow");
    case SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case DivisionByZero: return QStringLiteral("Division by zero");
    case TypeMismatch: return QStringLiteral("Type mismatch");
    case ExpressionTooComplex: return QStringLiteral("Expression too complex");
    case InternalError: return QStringLiteral("Internal error");
    case InvalidUseOfNull: return QStringLiteral("Invalid use of Null");
    case WrongNumberOfArguments:
        return QStringLiteral("Wrong number of arguments or invalid property assignment");
    case KeyAlreadyExists: return QStringLiteral("This key is already associated with an element of this collection");
    case SyntaxError: return QStringLiteral("Syntax error");
    case ExpectedCloseParen: return QStringLiteral("Expected ')'");
    case InvalidCharacter: return QStringLiteral("Invalid character");
    case UnterminatedString: return QStringLiteral("Unterminated string constant");
    case ElementNotFound: return QStringLiteral("Element not found");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

AppError error(int number, const QString& source)
{
    return AppError(number, source, errorText(number));
}

void raise(int number, const QString& source)
{
    throw error(number, source);
}

} // namespace quendle::vb
