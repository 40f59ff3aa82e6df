/*
 * Tests ValidationData from end to end. They cover CSV parsing of table files, both the forms it
 * accepts and the faults it reports by message, and schema parsing into table definitions plus the
 * statements to run. They also cover building insert statements and bound values, finding repeated
 * keys, and loading a folder that pairs schema.sql with one CSV per table. The last group checks
 * the delivered data folder. Those tests share one ValidationData loaded once for the suite, and
 * each test first asserts that the load succeeded.
 */
#include "setup/lib/ValidationData.h"
#include "testsupport/DeliveredLayout.h"
#include "testsupport/SourcePath.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using quendle::reference::TableDefinition;
using quendle::reference::ValidationData;
using quendle::reference::ValidationTable;

namespace {

// ---------------------------------------------------------------------------------------------
// CSV form

struct CsvCase {
    // Returned by the name lambda as the gtest parameter name, so it must be unique within the
    // suite and use only identifier characters.
    const char* name;
    // Raw bytes given to parseCsv; the Utf8 case shows they are decoded as UTF-8, not Latin-1.
    QByteArray text;
    QStringList columns;
    QList<QStringList> rows;
};

class CsvParse : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvParse, ReadsHeaderAndRows)
{
    const CsvCase& c = GetParam();
    ValidationTable t;
    QString error;
    // ASSERT stops the case before the comparisons and prints the parser's own message.
    ASSERT_TRUE(ValidationData::parseCsv(c.text, t, &error)) << error.toStdString();
    EXPECT_EQ(t.columns, c.columns);
    EXPECT_EQ(t.rows, c.rows);
}

// The cases pin down the rules. Lines starting with # and blank lines are skipped around the
// header. Doubled quotes inside a quoted field become one quote. A quoted field may span lines.
// CRLF endings and a missing final newline are accepted. A row of only commas is kept as empty
// fields, unlike a blank line.
INSTANTIATE_TEST_SUITE_P(
    Forms, CsvParse,
    testing::Values(
        CsvCase{"Plain", "value,label\n1,Male\n2,Female\n", {"value", "label"}, {{"1", "Male"}, {"2", "Female"}}},
        CsvCase{"CommentsAndBlankLines", "# Table SexTab\n# Source: somewhere\n\nvalue,label\n\n1,Male\n",
                {"value", "label"}, {{"1", "Male"}}},
        CsvCase{"QuotedCommaAndQuote", "value,label\n6,\"Spanish, NOS; \"\"Hispanic\"\"\"\n", {"value", "label"},
                {{"6", "Spanish, NOS; \"Hispanic\""}}},
        CsvCase{"QuotedLineBreak", "value,label\n1,\"two\nlines\"\n2,x\n", {"value", "label"},
                {{"1", "two\nlines"}, {"2", "x"}}},
        CsvCase{"CrLfAndNoFinalLineEnd", "value,label\r\n1,Male\r\n2,Female", {"value", "label"},
                {{"1", "Male"}, {"2", "Female"}}},
        CsvCase{"EmptyFieldsKept", "a,b,c\n,,\n1,,3\n", {"a", "b", "c"}, {{"", "", ""}, {"1", "", "3"}}},
        CsvCase{"HeaderOnly", "# empty table\nvalue,label\n", {"value", "label"}, {}},
        CsvCase{"HashInsideQuotedField", "value,label\n\"#1\",x\n", {"value", "label"}, {{"#1", "x"}}},
        CsvCase{"Utf8", "value,label\n1,Bayam\xc3\xb3n\n", {"value", "label"}, {{"1", QString::fromUtf8("Bayam\xc3\xb3n")}}}),
    [](const testing::TestParamInfo<CsvCase>& info) { return std::string(info.param.name); });

struct BadCsv {
    const char* name;
    QByteArray text;
    // A substring expected in the error text, not the whole message.
    const char* message;
};

class CsvRefuse : public testing::TestWithParam<BadCsv> {};

TEST_P(CsvRefuse, NamesTheFault)
{
    ValidationTable t;
    QString error;
    EXPECT_FALSE(ValidationData::parseCsv(GetParam().text, t, &error));
    // Only containment is checked, so the parser may add context around the message.
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().message))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CsvRefuse,
    testing::Values(BadCsv{"UnclosedQuote", "value,label\n1,\"Male\n2,Female\n", "line 2: quoted field not closed"},
                    BadCsv{"TextAfterQuote", "value,label\n1,\"Male\"x\n", "text after a closing quote"},
                    BadCsv{"TooFewFields", "value,label\n1,Male\n2\n", "line 3: 1 fields, the header has 2"},
                    BadCsv{"TooManyFields", "value,label\n1,Male,extra\n", "3 fields"},
                    BadCsv{"NoHeader", "# only a comment\n\n", "no header row"},
                    BadCsv{"RepeatedColumn", "value,VALUE\n", "column VALUE repeated"},
                    BadCsv{"EmptyColumnName", "value,,label\n", "empty column name"}),
    [](const testing::TestParamInfo<BadCsv>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Schema form and the statements the setup step runs

TEST(ValidationSchema, ReadsColumnsKeysAndStatements)
{
    // The leading comment holds a semicolon, so the split into statements must drop comments
    // before splitting on semicolons.
    const QString sql = QStringLiteral(
        "-- a comment; with a semicolon\n"
        "CREATE TABLE COUNTYTAB (\n  COUNTYSTATE VARCHAR(2) NOT NULL,\n  CountyNum INTEGER NOT NULL,\n"
        "  CountyName VARCHAR(64),\n  PRIMARY KEY (COUNTYSTATE, CountyNum)\n);\n"
        "CREATE TABLE HOSPCODES (value VARCHAR(15) NOT NULL, label VARCHAR(40), PRIMARY KEY (value), UNIQUE (label));\n"
        "CREATE INDEX HOSPCODES_label ON HOSPCODES (label);\n");
    QList<TableDefinition> defs;
    QStringList statements;
    QString error;
    ASSERT_TRUE(ValidationData::parseSchema(sql, defs, statements, &error)) << error.toStdString();
    // Two CREATE TABLE statements give two definitions; CREATE INDEX adds a statement but no
    // definition.
    ASSERT_EQ(defs.size(), 2);
    EXPECT_EQ(defs[0].name, "COUNTYTAB");
    EXPECT_EQ(defs[0].columns, (QStringList{"COUNTYSTATE", "CountyNum", "CountyName"}));
    EXPECT_EQ(defs[0].key, (QStringList{"COUNTYSTATE", "CountyNum"}));
    // UNIQUE (label) is collected apart from the primary key, one column list per constraint.
    EXPECT_EQ(defs[1].uniques, (QList<QStringList>{{"label"}}));
    ASSERT_EQ(statements.size(), 3);
    EXPECT_TRUE(statements[2].startsWith("CREATE INDEX"));
    // The first statement starts at CREATE TABLE, with the comment stripped.
    EXPECT_FALSE(statements[0].contains("comment"));
}

TEST(ValidationSchema, RefusesAKeyOnAnUndefinedColumn)
{
    QList<TableDefinition> defs;
    QStringList statements;
    QString error;
    // The key names b, but only a is defined, so parsing fails and names the key column.
    EXPECT_FALSE(ValidationData::parseSchema("CREATE TABLE T (a INTEGER, PRIMARY KEY (b));", defs, statements, &error));
    EXPECT_TRUE(error.contains("key column b")) << error.toStdString();
}

TEST(ValidationInsert, BindsEveryColumnAndRefusesOddNames)
{
    ValidationTable t{"BxSites", {}, {"value", "label", "HelpID", "preferred"}, {}};
    // One placeholder per column, in the table's column order.
    EXPECT_EQ(ValidationData::insertStatement(t),
              "INSERT INTO BxSites (value, label, HelpID, preferred) VALUES (?, ?, ?, ?)");
    // A column name with a space and semicolon makes insertStatement return an empty string
    // instead of a statement; a table name with a space does the same.
    t.columns[1] = "label; DROP TABLE x";
    EXPECT_TRUE(ValidationData::insertStatement(t).isEmpty());
    t.columns[1] = "label";
    t.name = "Bx Sites";
    EXPECT_TRUE(ValidationData::insertStatement(t).isEmpty());

    // An empty field binds as a null value; any other text binds as that text.
    EXPECT_TRUE(ValidationData::bindValue("").isNull());
    EXPECT_EQ(ValidationData::bindValue("C509").toString(), "C509");
}

TEST(ValidationDuplicates, FindsRepeatedCompositeKeys)
{
    // The rows give keys (8140,2), (8140,3), (8140,3). Only 8140|3 repeats, reported once with its
    // parts joined by "|". All labels differ, so the second call finds nothing.
    const ValidationTable t{"Histology3", {}, {"value", "strHistologyBehaviour", "label"},
                            {{"8140", "2", "a"}, {"8140", "3", "b"}, {"8140", "3", "c"}}};
    EXPECT_EQ(ValidationData::duplicateKeys(t, {"value", "strHistologyBehaviour"}), QStringList{"8140|3"});
    EXPECT_TRUE(ValidationData::duplicateKeys(t, {"label"}).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Folder loading

class ValidationFolder : public testing::Test {
protected:
    // An ASSERT here returns only from this helper. WriteOnly truncates, so a rewrite replaces the
    // earlier content.
    void write(const QString& name, const QByteArray& text)
    {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Returns an empty string on success, else the error, so each test can check the text; every
    // call loads into a fresh ValidationData.
    QString load()
    {
        ValidationData data;
        QString error;
        return data.loadFolder(dir.path(), &error) ? QString() : error;
    }
    // Each test gets its own temporary folder, removed when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(ValidationFolder, LoadsMatchingSchemaAndData)
{
    write("schema.sql", "CREATE TABLE SexTab (value VARCHAR(15) NOT NULL, label VARCHAR(255), PRIMARY KEY (value));");
    write("SexTab.csv", "value,label\n1,Male\n");
    ValidationData data;
    QString error;
    ASSERT_TRUE(data.loadFolder(dir.path(), &error)) << error.toStdString();
    // Table lookup ignores case: sextab and SEXTAB both find SexTab.
    ASSERT_NE(data.table("sextab"), nullptr);
    EXPECT_EQ(data.table("SEXTAB")->rows.size(), 1);
}

TEST_F(ValidationFolder, RefusesDataAndSchemaThatDisagree)
{
    write("schema.sql", "CREATE TABLE SexTab (value VARCHAR(15) NOT NULL, label VARCHAR(255));");
    write("SexTab.csv", "value,label,extra\n1,Male,x\n");
    // load() runs again in the failure message only when the check fails.
    EXPECT_TRUE(load().contains("table SexTab has no column extra")) << load().toStdString();

    write("SexTab.csv", "value,label\n1,Male\n");
    // With SexTab fixed, a CSV whose table the schema lacks is the only fault left.
    write("Other.csv", "value,label\n");
    EXPECT_TRUE(load().contains("schema.sql has no table Other")) << load().toStdString();

    // Other.csv is removed so that the schema's RaceTab without a RaceTab.csv is the one fault
    // reported.
    QFile::remove(QDir(dir.path()).filePath("Other.csv"));
    write("schema.sql", "CREATE TABLE SexTab (value VARCHAR(15), label VARCHAR(255)); CREATE TABLE RaceTab (value INTEGER);");
    EXPECT_TRUE(load().contains("no data file RaceTab.csv")) << load().toStdString();
}

TEST_F(ValidationFolder, ReportsAMissingSchemaAndNamesTheFaultyFile)
{
    write("SexTab.csv", "value,label\n");
    // Without schema.sql the load fails with a read error.
    EXPECT_TRUE(load().contains("cannot read")) << load().toStdString();

    write("schema.sql", "CREATE TABLE SexTab (value VARCHAR(15), label VARCHAR(255));");
    write("SexTab.csv", "value,label\n1,\"Male\n");
    // CSV faults are prefixed with the file name, then the parser's line message.
    EXPECT_TRUE(load().startsWith("SexTab.csv: line 2")) << load().toStdString();
}

// ---------------------------------------------------------------------------------------------
// The delivered data

class DeliveredValidationData : public testing::Test {
protected:
    // Loads once for the whole suite. The result and message are stored so each test's SetUp can
    // report a failed load.
    static void SetUpTestSuite()
    {
        data = new ValidationData;
        QString error;
        // folderIn gives the data folder under the source root.
        loaded = data->loadFolder(ValidationData::folderIn(quendle::testsupport::sourcePath(".")), &error);
        loadError = error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete data;
        data = nullptr;
    }
    // Every test stops here if the load failed, so the bodies may use data without checks.
    void SetUp() override { ASSERT_TRUE(loaded) << loadError; }

    // Collects one value per row of a column; a missing column yields one empty string per row
    // instead of failing.
    static QStringList column(const ValidationTable& t, const QString& name)
    {
        QStringList values;
        const int at = t.columnIndex(name);
        for (const QStringList& row : t.rows)
            values << (at < 0 ? QString() : row[at]);
        return values;
    }

    // Owned by the suite and deleted in TearDownTestSuite.
    static inline ValidationData* data = nullptr;
    static inline bool loaded = false;
    static inline std::string loadError;
};

// The tables, and the columns of each, that the program reads from the validation-code database.
TEST_F(DeliveredValidationData, HoldsEveryTableTheProgramReads)
{
    // Checks the schema definitions, not the rows. Columns listed here may be spelled in any case
    // in the schema.
    const QList<QPair<QString, QStringList>> required = {
        {"SexTab", {"value", "label"}},
        {"Race1Tab", {"value", "label"}},
        {"SpanOrgTab", {"value", "label"}},
        {"BehaviorTab", {"value", "label"}},
        {"DxConfTab", {"value", "label"}},
        {"TypeRepSrcTab", {"value", "label"}},
        {"regtypetab", {"value", "label"}},
        {"Statetab", {"value", "label"}},
        {"COUNTYTAB", {"COUNTYSTATE", "CountyNum", "CountyName"}},
        {"BxSites", {"value", "label", "HelpID", "preferred"}},
        {"Histology2", {"value", "strHistologyBehaviour", "label", "HelpID"}},
        {"Histology3", {"value", "strHistologyBehaviour", "label", "HelpID"}},
        {"place_birthtab", {"value", "label", "preferred"}},
        {"place_deathtab", {"value", "label", "preferred"}},
        {"HOSPCODES", {"value", "label", "ContactName", "Phone", "FacilityType"}},
        {"DOCTORQUERY", {"DOCID", "LASTNAME", "FIRSTNAME", "ADDRESSNAME", "ADDRESS1", "ADDRESS2", "CITY", "STATE",
                         "ZIPCODE", "SPECIALTY", "PRACTICE", "PATHLOC", "NAMEX"}},
        {"SourceRanking", {"RankTypeID", "FieldName", "SourceCode", "Rank"}},
    };
    for (const auto& [name, columns] : required) {
        const TableDefinition* def = data->definition(name);
        ASSERT_NE(def, nullptr) << name.toStdString();
        for (const QString& c : columns)
            EXPECT_TRUE(def->columns.contains(c, Qt::CaseInsensitive)) << name.toStdString() << "." << c.toStdString();
    }
}

TEST_F(DeliveredValidationData, EachFileNamesItsTableAndSource)
{
    // Each data file must open with a comment naming its table exactly as loaded, and some comment
    // line must give a Source.
    for (const ValidationTable& t : data->tables()) {
        ASSERT_FALSE(t.comments.isEmpty()) << t.name.toStdString();
        EXPECT_TRUE(t.comments.first().startsWith("Table " + t.name + ":")) << t.name.toStdString();
        EXPECT_TRUE(t.comments.join(' ').contains("Source:")) << t.name.toStdString();
    }
}

TEST_F(DeliveredValidationData, EveryTableHasAnInsertStatement)
{
    for (const ValidationTable& t : data->tables()) {
        const QString insert = ValidationData::insertStatement(t);
        EXPECT_FALSE(insert.isEmpty()) << t.name.toStdString();
        // The placeholder count equals the column count, so every column is bound.
        EXPECT_EQ(insert.count('?'), t.columns.size()) << t.name.toStdString();
    }
}

TEST_F(DeliveredValidationData, KeysAndUniqueColumnsHoldNoRepeats)
{
    for (const TableDefinition& def : data->definitions()) {
        // The folder load refuses a schema table without a data file, as
        // RefusesDataAndSchemaThatDisagree shows, so a table is found for each definition.
        const ValidationTable* t = data->table(def.name);
        QList<QStringList> keys = def.uniques;
        // The primary key is checked first, then each UNIQUE column list.
        if (!def.key.isEmpty())
            keys.prepend(def.key);
        for (const QStringList& key : keys) {
            for (const QString& k : key)
                ASSERT_GE(t->columnIndex(k), 0) << def.name.toStdString() << " lacks key column " << k.toStdString();
            EXPECT_EQ(ValidationData::duplicateKeys(*t, key), QStringList()) << def.name.toStdString();
        }
    }
}

// The code cache keeps 15 characters of a code and 64 of a label, and at most 10001 rows in all.
TEST_F(DeliveredValidationData, CodesFitTheCodeCache)
{
    // Rows are counted only for these tables, while the value checks below cover every table.
    const QStringList cached = {"SexTab",  "Race1Tab", "SpanOrgTab", "BehaviorTab", "DxConfTab", "TypeRepSrcTab",
                                "regtypetab", "Statetab", "MaritalTab"};
    qsizetype rows = 0;
    for (const ValidationTable& t : data->tables()) {
        // Tables with no value column are skipped entirely.
        if (t.columnIndex("value") < 0)
            continue;
        for (const QString& v : column(t, "value")) {
            EXPECT_FALSE(v.trimmed().isEmpty()) << t.name.toStdString();
            // Length is in UTF-16 code units of the decoded text.
            EXPECT_LE(v.size(), 15) << t.name.toStdString() << " " << v.toStdString();
        }
        if (cached.contains(t.name)) {
            rows += t.rows.size();
            for (const QString& l : column(t, "label"))
                EXPECT_LE(l.size(), 64) << t.name.toStdString() << " " << l.toStdString();
        }
    }
    // The limit applies to the sum over the cached tables, not to each one.
    EXPECT_LE(rows, 10001);
}

// Code forms of the coded items: a value the record layout cannot hold would never match.
TEST_F(DeliveredValidationData, CodesHaveTheFormsOfTheirItems)
{
    // Each pattern is anchored at both ends below, so a value must match all of it.
    const QList<QPair<QString, QString>> forms = {
        {"SexTab", "[1-9]"},       {"Race1Tab", "[0-9]{2}"},    {"SpanOrgTab", "[0-9]"},
        {"BehaviorTab", "[0-3]"},  {"DxConfTab", "[1-9]"},      {"TypeRepSrcTab", "[1-8]"},
        {"regtypetab", "[1-3]"},   {"MaritalTab", "[1-9]"},     {"Statetab", "[A-Z]{2}"},
        {"BxSites", "C[0-9]{3}"},  {"Histology2", "[89][0-9]{3}"}, {"Histology3", "[89][0-9]{3}"},
        {"place_birthtab", "[0-9]{3}"}, {"place_deathtab", "[0-9]{3}"},
    };
    for (const auto& [name, pattern] : forms) {
        const ValidationTable* t = data->table(name);
        ASSERT_NE(t, nullptr) << name.toStdString();
        EXPECT_FALSE(t->rows.isEmpty()) << name.toStdString();
        const QRegularExpression re("^" + pattern + "$");
        for (const QString& v : column(*t, "value"))
            EXPECT_TRUE(re.match(v).hasMatch()) << name.toStdString() << " " << v.toStdString();
    }
    // The behaviour code of each histology row is a single digit from 0 to 3.
    for (const QString& name : {QStringLiteral("Histology2"), QStringLiteral("Histology3")})
        for (const QString& b : column(*data->table(name), "strHistologyBehaviour"))
            EXPECT_TRUE(QRegularExpression("^[0-3]$").match(b).hasMatch()) << name.toStdString() << " " << b.toStdString();
}

TEST_F(DeliveredValidationData, FlagsAndNumbersAreWellFormed)
{
    for (const ValidationTable& t : data->tables()) {
        if (t.columnIndex("preferred") >= 0) {
            for (const QString& p : column(t, "preferred"))
                EXPECT_TRUE(p == "-1" || p == "0") << t.name.toStdString();
        }
        if (t.columnIndex("HelpID") >= 0) {
            for (const QString& h : column(t, "HelpID")) {
                bool ok = false;
                // An empty or non-numeric HelpID leaves ok false.
                h.toInt(&ok);
                EXPECT_TRUE(ok) << t.name.toStdString() << " HelpID " << h.toStdString();
            }
        }
    }
    // Every primary site C00.0-C80.9 ends with the unknown primary site.
    const QStringList sites = column(*data->table("BxSites"), "value");
    // Sites are stored without the dot: C00.0 is C000, C50.9 is C509 and C80.9 is C809.
    EXPECT_TRUE(sites.contains("C000"));
    EXPECT_TRUE(sites.contains("C509"));
    EXPECT_TRUE(sites.contains("C809"));
}

TEST_F(DeliveredValidationData, CountiesBelongToKnownStates)
{
    QSet<QString> states;
    for (const QString& s : column(*data->table("Statetab"), "value"))
        states.insert(s);
    const ValidationTable& counties = *data->table("COUNTYTAB");
    const int stateAt = counties.columnIndex("COUNTYSTATE");
    const int numAt = counties.columnIndex("CountyNum");
    QSet<QString> withCounties;
    bool unknownForAll = false;
    for (const QStringList& row : counties.rows) {
        bool ok = false;
        const int num = row[numAt].toInt(&ok);
        // Each county number must parse and lie in 1 to 999.
        EXPECT_TRUE(ok && num >= 1 && num <= 999) << row.join(',').toStdString();
        // A row with state "*" stands for every state and is not checked against Statetab. One
        // such row must carry 999.
        if (row[stateAt] == "*") {
            unknownForAll = unknownForAll || num == 999;
            continue;
        }
        EXPECT_TRUE(states.contains(row[stateAt])) << row.join(',').toStdString();
        withCounties.insert(row[stateAt]);
    }
    EXPECT_TRUE(unknownForAll);
    // A few states, DC and PR included, must have at least one county.
    for (const char* s : {"AL", "CA", "NY", "TX", "DC", "PR"})
        EXPECT_TRUE(withCounties.contains(QString::fromLatin1(s))) << s;
}

// The delivered record layout names its code tables by prompting "T" and its pick lists by lookup
// text; every one of them must be a table here.
TEST_F(DeliveredValidationData, CoversEveryTableTheRecordLayoutNames)
{
    const quendle::dataobjects::NAACCRInfo layout = quendle::testsupport::deliveredLayout();
    QStringList named;
    // Layout rows are numbered from 1 to FieldCount inclusive.
    for (int i = 1; i <= layout.FieldCount(); ++i) {
        const quendle::dataobjects::LayoutRow& row = layout.Row(i);
        if (row.prompting == "T" && !row.promptingValue.isEmpty())
            named << row.promptingValue;
        const QString spec = row.lookupSpec;
        const qsizetype open = spec.indexOf('(');
        const qsizetype close = spec.indexOf(')');
        // The name is the text before "(" in upper case, or the whole spec if either parenthesis
        // is missing. SPECIALGENERIC(X,Y) gives open 14 and name SPECIALGENERIC; County gives
        // COUNTY.
        const QString name = (open < 0 || close < 0 ? spec : spec.left(open)).toUpper();
        // The first comma-separated argument inside the parentheses: mid(15, close - 15) of
        // SPECIALGENERIC(X,Y) is "X,Y", and section 0 is "X". It is empty when there is no "(" or
        // ")" comes first.
        const QString argument = open < 0 || close < open ? QString() : spec.mid(open + 1, close - open - 1).section(',', 0, 0);
        if (name == "HISTOLOGY2")
            named << "Histology2";
        else if (name == "HISTOLOGY3")
            named << "Histology3";
        else if (name == "PRIMARYSITE")
            named << "BxSites";
        else if (name == "COUNTY")
            named << "COUNTYTAB";
        else if (name == "DOCTORQUERY")
            named << "DOCTORQUERY";
        else if (name == "SPECIALGENERIC")
            named << argument;
    }
    // Guards against a layout that names no tables, which would make the loop below pass
    // vacuously.
    ASSERT_FALSE(named.isEmpty());
    for (const QString& t : named)
        EXPECT_NE(data->table(t), nullptr) << "the layout names " << t.toStdString();
}

}  // namespace
