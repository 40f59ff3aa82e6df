#pragma once
// Edit sets of an instance and their runs: loading a set by name, running its edits over the
// bound records with the interpreter, the message list, the record flags, and the texts of
// edits. The class is also the interpreter's LogicHost over the instance's records, fields
// and tables.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "edits_engine/logic/Interpreter.h"
#include "edits_engine/logic/LogicHost.h"
#include "edits_engine/logic/TextArena.h"
#include "edits_engine/logic/UserSlots.h"
#include "edits_engine/storage/MetaDirectory.h"

namespace trelka {

class TMetaFile;

// Run flags and option bits.
namespace runflag {
inline constexpr int32_t kSkipEmpty = 1;
inline constexpr int32_t kSkipFailed = 2;
inline constexpr int32_t kAllEditsOfField = 4;
inline constexpr int32_t kSuppressWarnings = 128;
inline constexpr int32_t kSuppressed = 8;
inline constexpr int32_t kNoOwnBits = 512;
}  // namespace runflag

// Edit status bits.
namespace editstatus {
inline constexpr uint8_t kPassed = 0x01, kFailed = 0x02, kWarned = 0x04, kFieldOff = 0x08, kSkippedEmpty = 0x10,
                         kSkippedFailed = 0x20, kWarningSuppressed = 0x40;
}

struct CompEdit {
    std::string name;
    int8_t fieldCount = 0;
    uint8_t status = 0;
    int32_t options = runflag::kNoOwnBits;
    int32_t errors = 0;
    int32_t warnings = 0;
    int32_t skips = 0;           // negative: the negated local number of a missing field
    int32_t firstField = 0;      // position in the set's field references
    int32_t message = 0;
    uint32_t recordPos = 0;      // column 0 of its edit record
    bool held = false;           // logic held in the set
    uint32_t logicStart = 0;     // in the set's logic buffer
    uint32_t logicLength = 0;
};

struct EditSet {
    std::string name;
    std::vector<CompEdit> edits;
    std::vector<int32_t> fields;  // field-table positions; -1 for a missing field
    std::vector<uint8_t> logic;   // held logic of the edits, each followed by a NUL
    size_t logicCapacity = 0;     // size the set's record gives its logic buffer
    int32_t lastFlags = 0;
    int32_t lastField = 0;
};

// The message record of one edit: [0] message number, [1..99] local field numbers, [100] the
// date part code.
using RunFrame = std::array<int32_t, 101>;

class EditEngine final : public logic::LogicHost,
                         private logic::EditRunHooks,
                         private logic::RecordHooks,
                         private logic::TableHooks {
public:
    static constexpr int32_t kEditSetTag = 10;
    static constexpr int32_t kMaxMessages = 400;
    static constexpr int32_t kFlagCount = 1002;
    static constexpr size_t kMessageMax = 255;
    static constexpr size_t kEngineTextMax = 327;
    static constexpr size_t kMaxMemo = 9999;
    // Tokens one edit may read before it is stopped as endless.
    static constexpr uint64_t kDefaultTokenBudget = 50'000'000;

    explicit EditEngine(TMetaFile& instance);
    ~EditEngine() override;

    // Edit sets -----------------------------------------------------------------------------
    int32_t loadEditSet(int32_t& handle, std::string_view name, int32_t& status, int32_t option);
    EditSet* set(int32_t handle);  // null unless the handle is an edit set's; statuses settled
    int32_t getEditSetSize(int32_t handle, int32_t& count);
    int32_t getEditSetInfo(int32_t handle, std::string& name, int32_t& count, int32_t& flags, int32_t& field);
    int32_t getEditName(int32_t handle, int32_t index, std::string& name);
    int32_t getEditHandle(int32_t handle, int32_t& index, std::string_view name);
    int32_t getEditInfoEx(int32_t handle, int32_t index, std::string* name, int32_t& fieldCount, int32_t& status,
                          int32_t& options, int32_t& errors, int32_t& warnings, int32_t& skips);
    int32_t getEditCounts(int32_t handle, int32_t index, int32_t& fieldCount, int32_t& errors, int32_t& warnings,
                          int32_t& skips);
    int32_t getEditInfo(int32_t handle, int32_t index, std::string_view templateText, std::string& out, size_t n);
    int32_t editOptions(int32_t handle, int32_t index, int32_t& value);
    std::string fieldNameByLocal(int32_t localNumber);

    // Edit texts: kind 1 help, 2 description; mode 0 length only, 1 formatted, else copied.
    int32_t getEditText(int32_t handle, int32_t index, int32_t width, int32_t bufferLength, int32_t& length,
                        char* buffer, int32_t mode, int32_t kind);
    int32_t getEditLogic(int32_t handle, int32_t index, int32_t bufferLength, std::string_view separator,
                         int32_t& length, char* buffer);
    int32_t getEncodedEdit(int32_t handle, int32_t index, char* buffer, int32_t length, char* name,
                           int32_t nameLength);

    // Runs ----------------------------------------------------------------------------------
    int32_t runBatch(int32_t handle, int32_t flags, int32_t& messages, intptr_t userData,
                     void (*callback)(intptr_t, const char*));
    int32_t runSingle(int32_t handle, int32_t localNumber, int32_t flags, int32_t& messages, intptr_t userData,
                      void (*callback)(intptr_t, const char*));
    int32_t runEditByName(std::string_view name, intptr_t userData, void (*callback)(intptr_t, const char*));
    logic::Interpreter& interpreter() { return interpreter_; }

    // Messages ------------------------------------------------------------------------------
    int32_t messageCount() const { return messageCount_; }
    int32_t getMessageText(std::string& type, int32_t number, std::string& text, int32_t length);
    int32_t getMessageTextEx(std::string& type, int32_t number, std::string& text, int32_t length, int32_t& outNumber,
                             int32_t& setHandle, int32_t& editIndex, std::string& editName, int32_t& fieldCount);
    int32_t getEditSetHandle(int32_t number, int32_t& setHandle, int32_t& editIndex, int32_t* outNumber);
    int32_t addMessage(std::string_view text, int type, int32_t number);
    void clearMessages();
    // Builds the text of a frame's message (mode 2) or template (frame number -1).
    std::string getMessage(RunFrame frame, size_t n);

    // Flags ---------------------------------------------------------------------------------
    int32_t checkFlag(int32_t& value, int32_t flag);
    int32_t setFlagExport(int32_t flag, int32_t value);
    int32_t clearAllFlagsExport();
    int32_t countFlags(int32_t& count);
    int32_t sumFlags(int32_t& sum);
    int32_t intGetFlag(int32_t flag) const;
    int32_t intSetFlag(int32_t flag, int32_t value);
    int32_t intIncrementFlag(int32_t flag);

    // LogicHost -----------------------------------------------------------------------------
    std::string fieldTokenText(int32_t fieldNumber) override;
    int32_t today() override;
    logic::TextArena& textArena() override { return arena_; }
    void beginInterpretation() override;
    void endInterpretation() override;
    std::string fieldValue(int32_t fieldNumber) override;
    int32_t fieldLength(int32_t fieldNumber) override;
    bool lastAccessWasDate() override;
    int32_t blankDateIndicator() override;
    void clearDateStatus() override;
    int32_t dateStatus() override;
    bool lastDateWithoutDay() override;
    void setLastDateStatus(int32_t status) override;
    logic::EngineVariables* engineVariables() override;
    logic::EditRunHooks* editRun() override { return this; }
    logic::UserSlots* userSlots() override { return &slots_; }
    logic::RecordHooks* records() override { return this; }
    logic::TableHooks* tables() override { return this; }

private:
    struct Message {
        int32_t editIndex = 0;
        std::string text;
        int32_t number = 0;
        int type = 0;
        bool stored = false;
    };
    struct EditRecord {  // the current edit record read from "_re_cedi.dbf"
        std::string name;
        int32_t message = 0;
        int32_t memo[4] = {};  // logic, description, help, field list
    };

    // EditRunHooks
    void setFlag(int32_t flag, int32_t value) override { intSetFlag(flag, value); }
    void clearAllFlags() override { flags_.fill(0); }
    int32_t getFlag(int32_t flag) override { return intGetFlag(flag); }
    void incrementFlag(int32_t flag) override { intIncrementFlag(flag); }
    bool warningsSuppressed() override { return suppressWarnings_; }
    void addNumberedMessage(int32_t number, int kind) override;
    void addTextMessage(std::string_view text) override;
    void setMessageNumber(int32_t number) override { currentMessage_ = number; }
    void setErrorText(std::string_view text) override;
    // RecordHooks
    std::optional<std::string> fieldText(int32_t fieldNumber, std::optional<int32_t> layout) override;
    bool putField(int32_t fieldNumber, std::string_view value, std::optional<int32_t> layout) override;
    int32_t layoutNumber(std::string_view name) override;
    void copyRecord(std::string_view destinationLayout, std::string_view sourceLayout) override;
    int32_t recordEmpty(int32_t layout) override;
    // TableHooks
    std::optional<int32_t> binLookup(logic::Interpreter& in, std::string_view table, int32_t row,
                                     int32_t column) override;
    int32_t lookup(logic::Interpreter& in, std::string_view value, std::string_view table, int32_t start,
                   int32_t length, int kind) override;
    int32_t lookupQualified(logic::Interpreter& in, std::string_view value, std::string_view tableAndField) override;
    void use(logic::Interpreter& in, std::string_view table) override;
    int32_t read(logic::Interpreter& in, std::optional<int32_t> recordNumber) override;

    void releaseSet(int32_t handle);
    void refreshStatuses();
    // Field options only mark the statuses stale: a run of option calls costs one refresh, made
    // before anything reads or resets a status again.
    void settleStatuses();
    int32_t loadFromMetafile(std::string_view name, int32_t& status, int32_t option);
    void resetSet(EditSet& s);
    int32_t runEdit(EditSet& s, CompEdit& e, int32_t flags, int32_t failures);
    int32_t interpretHeld(const EditSet& s, const CompEdit& e);
    int32_t interpretText(std::span<const uint8_t> logic);
    void addEditMessage(int32_t result, const RunFrame& frame);
    int32_t fieldPosition(int32_t localNumber);  // main layout preferred, else alternate
    std::string placeholderText(char letter, int32_t position, const RunFrame& frame,
                                const std::array<int32_t, 100>& fieldsOf);
    std::string fieldValueText(int32_t handle);
    std::string messageSource(int32_t number, bool& found);
    // Edit records and memos.
    void readEdit(uint32_t position);
    std::optional<std::string> editMemo(int32_t block, int32_t seekCode, int32_t sizeCode, const char* routine);
    void readEditMemos(RunFrame& frame);
    const DirectoryEntry* cedi() const;
    // The logic work text with its NUL, as the interpreter reads stored logic.
    std::span<const uint8_t> workLogic() const {
        return {reinterpret_cast<const uint8_t*>(workText_.c_str()), workText_.size() + 1};
    }

    struct RunScope;

    TMetaFile& m_;
    logic::TextArena arena_;
    logic::UserSlots slots_;
    logic::Interpreter interpreter_{*this};
    std::map<int32_t, std::unique_ptr<EditSet>> sets_;

    std::vector<Message> messages_;
    int32_t messageCount_ = 0;
    std::array<int32_t, kFlagCount> flags_{};

    // Run state.
    CompEdit* currentEdit_ = nullptr;
    int32_t currentEditIndex_ = 0;
    std::string currentEditName_;
    int32_t currentErrorCount_ = 0;  // %K
    int32_t lastRunSet_ = 0;
    bool suppressWarnings_ = false;
    bool statusesStale_ = false;
    RunFrame frame_{};
    bool haveFrame_ = false;
    int32_t currentMessage_ = 0;
    EditRecord record_;
    std::string workText_;  // the last memo read

    // Tables of use/read.
    std::optional<OpenTable> readTable_;
    int32_t readRecordNumber_ = 0;
    std::unordered_map<int32_t, std::string> messageTexts_;  // the message table is read-only
};

}  // namespace trelka
