#pragma once

namespace quendle::errnum {

// The error numbers the program raises and recognises, in one place: the run-time numbers of
// the VB family (as the logic engine's logs and rule authors know them), those of the data
// access layer, the report layer and the component layer. Numbers that belong to one message of
// one routine stay with that routine.
enum ErrorNumber : int {
    // Run-time errors
    InvalidProcedureCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    DivisionByZero = 11,
    TypeMismatch = 13,
    ExpressionTooComplex = 16,
    InternalError = 51,
    FileNotFound = 53,
    PathFileAccessError = 75,
    PathNotFound = 76,
    ObjectNotSet = 91,
    InvalidUseOfNull = 94,
    AutomationError = 440,
    WrongNumberOfArguments = 450,
    EntryPointNotFound = 453,
    KeyAlreadyExists = 457,
    PrinterError = 482,
    SyntaxError = 1002,
    ExpectedCloseParen = 1006,
    InvalidCharacter = 1032,
    UnterminatedString = 1033,
    ElementNotFound = 32811,
    // Data access
    NoCurrentRecord = 3021,   // "Either BOF or EOF is True, or the current record has been deleted ..."
    ItemNotFound = 3265,      // "Item cannot be found in the collection ..."
    ObjectClosed = 3704,      // "Operation is not allowed when the object is closed."
    ConnectionUnusable = 3709,
    GenericError = -2147467259, // the data access layer's unspecified error
    // Reports
    DataFieldNotSet = 8524,
    SectionTooTall = 8554,
    // Components: their own numbers start here
    ComponentErrorBase = -2147221504,
    // The database server's session of a connection ended under it (a restart, a failover, an
    // administrator ending it), or the server cannot be reached to open one again.
    ConnectionLost = ComponentErrorBase + 1,
    // The embedded database stayed locked by another program's write for longer than a
    // statement waits (SQLite busy).
    DatabaseBusy = ComponentErrorBase + 2,
    // A record a write needs is held by another user, is gone, or is no longer what the window
    // showed (another user disposed of it).
    RecordUnavailable = ComponentErrorBase + 3,
    // The database server broke the transaction for another's write to the same rows (a deadlock
    // or a serialization failure): nothing of it was saved.
    WriteConflict = ComponentErrorBase + 4,
};

} // namespace quendle::errnum
