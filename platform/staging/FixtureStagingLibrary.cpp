/*
 * Builds an in-memory staging library from a JSON document and answers every StagingLibrary call
 * from it. fromJson reads schemas, tables, rows, the calculation cases and the default case into
 * vectors the object owns; demo feeds it the shipped document. calculate decodes the record's
 * inputs into a name-to-text map, picks the first case whose conditions all match (else the
 * default), and writes that case's codes, texts, flags and message back into the record. The
 * number-based queries go through the schema, table and row lookups, which return null for unknown
 * numbers, so those queries answer with empty text, 0 or 1 rather than failing.
 */
#include "platform/staging/FixtureStagingLibrary.h"

#include "platform/error/AppError.h"
#include "platform/text/Windows1252.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quendle::staging {

namespace {

// Every fixture problem raises the same AppError kind, with the reason after a fixed prefix, so
// callers cannot tell unparsable JSON apart from a bad schema number except by the message.
[[noreturn]] void badFixture(const QString& why)
{
    throw AppError(errnum::InvalidProcedureCall, QStringLiteral("FixtureStagingLibrary"), QStringLiteral("Staging fixture: ") + why);
}

// A missing or non-array value gives an empty list, and a non-string entry becomes empty text,
// because that is what QJsonValue's toArray and toString return for the wrong type.
QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const auto& s : v.toArray())
        out << s.toString();
    return out;
}

// As with strings: a missing or non-object value gives an empty map, and non-string values map to
// empty text.
QMap<QString, QString> stringMap(const QJsonValue& v)
{
    QMap<QString, QString> out;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

// A missing "flags" reads as 1, the same as Case's own default. A case with no "when" has an empty
// condition map, and calculate's match loop accepts such a case for every record.
FixtureStagingLibrary::Case readCase(const QJsonObject& o)
{
    FixtureStagingLibrary::Case c;
    c.when = stringMap(o.value("when"));
    c.flags = o.value("flags").toInt(1);
    c.message = o.value("message").toString();
    c.codes = stringMap(o.value("codes"));
    c.texts = stringMap(o.value("texts"));
    return c;
}

// A range list entry "A-B" holds the texts from A to B (compared as text); a plain entry one text.
bool inRanges(const QStringList& ranges, const QString& value)
{
    // Only the first dash splits an entry, and the bounds are compared as plain text. For example,
    // "C500-C509" holds "C504" because "C500" <= "C504" <= "C509". It also holds "C5000", because
    // text comparison ignores length.
    for (const auto& r : ranges) {
        const int dash = r.indexOf('-');
        if (dash < 0 ? value == r : (value >= r.left(dash) && value <= r.mid(dash + 1)))
            return true;
    }
    return false;
}

// The names of the record's result codes and texts, in the record's order.
constexpr const char* kCodeNames[kResultCodeCount] = {"DerivedT",          "DerivedTDescrip", "DerivedN",
                                                      "DerivedNDescrip",   "DerivedM",        "DerivedMDescrip",
                                                      "DerivedStageGroup", "DerivedSS1977",   "DerivedSS2000"};

} // namespace

// Schemas, tables and rows keep the document's order, and the lookups rely on it: schemaNumber
// returns the first matching schema, and row k is the k-th entry of "rows". Only schema numbers
// are checked; table numbers, duplicates and row widths are taken as given.
std::shared_ptr<FixtureStagingLibrary> FixtureStagingLibrary::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // This covers both unparsable text and JSON whose top level is not an object; the message is
    // whatever the parser's error text says.
    if (doc.isNull() || !doc.isObject())
        badFixture(error.errorString());
    const QJsonObject root = doc.object();
    auto lib = std::make_shared<FixtureStagingLibrary>();
    lib->m_version = root.value("version").toString();
    for (const auto& sv : root.value("schemas").toArray()) {
        const QJsonObject so = sv.toObject();
        Schema s;
        s.number = so.value("number").toInt();
        // 0 is refused because schemaNumber uses 0 to mean "no schema". A missing "number" reads
        // as 0 and is refused as well.
        if (s.number <= 0)
            badFixture(QStringLiteral("a schema needs a number above 0"));
        s.name = so.value("name").toString();
        s.sites = strings(so.value("sites"));
        s.histologies = strings(so.value("histologies"));
        for (const auto& tv : so.value("tables").toArray()) {
            const QJsonObject to = tv.toObject();
            Table t;
            t.number = to.value("number").toInt();
            t.pattern = to.value("pattern").toString();
            t.notes = strings(to.value("notes"));
            t.footnotes = strings(to.value("footnotes"));
            for (const auto& rv : to.value("rows").toArray()) {
                const QJsonObject ro = rv.toObject();
                Row r;
                for (const auto& c : ro.value("codes").toArray())
                    r.codes.push_back(c.isNull() ? std::nullopt : std::optional<QString>(c.toString()));
                r.description = ro.value("description").toString();
                t.rows.push_back(std::move(r));
            }
            s.tables.push_back(std::move(t));
        }
        lib->m_schemas.push_back(std::move(s));
    }
    for (const auto& cv : root.value("cases").toArray())
        lib->m_cases.push_back(readCase(cv.toObject()));
    // A missing "default" reads as an empty case: flags 1, an empty message, and no codes or
    // texts.
    lib->m_default = readCase(root.value("default").toObject());
    return lib;
}

std::shared_ptr<FixtureStagingLibrary> FixtureStagingLibrary::demo()
{
    return fromJson(DemoStagingSchemas());
}

void FixtureStagingLibrary::calculate(CalcRecord& record)
{
    // The counter goes up before any matching, so calls that match no case still count.
    ++m_calculations;
    QMap<QString, QString> inputs;
    const auto* bytes = reinterpret_cast<const char*>(&record);
    // Each input field is cut from the raw record bytes at its offset and width, decoded from
    // Windows-1252 and trimmed. A blank-filled "C504 " therefore equals "C504" in a case
    // condition.
    for (const auto& in : kCalcInputs)
        inputs.insert(QString::fromLatin1(in.fieldName),
                      text::DecodeWindows1252(QByteArrayView(bytes + in.offset, in.width)).trimmed());
    // Cases are tried in document order, and the first whose every named input matches wins.
    // Inputs a case does not name are ignored, and a name that is not a record input compares as
    // empty text.
    const Case* chosen = &m_default;
    for (const auto& c : m_cases) {
        bool all = true;
        for (auto it = c.when.begin(); it != c.when.end() && all; ++it)
            all = inputs.value(it.key()) == it.value();
        if (all) {
            chosen = &c;
            break;
        }
    }
    auto enc = [](const QString& s) { return text::EncodeWindows1252(s); };
    // A code or text the case does not name comes back from value() as empty text, and that empty
    // text is what gets written for it.
    for (int i = 0; i < kResultCodeCount; ++i)
        PutOutput(record.codes[i], 3, enc(chosen->codes.value(QString::fromLatin1(kCodeNames[i]))));
    const auto& t = chosen->texts;
    PutOutput(record.ajccT, enc(t.value("T")));
    PutOutput(record.ajccTDescriptor, enc(t.value("TDescriptor")));
    PutOutput(record.ajccN, enc(t.value("N")));
    PutOutput(record.ajccNDescriptor, enc(t.value("NDescriptor")));
    PutOutput(record.ajccM, enc(t.value("M")));
    PutOutput(record.ajccMDescriptor, enc(t.value("MDescriptor")));
    PutOutput(record.ajccStageGroup, enc(t.value("StageGroup")));
    PutOutput(record.ss1977, enc(t.value("SS1977")));
    PutOutput(record.ss2000, enc(t.value("SS2000")));
    // Flags are stored exactly as the case gives them; 1 is used when the case named none.
    record.setFlagBits(chosen->flags);
    PutOutput(record.message, enc(chosen->message));
}

std::int32_t FixtureStagingLibrary::schemaNumber(const QString& site, const QString& histology)
{
    // Only the arguments are trimmed, not the fixture's ranges. The first schema in document order
    // whose site and histology lists both match is returned. A schema with an empty list never
    // matches, and 0 means no schema.
    for (const auto& s : m_schemas)
        if (inRanges(s.sites, site.trimmed()) && inRanges(s.histologies, histology.trimmed()))
            return s.number;
    return 0;
}

const FixtureStagingLibrary::Schema* FixtureStagingLibrary::schema(std::int32_t number) const
{
    // A linear search, so if two schemas share a number, only the first one is ever found.
    for (const auto& s : m_schemas)
        if (s.number == number)
            return &s;
    return nullptr;
}

const FixtureStagingLibrary::Table* FixtureStagingLibrary::table(std::int32_t schemaNo, std::int32_t tableNo) const
{
    if (const Schema* s = schema(schemaNo))
        for (const auto& t : s->tables)
            if (t.number == tableNo)
                return &t;
    return nullptr;
}

const FixtureStagingLibrary::Row* FixtureStagingLibrary::row(std::int32_t schemaNo, std::int32_t tableNo,
                                                             std::int32_t rowNo) const
{
    const Table* t = table(schemaNo, tableNo);
    // Rows count from 1, so rowNo 1 is rows[0]. Zero, negative numbers and numbers past the end
    // give null.
    if (!t || rowNo < 1 || rowNo > std::int32_t(t->rows.size()))
        return nullptr;
    return &t->rows[std::size_t(rowNo - 1)];
}

std::int32_t FixtureStagingLibrary::numberOfRows(std::int32_t schemaNo, std::int32_t tableNo)
{
    const Table* t = table(schemaNo, tableNo);
    return t ? std::int32_t(t->rows.size()) : 0;
}

QString FixtureStagingLibrary::schemaName(std::int32_t schemaNo)
{
    const Schema* s = schema(schemaNo);
    // Names are cut to the buffer size the interface declares; an unknown schema gives empty text.
    return s ? s->name.left(kSchemaNameSize) : QString();
}

QString FixtureStagingLibrary::tablePattern(std::int32_t schemaNo, std::int32_t tableNo)
{
    const Table* t = table(schemaNo, tableNo);
    return t ? t->pattern.left(kPatternSize) : QString();
}

std::int32_t FixtureStagingLibrary::codeString(std::int32_t schemaNo, std::int32_t tableNo, std::int32_t rowNo,
                                               std::int32_t column, QString* code)
{
    // *code is cleared first, so it is empty whenever 1 is returned.
    code->clear();
    const Row* r = row(schemaNo, tableNo, rowNo);
    // Returns 1 for an unknown row, a column outside 1..width, or a null cell. For example, a row
    // with codes ["000", null] answers column 1 with "000" and column 2 with 1.
    if (!r || column < 1 || column > std::int32_t(r->codes.size()) || !r->codes[std::size_t(column - 1)])
        return 1;
    *code = r->codes[std::size_t(column - 1)]->left(kCodeSize);
    return 0;
}

std::int32_t FixtureStagingLibrary::descriptionString(std::int32_t schemaNo, std::int32_t tableNo,
                                                      std::int32_t rowNo, QString* description)
{
    // Cleared first, so a failed lookup leaves empty text.
    description->clear();
    const Row* r = row(schemaNo, tableNo, rowNo);
    if (!r)
        return 1;
    *description = r->description.left(kDescriptionSize);
    return 0;
}

std::int32_t FixtureStagingLibrary::numberOfNotes(std::int32_t schemaNo, std::int32_t tableNo)
{
    const Table* t = table(schemaNo, tableNo);
    return t ? std::int32_t(t->notes.size()) : 0;
}

std::int32_t FixtureStagingLibrary::numberOfFootnotes(std::int32_t schemaNo, std::int32_t tableNo)
{
    const Table* t = table(schemaNo, tableNo);
    return t ? std::int32_t(t->footnotes.size()) : 0;
}

QString FixtureStagingLibrary::tableNote(std::int32_t schemaNo, std::int32_t tableNo, std::int32_t note)
{
    const Table* t = table(schemaNo, tableNo);
    // note counts from 1 and is checked against the list size. Text is cut to kNoteSize, and an
    // out-of-range note gives empty text.
    return t && note >= 1 && note <= t->notes.size() ? t->notes[note - 1].left(kNoteSize) : QString();
}

QString FixtureStagingLibrary::tableFootnote(std::int32_t schemaNo, std::int32_t tableNo, std::int32_t footnote)
{
    const Table* t = table(schemaNo, tableNo);
    // Same rules as tableNote; footnotes share the kNoteSize cut.
    return t && footnote >= 1 && footnote <= t->footnotes.size() ? t->footnotes[footnote - 1].left(kNoteSize)
                                                                 : QString();
}

} // namespace quendle::staging
