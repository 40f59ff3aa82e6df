/* A stand-in staging library for the loader's tests: fixed answers, the exports and argument
   conventions the loader binds. */
#include <stdint.h>
#include <string.h>

static void put(char* buf, int32_t len, const char* text)
{
    int32_t n = (int32_t)strlen(text);
    memcpy(buf, text, (size_t)(n < len ? n : len));
}

int32_t CStage_VB_get_version(char* buf, int32_t len) { put(buf, len, "TESTLIB 1.0"); return 0; }

int32_t CStage_VB_calculate(void* record)
{
    char* r = (char*)record;
    /* Echo the site into the T text, flags 0x80 little-endian, a two-line message. */
    memcpy(r + 49, r + 4, 5);
    memcpy(r + 173, "T1 ", 3);
    r[200] = (char)0x80;
    put(r + 204, 2000, "line one\nline two");
    return 0;
}

int32_t CStage_VB_get_schema_number(const char* site, const char* hist)
{
    return strcmp(site, "C504") == 0 && strcmp(hist, "8500") == 0 ? 7 : 0;
}

int32_t CStage_VB_get_number_of_rows(int32_t schema, int32_t table) { return schema == 7 ? table + 1 : 0; }
int32_t CStage_VB_get_schema_name(int32_t schema, char* buf, int32_t len) { put(buf, len, schema == 7 ? "Test schema" : ""); return 0; }
int32_t CStage_VB_get_table_pattern(int32_t schema, int32_t table, char* buf, int32_t len) { (void)schema; (void)table; put(buf, len, "1-1-0"); return 0; }

int32_t CStage_VB_get_code_string(int32_t schema, int32_t table, int32_t row, int32_t col, char* buf, int32_t len)
{
    (void)schema; (void)table; (void)col;
    if (row == 2)
        return 3;
    /* A code that fills the whole buffer without a terminator. */
    memset(buf, 'X', (size_t)len);
    return 0;
}

int32_t CStage_VB_get_description_string(int32_t schema, int32_t table, int32_t row, char* buf, int32_t len)
{
    (void)schema; (void)table; (void)row;
    put(buf, len, "desc");
    return 0;
}

int32_t CStage_VB_get_number_of_notes(int32_t schema, int32_t table) { (void)schema; (void)table; return 2; }
int32_t CStage_VB_get_number_of_footnotes(int32_t schema, int32_t table) { (void)schema; (void)table; return 1; }

/* Writes only as many characters as the note has: a buffer left over from a longer note would
   show through. */
int32_t CStage_VB_get_table_note(int32_t schema, int32_t table, int32_t k, char* buf, int32_t len)
{
    (void)schema; (void)table;
    put(buf, len, k == 1 ? "a long first note" : "short");
    return 0;
}

int32_t CStage_VB_get_table_footnote(int32_t schema, int32_t table, int32_t k, char* buf, int32_t len)
{
    (void)schema; (void)table; (void)k;
    put(buf, len, "foot");
    return 0;
}
