/*
 * Holds the engine's table of error codes, each with a routine name and a text, looks codes up in
 * it, and tracks the last error of one instance. getEngineErrorMessage copies an entry's texts
 * into caller buffers with length limits, and exportErrorList writes the entries as CSV rows.
 * EngineErrorState keeps the last recorded code, its message text, and a flag saying whether
 * anything was recorded since beginCall. fail and failCatchAll record a code and then throw
 * EngineFailure. guarded in the header sends other exceptions through failCatchAll, so a more
 * specific code recorded earlier in the same call is kept.
 */
#include "edits_engine/base/EngineErrors.h"

#include <cstdio>
#include <cstring>

namespace trelka {

namespace {

// After the leading 0 and negative codes, entries run in rising code order and end with the 9999
// placeholder. exportErrorList leaves the placeholder out by its position, so a new entry must go
// before it. Lookup returns the first entry with a matching code, so a repeated code would hide
// its later entries. Keep each routine name and text within the header's stated limits of 49 and
// 101 characters.
const EngineErrorEntry kTable[] = {
    {0, "none", "No error; this is the default initialization value."},
    {-1, "EEi_SetLastEngineError", "An invalid error code was used by the engine programmer."},
    {-2, "bad mfID", "Invalid metafile mfID"},
    {-3, "unknown", "An undocumented error was thrown by the engine."},
    {37, "EEx_GetVersion", "Buffer is not large enough to receive version string."},
    {49, "EEi_ClearEditSetMap", "Failure to clear collection of edit sets"},
    {50, "MetaInit", "Failure to initialize metafile object"},
    {51, "EEi_FldNamebyLocalNum", "Failure to find field name by local number"},
    {52, "EEi_SetEditsMessagesCallback", "Failure to update edits messages callback function"},
    {53, "EEi_IntRunEdit", "Failure to run a component of an edit set"},
    {54, "EEi_CheckFlag", "Failure in EEi_CheckFlag"},
    {55, "EEi_GetChoiceTab", "Failure in EEi_GetChoiceTab"},
    {56, "EEi_ReadEdit", "Failure in EEi_ReadEdit"},
    {57, "EEi_GetEditMemo", "Failure in EEi_GetEditMemo"},
    {58, "EEi_IntRunEdit", "Invalid field index (fldidx)"},
    {59, "EEi_GetMemoSize", "Failure in EEi_GetMemoSize"},
    {60, "EEi_ReadEditMemo", "Failure in EEi_ReadEditMemo"},
    {61, "fmttext", "Failure in fmttext"},
    {62, "nextword", "Failure in nextword"},
    {63, "replicate", "Failure in replicate"},
    {64, "outchar", "Failure in outchar"},
    {65, "EEi_edengine", "Failure in EEi_edengine"},
    {66, "EEi_interpret", "Failure in EEi_interpret"},
    {67, "EEi_GetEditLogic", "Failure in EEi_GetEditLogic"},
    {68, "EEi_GetEditLogic", "Invalid edit set handle"},
    {69, "EEi_GetEditLogic", "Edit index out of range"},
    {101, "EEi_indexseek", "EEi_ReAllocLock failure for EEi_idxnode"},
    {102, "EEi_indexseek", "EEi_ReAllocLock failure for EEi_idxhdr"},
    {108, "EEi_indexseek", "EEi_ReAllocLock failure for EEi_array"},
    {202, "call_getvar", "EEi_GetVar failure"},
    {203, "call_getvar", "EEi_GetVar failure"},
    {204, "call_getvar", "EEi_GetVar failure"},
    {205, "call_getvar", "EEi_GetVar failure"},
    {206, "call_getvar", "EEi_GetVar failure"},
    {301, "EEi_LoadEditSet", "Error Seeking Memo"},
    {302, "EEi_LoadEditSet", "Error Seeking Memo"},
    {303, "EEi_LoadEditSet", "Memory allocation failed for EEi_IEDSetHnd (status=2)"},
    {304, "EEi_LoadEditSet", "Memory allocation falled for COMPPTRS (status=3)"},
    {305, "EEi_LoadEditSet", "Memory allocation failed for CompFldBufHnd (status=4)"},
    {306, "EEi_LoadEditSet", "Memory allocation failed for EditNameBufHnd (status=4)"},
    {307, "several functions", "Invalid edit set handle"},
    {308, "EEi_EditOptions", "Invalid edit index"},
    {309, "EEi_EditOptions", "Failure in EEi_EditOptions"},
    {311, "EEi_RunSingle", "Invalid edit set handle"},
    {312, "EEi_RunSingle", "Invalid field index (fldidx == -1L)"},
    {313, "several functions", "Invalid message index"},
    {314, "several functions", "Message indexing starts at 1"},
    {315, "several functions", "Handle is invalid (structure is not an edit set)"},
    {316, "EEi_GetEditCounts", "Failure to get edit counts"},
    {317, "EEi_GetEditSetInfo", "Failure to get edit set information"},
    {320, "EEi_CheckFlag", "Flagno out of range"},
    {321, "EEi_GetMessageText", "Message number out of range"},
    {322, "EEi_SetFlag", "Flag number out of range"},
    {323, "EEi_GetEditCounts", "Index into edit set is invalid"},
    {408, "EEi_GetEditHandle", "Failure in EEi_GetEditHandle"},
    {409, "EEi_GetEditMemo", "Error on Seek"},
    {410, "EEi_GetEditMemo", "Edit too big"},
    {411, "EEi_ReadEditMemo", "Error on Seek"},
    {412, "EEi_ReadEditMemo", "Edit too big"},
    {416, "EEi_GetEditInfoEx", "Index is out of range"},
    {417, "EEi_GetEditSetName", "Index is out of range"},
    {418, "EEi_GetMessageTextEx", "Failure to get message text"},
    {419, "EEi_GetEditInfoEx", "Failure to get edit info"},
    {420, "EEi_GetEditText", "Failure to get edit text"},
    {421, "EEi_GetEditInfo", "Failure to get edit info"},
    {422, "EEi_GetEditName", "Failure to get edit name"},
    {423, "EEi_GetEditSetCount", "Failure to get count of edits sets"},
    {424, "EEi_GetEditSetHandle", "Failure to get edit set handle"},
    {425, "EEi_GetEditSetName", "Failure to get edit set name"},
    {426, "EEi_GetEditSetSize", "Failure to get edit set size"},
    {427, "EEi_GetMessageCount", "Failure to get message count"},
    {428, "EEi_GetMessageText", "Failure to get message text"},
    {429, "EEi_GetRecordLayoutCount", "Failure to get count of record layouts"},
    {430, "EEi_GetRecordLayoutField", "Failure to get record layout field"},
    {431, "EEi_GetRecordLayoutInit", "Failure to initialize record layout"},
    {432, "EEi_GetRecordLayoutName", "Failure to get record layout name"},
    {433, "EEi_GetVar", "Failure in EEi_GetVar"},
    {434, "EEi_GetVarSize", "Failure in EEi_GetVarSize"},
    {435, "EEi_OptInitRecordLayout", "Failure in EEi_OptInitRecordLayout"},
    {436, "EEi_InitChoices", "Failure to initialize choice list"},
    {437, "EEi_InitFieldChoices", "Failure to initialize field choices"},
    {438, "EEi_LoadEditSet", "Failure to load edit set"},
    {439, "EEi_LocalNumFromHnd", "Failure to obtain local number from handle"},
    {440, "EEi_RecWriteClear", "Failure to clear record write flag"},
    {441, "EEi_RecWritten", "Failure to obtain test results of record write flags"},
    {442, "EEi_RetrieveRecord", "Failure to retrieve record"},
    {443, "EEi_RunBatch", "Failure in EEi_RunBatch"},
    {444, "EEi_RunEditByName", "Failure to run edit by name"},
    {445, "EEi_RunSingle", "Failure in EEi_RunSingle"},
    {446, "EEi_SetFlag", "Failure in EEi_SetFlag"},
    {447, "EEi_SetRecord", "Invalid handle"},
    {448, "EEi_SetRecord", "Failure in EEi_SetRecord"},
    {449, "EEi_SetVar", "Failure in EEi_SetVar"},
    {450, "EEi_SetVarIndex", "Failure in EEi_SetVarIndex"},
    {451, "EEi_SumFlags", "Failure in EEi_SumFlags"},
    {452, "EEi_UpdateField", "Failure in EEi_UpdateField"},
    {453, "EEi_UpdateRecord", "Failure in EEi_UpdateRecord"},
    {454, "EEi_interpret", "Failure in EEi_interpret"},
    {455, "call", "Failure in function 'call'"},
    {456, "interp_block", "Failure in interp_block"},
    {457, "decl_var", "Failure in decl_var"},
    {458, "decl_constglob", "Failure in decl_constglob"},
    {459, "EEi_LocalPush", "Failure in EEi_LocalPush"},
    {460, "get_args", "Failure in get_args"},
    {461, "get_params", "Failure in get_params"},
    {463, "func_pop", "Failure in func_pop"},
    {464, "func_push", "Failure in func_push"},
    {465, "EEi_FindVar", "Failure in EEi_FindVar"},
    {466, "exec_if", "Failure in exec_if"},
    {467, "EEi_AllocMem", "Failure in EEi_AllocMem"},
    {468, "EEi_ReAllocMem", "Failure in EEi_ReAllocMem"},
    {469, "EEi_InitRecordLayout", "Failure in EEi_InitRecordLayout"},
    {472, "EEi_indexseek", "Failure in EEi_indexseek"},
    {473, "EEi_GetMessage", "Failure in EEi_GetMessage"},
    {474, "EEi_interpret", "Failure in EEi_interpret"},
    {475, "EEi_FldAccess", "Failure in EEi_FldAccess"},
    {476, "EEi_ValidDate", "Failure in EEi_ValidDate"},
    {477, "internal_call_lookup", "Failure in internal_call_lookup"},
    {478, "EEi_indexskip", "Failure in EEi_indexskip"},
    {479, "EEi_Tblreadrec", "Failure in EEi_Tblreadrec"},
    {480, "EEi_StrLookUp", "Failure in EEi_StrLookUp"},
    {481, "call_set_flag", "Failure in call_set_flag"},
    {482, "call_clear_all_flags", "Failure in call_clear_all_flags"},
    {483, "call_check_flag", "Failure in call_check_flag"},
    {484, "process_error_list", "Failure in process_error_list"},
    {485, "call_save_text", "Failure in call_save_text"},
    {486, "call_getche", "Failure in call_getche"},
    {487, "call_putch", "Failure in call_putch"},
    {488, "call_puts", "Failure in call_puts"},
    {489, "call_strlen", "Failure in call_strlen"},
    {490, "call_binlookup", "Failure in call_binlookup"},
    {491, "call_putfield", "Failure in call_putfield"},
    {492, "call_copyrecord", "Failure in call_copyrecord"},
    {493, "EEi_writefield", "Failure in EEi_writefield"},
    {494, "EEi_generalizeDate", "Failure in EEi_generalizeDate"},
    {495, "call_getfield", "Failure in call_getfield"},
    {496, "call_empty", "Failure in call_empty"},
    {497, "call_recordempty", "Failure in call_recordempty"},
    {498, "call_val", "Failure in call_val"},
    {499, "call_error_text", "Failure in call_error_text"},
    {500, "call_error_msg", "Failure in call_error_msg"},
    {501, "call_trace", "Failure in call_trace"},
    {502, "call_inlist", "Failure in call_inlist"},
    {503, "call_setvar", "Failure in call_setvar"},
    {504, "call_nameexpr", "Failure in call_nameexpr"},
    {505, "call_val", "Invalid parameter passed to call_val (expecting CHAR)"},
    {506, "call_usr", "Failure in call_usr"},
    {507, "call_getnum", "Failure in call_getnum"},
    {508, "call_strcmp", "Failure in call_strcmp"},
    {509, "call_at", "Failure in call_at"},
    {510, "call_strcpy", "Failure in call_strcpy"},
    {511, "call_strcat", "Failure in call_strcat"},
    {512, "call_fmtstr", "Failure in call_fmtstr"},
    {513, "call_show", "Failure in call_show"},
    {514, "call_match", "Failure in call_match"},
    {515, "EEi_Inlist", "Failure in EEi_Inlist"},
    {516, "call_left", "Failure in call_left"},
    {517, "call_right", "Failure in call_right"},
    {518, "call_trim", "Failure in call_trim"},
    {519, "call_upperlower", "Failure in call_upperlower"},
    {520, "call_justified", "Failure in call_justified"},
    {521, "call_substr", "Failure in call_substr"},
    {522, "call_use", "Failure in call_use"},
    {523, "call_read", "Failure in call_read"},
    {601, "EEi_InitRecordLayout", "EEi_CompTbl.StartPos < 0L"},
    {602, "EEi_InitRecordLayout", "bufrecfound == 0"},
    {605, "Record Layout functions", "Buffer not found"},
    {606, "Record Layout functions", "Buffer had no fields."},
    {607, "EEi_FreeRecordLayout", "Failure to free record layout"},
    {608, "EEi_FieldOptions", "Failure in EEi_FieldOptions"},
    {609, "EEi_RecordLayoutOptions", "Failure in EEi_RecordLayoutOptions"},
    {703, "EEi_Init", "RMF Version is different from Edits Engine version"},
    {704, "EEi_Init", "Couldn't open _RE_EDSE.DBF"},
    {705, "EEi_Init", "Couldn't open _RE_BUFF.DBF"},
    {707, "EEi_Init", "Couldn't open _RE_CEDI.DBF"},
    {708, "EEi_Init", "Couldn't open _RE_DDIC.DBF"},
    {709, "EEi_Init", "Couldn't open _RE_ERMS.DBF"},
    {710, "EEi_Init", "Couldn't open metafile"},
    {711, "EEi_Exit", "Error Closing MetaFile"},
    {712, "EEi_Init", "RMF Corrupted. Ensure RMF copied in binary mode"},
    {713, "EEi_Init", "Unable to initialize objects in TMetaFile."},
    {714, "EEi_Exit", "Error closing edit sets."},
    {715, "EEi_Exit", "Error closing EEi_metaF.Stream"},
    {826, "EEi_GetChoices", "Failure to build choice list"},
    {900, "EEi_intClearAllFlags", "Array bounds error"},
    {901, "EEi_intCountFlags", "Array bounds error"},
    {902, "EEi_InitChoices", "Invalid file name"},
    {903, "EEi_InitChoices", "Invalid index"},
    {904, "EEi_InitChoices", "Error on read"},
    {920, "EEi_FieldHandle", "Failure to obtain field handle."},
    {921, "EEi_FieldHandleByLocal", "Failure to obtain field handle."},
    {922, "EEi_FieldName", "Failure to obtain field name."},
    {925, "EEi_Free", "Failure to lock/unlock memory"},
    {926, "EEi_FreeChoices", "Failure to free choice list"},
    {927, "EEi_indexcleanup", "Failure to free memory allocated by index access"},
    {928, "EEi_FreeRecord", "Failure to free memory allocated for a record"},
    {1000, "EEi_GetEngineErrorMessage", "An invalid error code was passed to EEi_GetErrorMessage"},
    {1001, "EEi_GetVar", "Variable not found"},
    {1002, "EEi_GetVarIndex", "Failure in EEi_GetVarIndex"},
    {1003, "EEi_GetVarSize", "Variable not found"},
    {2000, "various", "2000 series are syntax error codes"},
    {2001, "decl_var", "Out of memory"},
    {2002, "decl_var", "Semi-colon expected"},
    {2003, "decl_constglob", "Too many global variables"},
    {2004, "EEi_LocalPush", "Too many local variables"},
    {2005, "call", "Function undefined"},
    {2006, "get_params", "Token type expected"},
    {2007, "get_params", "Right (closing) parenthesis expected"},
    {2008, "func_pop", "Invalid index into function call stack (RET_NOCALL)"},
    {2009, "func_push", "Invalid index into function call stack (NEST_FUNC)"},
    {2010, "EEi_FindVar", "Not a variable"},
    {2011, "exec_do", "WHILE expected"},
    {2012, "exec_for", "Semi-colon expected"},
    {2013, "eval_exp5", "Right (closing) parenthesis expected"},
    {2014, "EEi_atom", "Function undefined"},
    {2015, "EEi_atom", "Quotation mark expected"},
    {2016, "EEi_atom", "Syntax error"},
    {2017, "EEi_GetToken", "Syntax error"},
    {2018, "not used", "this space for rent"},
    {2019, "EEi_locMetaTbl", "Table not found"},
    {2020, "get_hardtype", "Invalid token type"},
    {2021, "call_set_flag", "Left (opening) parenthesis expected"},
    {2022, "call_clear_all_flags", "Left (opening) parenthesis expected"},
    {2023, "call_check_flag", "Left (opening) parenthesis expected"},
    {2024, "call_check_flag", "Right (closing) parenthesis expected"},
    {2025, "call_check_flag", "Parameter error"},
    {2026, "process_error_list", "Left (opening) parenthesis expected"},
    {2027, "process_error_list", "Right (closing) parenthesis expected"},
    {2028, "process_error_list", "Parameter error"},
    {2029, "call_save_text", "Left (opening) parenthesis expected"},
    {2030, "call_puts", "Left (opening) parenthesis expected"},
    {2031, "call_puts", "Right (closing) parenthesis expected"},
    {2032, "call_puts", "Semi-colon expected"},
    {2033, "call_strlen", "Left (opening) parenthesis expected"},
    {2034, "call_binlookup", "Right (closing) parenthesis expected"},
    {2035, "call_binlookup", "Table not found"},
    {2036, "call_putfield", "App field required (APPFIELD_REQD)"},
    {2037, "call_putfield", "Right (closing) parenthesis expected"},
    {2038, "call_getfield", "App field required (APPFIELD_REQD)"},
    {2039, "call_getfield", "Right (closing) parenthesis expected"},
    {2040, "call_getfield", "Out of memory"},
    {2041, "call_empty", "Left (opening) parenthesis expected"},
    {2042, "call_recordempty", "Left (opening) parenthesis expected"},
    {2043, "call_val", "Left (opening) parenthesis expected"},
    {2044, "call_error_text", "Left (opening) parenthesis expected"},
    {2045, "call_error_msg", "Left (opening) parenthesis expected"},
    {2046, "call_trace", "Left (opening) parenthesis expected"},
    {2047, "call_inlist", "Right (closing) parenthesis expected"},
    {2048, "call_setvar", "Right (closing) parenthesis expected"},
    {2049, "call_getvar", "Right (closing) parenthesis expected"},
    {2050, "call_print", "Right (closing) parenthesis expected"},
    {2051, "call_print", "Semi-colon expected"},
    {2052, "call_usr", "Left (opening) parenthesis expected"},
    {2053, "call_usr", "Right (closing) parenthesis expected"},
    {2054, "call_usr", "No function assigned"},
    {2055, "call_strcmp", "Right (closing) parenthesis expected"},
    {2056, "call_at", "Right (closing) parenthesis expected"},
    {2057, "call_strcpy", "Not a variable (destination of strcpy)"},
    {2058, "call_strcpy", "Right (closing) parenthesis expected"},
    {2059, "call_strcpy", "Source overrun"},
    {2060, "call_strcat", "Not a variable (destination of strcat)"},
    {2061, "call_strcat", "Right (closing) parenthesis expected"},
    {2062, "call_strcat", "Source overrun"},
    {2063, "call_fmtstr", "Not a variable (destination of fmtstr)"},
    {2064, "call_fmtstr", "Source overrun"},
    {2065, "call_left", "Out of memory"},
    {2066, "call_right", "Out of memory"},
    {2067, "call_trim", "Out of memory"},
    {2068, "call_upperlower", "Out of memory"},
    {2069, "call_substr", "Right (closing) parenthesis expected"},
    {2070, "call_substr", "Out of memory"},
    {2071, "internal_call_lookup", "Parameter error"},
    {2072, "internal_call_lookup", "Comma expected"},
    {2073, "EEi_GetHardToken", "SYNTAX error"},
    {2074, "EEi_GetHardToken", "UNBAL_PARENS error"},
    {2075, "EEi_GetHardToken", "NO_EXP error"},
    {2076, "EEi_GetHardToken", "EQUALS_EXPECTED error"},
    {2077, "EEi_GetHardToken", "NOT_VAR error"},
    {2078, "EEi_GetHardToken", "PARAM_ERR error"},
    {2079, "EEi_GetHardToken", "SEMI_EXPECTED error"},
    {2080, "EEi_GetHardToken", "UNBAL_BRACES error"},
    {2081, "EEi_GetHardToken", "FUNC_UNDEF error"},
    {2082, "EEi_GetHardToken", "TYPE_EXPECTED error"},
    {2083, "EEi_GetHardToken", "NEST_FUNC error"},
    {2084, "EEi_GetHardToken", "RET_NOCALL error"},
    {2085, "EEi_GetHardToken", "PAREN_EXPECTED error"},
    {2086, "EEi_GetHardToken", "WHILE_EXPECTED error"},
    {2087, "EEi_GetHardToken", "QUOTE_EXPECTED error"},
    {2088, "EEi_GetHardToken", "NOT_TEMP error"},
    {2089, "EEi_GetHardToken", "TOO_MANY_LVARS error"},
    {2090, "EEi_GetHardToken", "TOO_MANY_GVARS error"},
    {2091, "EEi_GetHardToken", "COMMA_EXPECTED error"},
    {2092, "EEi_GetHardToken", "BRACK_EXPECTED error"},
    {2093, "EEi_GetHardToken", "OUT_OF_MEMORY error"},
    {2094, "EEi_GetHardToken", "APPFIELD_REQD error"},
    {2095, "EEi_GetHardToken", "TABLE_NOT_FOUND error"},
    {2096, "EEi_GetHardToken", "NO_FUNCTION_ASSIGNED error"},
    {2097, "EEi_GetHardToken", "SOURCE_OVERRUN error"},
    {3000, "EEi_AllocMem", "Memory full - could not enlarge EEi_alloc"},
    {3001, "EEi_AllocMem", "Failed: Out of memory"},
    {3002, "EEi_ReAllocMem", "Failed: Out of memory"},
    {9000, "EEi_ExportErrorList", "Failure to export list of engine errors"},
    {9999, "none", "End-of-list placeholder"},
};

// Copies at most length characters of text into target and always ends target with a NUL, so
// target needs room for length + 1 bytes. A zero or negative length writes only the NUL. Example:
// text "Failure in fmttext" (18 characters) with length 10 copies "Failure in" and puts the NUL at
// target[10].
void copyLimited(char* target, const char* text, int32_t length) {
    size_t n = std::strlen(text);
    // The signed length becomes a size only after the sign check, so a negative value cannot turn
    // into a huge unsigned limit.
    size_t limit = length > 0 ? static_cast<size_t>(length) : 0;
    if (n > limit) n = limit;
    std::memcpy(target, text, n);
    target[n] = '\0';
}

}  // namespace

// The span covers the whole array, including the 9999 placeholder. It stays valid for the life of
// the program because the table has static storage.
std::span<const EngineErrorEntry> engineErrorTable() { return kTable; }

// Scans every entry in order, the placeholder included, so 9999 is found. Returns a pointer into
// the static table, or nullptr when no entry has the code.
const EngineErrorEntry* findEngineError(int32_t code) {
    for (const auto& e : kTable)
        if (e.code == code) return &e;
    return nullptr;
}

// Fills message, and function when it is given, with the entry's texts for code. Returns 0 on
// success and 1000 when the code is unknown; 1000 is the table's own code for an invalid code
// passed here. Both copies go through copyLimited, so each buffer must hold its length plus one
// byte.
int32_t getEngineErrorMessage(int32_t code, char* message, int32_t messageLength, char* function,
                              int32_t functionLength) {
    const EngineErrorEntry* e = findEngineError(code);
    // The unknown-code check comes before the buffer check. So an unknown code with a null message
    // buffer still returns 1000 instead of throwing.
    if (!e) return 1000;
    // A known code with a null message buffer raises InvalidArgument. guarded rethrows this
    // unchanged, so it never becomes an engine failure.
    if (!message) throw InvalidArgument("message buffer");
    copyLimited(message, e->message, messageLength);
    // The function buffer is optional. When it is null, only the message is written and
    // functionLength is ignored.
    if (function) copyLimited(function, e->function, functionLength);
    return 0;
}

// Writes one CSV row per entry in table order: the code, then the quoted routine name, then the
// quoted text. Example row: 37,"EEx_GetVersion","Buffer is not large enough to receive version
// string.". Returns 0 on success. Returns 9000, the table's export failure code, when the file
// cannot be opened, a row cannot be written, or the close fails.
int32_t exportErrorList(const char* path) {
    // Binary mode writes the explicit \r\n line ends unchanged instead of letting text mode
    // translate them. Opening with "wb" also empties any existing file at the path.
    std::FILE* f = std::fopen(path ? path : "EditErrs.csv", "wb");
    if (!f) return 9000;
    bool ok = true;
    auto table = engineErrorTable();
    // The i + 1 < size bound stops one entry short of the end, so the 9999 placeholder row is left
    // out. The ok test ends the loop at the first failed write.
    for (size_t i = 0; i + 1 < table.size() && ok; ++i) {
        const auto& e = table[i];
        // fprintf returns a negative count on an output error. Every row prints at least a digit
        // and its separators, so a result of zero or less can only mean the write failed.
        ok = std::fprintf(f, "%d,\"%s\",\"%s\"\r\n", e.code, e.function, e.message) > 0;
    }
    // The file is closed even after a failed write. A failed close also counts as failure, since
    // buffered rows may not have reached the file.
    if (std::fclose(f) != 0) ok = false;
    return ok ? 0 : 9000;
}

// Sets the current-call flag first, even when the code repeats the last one, so failCatchAll sees
// that this call already recorded something. A repeated code changes nothing else, and on a fresh
// state record(0) leaves the text empty. A known new code replaces both the code and the text. An
// unknown code sets the last error to -1 and leaves the text as it was. Example: after 433,
// record(99999) gives last error -1, with "Failure in EEi_GetVar" still as the text.
void EngineErrorState::record(int32_t code) {
    recordedThisCall_ = true;
    if (code == lastError_) return;
    // A code becomes the last error only if the table has it. So lastError holds either a table
    // code or -1.
    if (const EngineErrorEntry* e = findEngineError(code)) {
        messageText_ = e->message;
        lastError_ = code;
    } else {
        lastError_ = -1;
    }
}

// The code is recorded before the throw, so the frame that catches EngineFailure can read it from
// lastError. The exception text carries only the routine name.
void EngineErrorState::fail(int32_t code, const char* routine) {
    record(code);
    throw EngineFailure(routine);
}

// Records code only if record has not run since the last beginCall. If beginCall is skipped at the
// start of a call, the flag stays set from an earlier call and this fallback code is dropped.
void EngineErrorState::recordIfNone(int32_t code) {
    if (!recordedThisCall_) record(code);
}

// guarded calls this for any exception that is not InvalidArgument, including an EngineFailure
// already thrown by fail inside the body. Example: the body calls fail(433, "EEi_GetVar"), which
// records 433. guarded then calls failCatchAll(449, ...), and since the flag is set, 433 stays the
// last error. A new EngineFailure named after the outer routine is then raised.
void EngineErrorState::failCatchAll(int32_t code, const char* routine) {
    recordIfNone(code);
    throw EngineFailure(routine);
}

}  // namespace trelka
