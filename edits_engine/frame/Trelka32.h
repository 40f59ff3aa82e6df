#pragma once
// The exported interface of libTrelka32.so. Every export returns 0 on success, a positive
// engine error code, -2 for an invalid instance number (mfID) and -3 for a failure no code
// describes; a few return values of their own. The EE_ family works on instance 0, the EEx_
// family takes the instance number first.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TRELKA_BUILDING)
#define TRELKA_API __attribute__((visibility("default")))
#else
#define TRELKA_API
#endif

// Called with the user data given with it and a message text; its result is ignored.
typedef void (*EE_MessagesCallback)(intptr_t userData, const char* message);

// Instances and the frame.
TRELKA_API int32_t EEx_Init(int32_t* mfID, const char* path, char* version, intptr_t userData,
                            EE_MessagesCallback callback);
TRELKA_API int32_t EE_Init(const char* path, char* version);
TRELKA_API int32_t EEx_Exit(int32_t mfID);
TRELKA_API int32_t EE_Exit(void);
TRELKA_API int32_t EEx_SetEditsMessagesCallback(int32_t mfID, intptr_t userData, EE_MessagesCallback callback);
TRELKA_API int32_t EEx_GetLastEngineError(int32_t mfID);
// Entries are pointer-sized: each occupied position receives the instance's metafile path.
TRELKA_API int32_t EEx_GetOpenFileList(const char** list, int32_t entries);
TRELKA_API int32_t EEx_GetmfIDList(int32_t* list, int32_t entries);
TRELKA_API int32_t EEx_GetVersion(char* buffer, int32_t length);
TRELKA_API int32_t EEx_GetShowEditName(int32_t mfID, char* value);
TRELKA_API int32_t EEx_SetShowEditName(int32_t mfID, int32_t value);
TRELKA_API int32_t EEx_FreeEditSet(int32_t mfID, int32_t editSet);
TRELKA_API int32_t EE_FreeEditSet(int32_t editSet);
TRELKA_API int32_t EE_GetRecordPtr(int32_t record);

// The engine error table.
TRELKA_API int32_t EEerr_GetEngineErrorMessage(int32_t code, char* message, int32_t messageLength, char* function,
                                               int32_t functionLength);
TRELKA_API int32_t EEerr_ExportErrorList(const char* path);
TRELKA_API int32_t EEi_GetEngineErrorMessage(int32_t code, char* message, int32_t messageLength, char* function,
                                             int32_t functionLength);
TRELKA_API int32_t EEi_ExportErrorList(const char* path);

// Records.
TRELKA_API int32_t EEx_AllocRecord(int32_t mfID, int32_t length, int32_t* record);
TRELKA_API int32_t EE_AllocRecord(int32_t length, int32_t* record);
TRELKA_API int32_t EEx_FreeRecord(int32_t mfID, int32_t record);
TRELKA_API int32_t EE_FreeRecord(int32_t record);
TRELKA_API int32_t EEx_SetRecord(int32_t mfID, int32_t record, int32_t fill);
TRELKA_API int32_t EE_SetRecord(int32_t record, int32_t fill);
TRELKA_API int32_t EEx_UpdateRecord(int32_t mfID, int32_t record, const char* text);
TRELKA_API int32_t EE_UpdateRecord(int32_t record, const char* text);
TRELKA_API int32_t EEx_UpdateRecordEx(int32_t mfID, int32_t record, const char* text, int32_t start, int32_t length);
TRELKA_API int32_t EE_UpdateRecordEx(int32_t record, const char* text, int32_t start, int32_t length);
TRELKA_API int32_t EEx_RetrieveRecord(int32_t mfID, int32_t record, char* buffer);
TRELKA_API int32_t EE_RetrieveRecord(int32_t record, char* buffer);
TRELKA_API int32_t EEx_RecWritten(int32_t mfID, const char* layout, int32_t* written);
TRELKA_API int32_t EE_RecWritten(const char* layout, int32_t* written);
TRELKA_API int32_t EEx_RecWriteClear(int32_t mfID, const char* layout);
TRELKA_API int32_t EE_RecWriteClear(const char* layout);

// Record layouts and fields.
TRELKA_API int32_t EEx_GetRecordLayoutCount(int32_t mfID, int32_t* count);
TRELKA_API int32_t EE_GetRecordLayoutCount(int32_t* count);
TRELKA_API int32_t EEx_GetRecordLayoutName(int32_t mfID, int32_t number, char* name, int32_t* length);
TRELKA_API int32_t EE_GetRecordLayoutName(int32_t number, char* name, int32_t* length);
TRELKA_API int32_t EEx_InitRecordLayout(int32_t mfID, int32_t record, const char* layout);
TRELKA_API int32_t EE_InitRecordLayout(int32_t record, const char* layout);
TRELKA_API int32_t EEx_InitAltRecordLayout(int32_t mfID, int32_t record, const char* layout);
TRELKA_API int32_t EE_InitAltRecordLayout(int32_t record, const char* layout);
TRELKA_API int32_t EEx_FreeRecordLayout(int32_t mfID, const char* layout);
TRELKA_API int32_t EE_FreeRecordLayout(const char* layout);
TRELKA_API int32_t EEx_RecordLayoutOptions(int32_t mfID, const char* layout, int32_t* options);
TRELKA_API int32_t EE_RecordLayoutOptions(const char* layout, int32_t* options);
TRELKA_API int32_t EEx_GetRecordLayoutInit(int32_t mfID, const char* layout, int32_t* count);
TRELKA_API int32_t EE_GetRecordLayoutInit(const char* layout, int32_t* count);
TRELKA_API int32_t EEx_GetRecordLayoutField(int32_t mfID, int32_t* start, int32_t* localNumber, char* nameS,
                                            char* nameL, char* type, char* nameT, int32_t* length,
                                            int32_t* handle);
TRELKA_API int32_t EE_GetRecordLayoutField(int32_t* start, int32_t* localNumber, char* nameS, char* nameL,
                                           char* type, char* nameT, int32_t* length, int32_t* handle);
TRELKA_API int32_t EEx_FieldHandle(int32_t mfID, const char* name, const char* kind, const char* layout);
TRELKA_API int32_t EE_FieldHandle(const char* name, const char* kind, const char* layout);
TRELKA_API int32_t EEx_FieldHandleByLocal(int32_t mfID, int32_t localNumber, const char* layout);
TRELKA_API int32_t EE_FieldHandleByLocal(int32_t localNumber, const char* layout);
TRELKA_API int32_t EEx_FieldName(int32_t mfID, int32_t handle, const char* kind, char* name);
TRELKA_API int32_t EE_FieldName(int32_t handle, const char* kind, char* name);
TRELKA_API int32_t EEx_LocalNumFromHnd(int32_t mfID, int32_t handle);
TRELKA_API int32_t EE_LocalNumFromHnd(int32_t handle);
TRELKA_API int32_t EEx_FieldOptions(int32_t mfID, int32_t handle, int32_t* options);
TRELKA_API int32_t EE_FieldOptions(int32_t handle, int32_t* options);
TRELKA_API int32_t EEx_UpdateField(int32_t mfID, int32_t handle, const char* value, const char* format);
TRELKA_API int32_t EE_UpdateField(int32_t handle, const char* value, const char* format);

// Listing of the edit sets.
TRELKA_API int32_t EEx_GetEditSetCount(int32_t mfID, int32_t* count);
TRELKA_API int32_t EE_GetEditSetCount(int32_t* count);
TRELKA_API int32_t EEx_GetEditSetName(int32_t mfID, int32_t number, char* name);
TRELKA_API int32_t EE_GetEditSetName(int32_t number, char* name);

// Choice lists.
TRELKA_API int32_t EEx_InitChoices(int32_t mfID, const char* table, const char* startKey, uint8_t* widths,
                                   int32_t* totalWidth, int32_t* entries);
TRELKA_API int32_t EE_InitChoices(const char* table, const char* startKey, uint8_t* widths, int32_t* totalWidth,
                                  int32_t* entries);
TRELKA_API int32_t EEx_InitFieldChoices(int32_t mfID, int32_t localNumber, const char* startKey, uint8_t* widths,
                                        int32_t* totalWidth, int32_t* entries);
TRELKA_API int32_t EE_InitFieldChoices(int32_t localNumber, const char* startKey, uint8_t* widths,
                                       int32_t* totalWidth, int32_t* entries);
TRELKA_API int32_t EEx_GetChoices(int32_t mfID, char* rows, int32_t direction, int32_t wanted, int32_t* written);
TRELKA_API int32_t EE_GetChoices(char* rows, int32_t direction, int32_t wanted, int32_t* written);
TRELKA_API int32_t EEx_FreeChoices(int32_t mfID);
TRELKA_API int32_t EE_FreeChoices(void);

// Named engine variables.
TRELKA_API int32_t EEx_GetVar(int32_t mfID, const char* name, char* value);
TRELKA_API int32_t EE_GetVar(const char* name, char* value);
TRELKA_API int32_t EEx_GetVarIndex(int32_t mfID, const char* name, int32_t index, char* value);
TRELKA_API int32_t EE_GetVarIndex(const char* name, int32_t index, char* value);
TRELKA_API int32_t EEx_GetVarSize(int32_t mfID, const char* name, int32_t* size);
TRELKA_API int32_t EE_GetVarSize(const char* name, int32_t* size);
TRELKA_API int32_t EEx_SetVar(int32_t mfID, const char* name, const char* value);
TRELKA_API int32_t EE_SetVar(const char* name, const char* value);
TRELKA_API int32_t EEx_SetVarIndex(int32_t mfID, const char* name, const char* value, int32_t index);
TRELKA_API int32_t EE_SetVarIndex(const char* name, const char* value, int32_t index);

#ifdef __cplusplus
}
#endif
