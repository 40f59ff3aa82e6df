/*
 * Scores the patients of PATIENTS, and of PATIENTS_2 when it exists, against an incoming
 * abstract's fields using the weighted matching rows. LocalMatcher::prepare resolves the rows once
 * into column positions and a select list. match then fetches candidate patients through the
 * blocking rows and gives each an upper-bound score. It reads PATIENTS_2 only for the candidates
 * that can still reach the potential-match cut-off, then scores them exactly and sorts them. The
 * result travels as ",id:score" text that parseMatchAnswer reads back, and Get_Match_Results joins
 * these steps through a replaceable matcher factory.
 */
#include "main/linkage/PatientMatcher.h"

#include "main/strings/SorvaldLibrary.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Identifier.h"
#include "platform/error/AppError.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quendle::linkage {

namespace {

const QString kSoundex = QStringLiteral("SOUNDEX");

// Absent values give an empty text; for example " smith " gives "SMITH".
QString normalized(const std::optional<QString>& v)
{
    return v ? v->trimmed().toUpper() : QString();
}

} // namespace

AbstractFields fieldsOf(const dataobjects::RecordObject& abstract)
{
    // The function captures the abstract by reference, so the abstract must outlive it.
    return [&abstract](const QString& name) -> std::optional<QString> { return abstract.Fields(name); };
}

// The parameters resolved against the PATIENTS table: column positions in the one select list.
struct LocalMatcher::Prepared {
    struct Row {
        QString field;          // abstract field (upper case)
        QString alias;          // abstract alias field, empty when none
        int column = -1;        // position of the field's patient column in the select list
        int aliasColumn = -1;   // position of the alias's patient column, -1 when PATIENTS has none
        QSet<QString> missing;
        double weight = 0;
        bool blocking = false;
        quint32 comparator = 0;
        bool soundex = false;   // the field is the Soundex code of the last name
    };
    std::vector<Row> rows;
    QString selectList;  // the PATIENTS columns and table, up to WHERE
    QStringList columns; // every column, PatientID first, then those of PATIENTS, then of PATIENTS_2
    int firstCount = 0;  // columns read from PATIENTS (PatientID included)
    double totalWeight = 0;
};

LocalMatcher::LocalMatcher(std::vector<MatchingParameter> parameters) : m_parameters(std::move(parameters)) {}
LocalMatcher::~LocalMatcher() = default;

void LocalMatcher::prepare(db::Connection& main)
{
    // Runs once per matcher. Later calls reuse the column layout found on the first call.
    if (m_prepared)
        return;
    auto p = std::make_unique<Prepared>();
    // Columns of PATIENTS, then of its second table, qualified for the one select list.
    QHash<QString, QString> patientColumns; // upper case -> qualified name
    for (const QString& c : main.columns(QStringLiteral("PATIENTS")))
        patientColumns.insert(c.toUpper(), QStringLiteral("P.") + db::checkedIdentifier(c));
    const bool hasSecond = main.tableExists(QStringLiteral("PATIENTS_2"));
    // A PATIENTS_2 column whose name PATIENTS also has is always read from PATIENTS.
    if (hasSecond)
        for (const QString& c : main.columns(QStringLiteral("PATIENTS_2")))
            if (!patientColumns.contains(c.toUpper()))
                patientColumns.insert(c.toUpper(), QStringLiteral("P2.") + db::checkedIdentifier(c));
    // Positions are given in two passes so that the PATIENTS columns come first.
    QStringList wanted;
    for (const MatchingParameter& m : m_parameters)
        wanted << m.FieldName.trimmed().toUpper() << m.AliasName.trimmed().toUpper();
    QStringList select{QStringLiteral("P.PatientID")};
    QHash<QString, int> position;
    // Pass 0 takes only the PATIENTS columns and pass 1 only the PATIENTS_2 ones, each added once.
    // For example, wanted [BIRTHDATE (in PATIENTS_2), LASTNAME] gives P.PatientID, P.LastName,
    // P2.BirthDate, with LASTNAME at 1 and BIRTHDATE at 2. An empty alias finds no column and is
    // skipped.
    for (int pass = 0; pass < 2; ++pass)
        for (const QString& upper : wanted) {
            const QString q = patientColumns.value(upper);
            if (q.isEmpty() || position.contains(upper) || q.startsWith(QLatin1String("P2.")) != (pass == 1))
                continue;
            position.insert(upper, static_cast<int>(select.size()));
            select << q;
        }
    auto columnOf = [&](const QString& upper) { return position.value(upper, -1); };
    for (const MatchingParameter& m : m_parameters) {
        Prepared::Row r;
        r.field = m.FieldName.trimmed().toUpper();
        r.alias = m.AliasName.trimmed().toUpper();
        r.column = columnOf(r.field);
        // A field without a column raises, while an alias without one simply stays at -1.
        if (r.column < 0)
            throw AppError(errnum::ItemNotFound, QStringLiteral("LocalMatcher"),
                           QStringLiteral("The matching field %1 is not a column of PATIENTS.").arg(m.FieldName));
        if (!r.alias.isEmpty())
            r.aliasColumn = columnOf(r.alias);
        // An empty item, as in "X,,Y", adds the empty text, which isMissing already treats as
        // missing.
        for (const QString& v : m.MissingValues.split(QLatin1Char(',')))
            r.missing.insert(v.trimmed().toUpper());
        r.weight = std::max(0.0, m.Weight);
        r.blocking = m.ExactMatch == 1;
        // A comparator of zero or below means exact equality.
        r.comparator = m.StringComparatorParam > 0 ? static_cast<quint32>(m.StringComparatorParam) : 0;
        r.soundex = r.field == kSoundex;
        p->totalWeight += r.weight;
        p->rows.push_back(std::move(r));
    }
    // Because of the two passes, the PATIENTS columns, PatientID included, lead the list, so this
    // count is also the index of the first PATIENTS_2 column.
    p->firstCount = static_cast<int>(std::count_if(select.cbegin(), select.cend(), [](const QString& c) {
        return c.startsWith(QLatin1String("P."));
    }));
    p->selectList = select.mid(0, p->firstCount).join(QStringLiteral(", ")) + QStringLiteral(" FROM PATIENTS P");
    // The qualifiers are stripped, e.g. "P.LastName" becomes "LastName", for the WHERE clauses and
    // the PATIENTS_2 query.
    for (QString& c : select)
        c = c.mid(c.indexOf(QLatin1Char('.')) + 1);
    p->columns = select;
    m_prepared = std::move(p);
}

std::vector<MatchResult> LocalMatcher::match(db::Connection& main, const AbstractFields& abstract)
{
    prepare(main);
    const Prepared& p = *m_prepared;
    auto isMissing = [](const Prepared::Row& r, const QString& v) { return v.isEmpty() || r.missing.contains(v); };
    auto abstractValue = [&](const Prepared::Row& r, const QString& field) -> QString {
        if (field.isEmpty())
            return {};
        // The Soundex row's own value is computed from the abstract's LastName, not read from a
        // SOUNDEX field.
        if (r.soundex && field == r.field) {
            const QString last = normalized(abstract(QStringLiteral("LastName")));
            return last.isEmpty() ? QString() : strings::GetSoundex(last);
        }
        const QString v = normalized(abstract(field));
        if (r.soundex) // an alias of the Soundex row is a name: its code is compared
            return v.isEmpty() ? QString() : strings::GetSoundex(v);
        return v;
    };

    // The abstract's values of each row, field and alias, Latin-1 for the comparators.
    struct Incoming {
        QByteArray value, alias;
    };
    std::vector<Incoming> incoming(p.rows.size());
    for (std::size_t k = 0; k < p.rows.size(); ++k) {
        const Prepared::Row& r = p.rows[k];
        const QString v = abstractValue(r, r.field);
        const QString a = abstractValue(r, r.alias);
        // A missing value stays an empty byte array, which the scoring below reads as absent.
        if (!isMissing(r, v))
            incoming[k].value = v.toLatin1();
        if (!isMissing(r, a))
            incoming[k].alias = a.toLatin1();
    }

    // Candidates: the patients that agree on a blocking row's value, one SELECT per blocking row
    // and value, all sent as one statement.
    QHash<qint64, std::vector<QByteArray>> candidates;
    const int columnCount = static_cast<int>(p.columns.size());
    QStringList blocks;
    QVariantList blockValues;
    for (std::size_t k = 0; k < p.rows.size(); ++k) {
        const Prepared::Row& r = p.rows[k];
        if (!r.blocking)
            continue;
        // Equal field and alias values collapse into one, so they send one SELECT.
        QSet<QByteArray> values;
        for (const QByteArray& v : {incoming[k].value, incoming[k].alias})
            if (!v.isEmpty())
                values.insert(v);
        // A blocking row whose column lies in PATIENTS_2 adds no SELECT. With no SELECT at all
        // there are no candidates and the result is empty.
        if (r.column >= p.firstCount)
            continue; // blocking reads PATIENTS only
        for (const QByteArray& v : values) {
            // For example, a blocking LASTNAME with value "SMITH" and alias "SMYTHE" gives two
            // SELECTs joined by UNION ALL, each with its own bound value.
            blocks << QStringLiteral("SELECT %1 WHERE P.%2 = ?").arg(p.selectList, p.columns.at(r.column));
            blockValues << QString::fromLatin1(v);
        }
    }
    if (!blocks.isEmpty())
        main.readRows(blocks.join(QStringLiteral(" UNION ALL ")), blockValues, [&](const QSqlQuery& q) {
            const qint64 id = q.value(0).toLongLong();
            // A patient returned by several SELECTs is kept once, with its first row.
            if (candidates.contains(id))
                return;
            std::vector<QByteArray> row(static_cast<std::size_t>(columnCount));
            // Slot 0 (PatientID) and the PATIENTS_2 slots stay empty here; the values are trimmed
            // and upper-cased to match the abstract's.
            for (int c = 1; c < p.firstCount; ++c)
                row[static_cast<std::size_t>(c)] = q.value(c).toString().trimmed().toUpper().toLatin1();
            candidates.insert(id, std::move(row));
        });

    strings::SorvaldLibrary& library = strings::sorvaldLibrary();
    auto agreement = [&](const Prepared::Row& r, const QByteArray& a, const QByteArray& b) {
        if (r.blocking && r.comparator == 0)
            return a == b ? 1.0 : 0.0;
        return r.comparator == 0 ? (a == b ? 1.0 : 0.0) : library.compare(a, b, r.comparator);
    };
    // The score of a candidate. Without its PATIENTS_2 values (secondKnown false) those rows count
    // as agreeing: an upper bound, which decides whether they need reading at all.
    auto score = [&](const std::vector<QByteArray>& patient, bool secondKnown) {
        double agreed = 0, present = 0;
        for (std::size_t k = 0; k < p.rows.size(); ++k) {
            const Prepared::Row& r = p.rows[k];
            const QByteArray& av = incoming[k].value;
            const QByteArray& aa = incoming[k].alias;
            // A row is unknown when its field or alias lives in PATIENTS_2 and those values are
            // not read yet.
            const bool unknown = !secondKnown && (r.column >= p.firstCount || r.aliasColumn >= p.firstCount);
            if (unknown && !(av.isEmpty() && aa.isEmpty())) {
                agreed += r.weight;
                present += r.weight;
                continue;
            }
            const QByteArray& pv = patient[static_cast<std::size_t>(r.column)];
            QByteArray pa;
            // Soundex rows never compare against the patient's alias column.
            if (r.aliasColumn >= 0 && !r.soundex)
                pa = patient[static_cast<std::size_t>(r.aliasColumn)];
            const bool pvOk = !isMissing(r, QString::fromLatin1(pv));
            const bool paOk = !pa.isEmpty() && !isMissing(r, QString::fromLatin1(pa));
            // The best of three pairings: abstract value with patient value, abstract alias with
            // patient value, and abstract value with patient alias. Alias with alias is not tried.
            double best = -1;
            if (!av.isEmpty() && pvOk)
                best = std::max(best, agreement(r, av, pv));
            if (!aa.isEmpty() && pvOk)
                best = std::max(best, agreement(r, aa, pv));
            if (!av.isEmpty() && paOk)
                best = std::max(best, agreement(r, av, pa));
            if (best < 0)
                continue; // missing on one side: the row does not count
            agreed += r.weight * best;
            present += r.weight;
        }
        // The floor of half the total weight keeps a few present rows from giving a high score.
        // With a total weight of 10 and only one agreeing row of weight 2, the score is
        // 100*2/max(2,5) = 40. With rows of weight 4 and 6 agreeing 1 and 0.5, it is 100*7/10 =
        // 70.
        const double denominator = std::max(present, 0.5 * p.totalWeight);
        // A zero denominator, when every weight is 0, gives -1. std::lround rounds halves away
        // from zero.
        return denominator <= 0 ? -1 : static_cast<int>(std::lround(100.0 * agreed / denominator));
    };

    // Candidates that may still reach the cut-off get their PATIENTS_2 values, in one query per
    // few hundred of them.
    const bool needSecond = columnCount > p.firstCount;
    std::vector<qint64> survivors;
    // When PATIENTS_2 adds no columns, this first score is already exact. IDs beyond 32 bits are
    // dropped because MatchResult holds a qint32.
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it)
        if (score(it.value(), !needSecond) >= m_potential && it.key() <= std::numeric_limits<qint32>::max())
            survivors.push_back(it.key());
    if (needSecond) {
        const QString columns = p.columns.mid(p.firstCount).join(QStringLiteral(", "));
        constexpr std::size_t kChunk = 200;
        for (std::size_t from = 0; from < survivors.size(); from += kChunk) {
            const std::size_t to = std::min(survivors.size(), from + kChunk);
            QVariantList ids;
            for (std::size_t k = from; k < to; ++k)
                ids << QVariant::fromValue(survivors[k]);
            // For example, three IDs give "?, ?, ?".
            const QString marks = QStringLiteral("?, ").repeated(static_cast<qsizetype>(to - from)).chopped(2);
            main.readRows(
                QStringLiteral("SELECT PatientID, %1 FROM PATIENTS_2 WHERE PatientID IN (%2)").arg(columns, marks), ids,
                [&](const QSqlQuery& q) {
                    auto found = candidates.find(q.value(0).toLongLong());
                    if (found == candidates.end())
                        return;
                    // The query's column c - firstCount + 1 holds slot c, because PatientID is its
                    // first column.
                    for (int c = p.firstCount; c < columnCount; ++c)
                        found.value()[static_cast<std::size_t>(c)] =
                            q.value(c - p.firstCount + 1).toString().trimmed().toUpper().toLatin1();
                });
        }
    }
    std::vector<MatchResult> results;
    for (qint64 id : survivors) {
        // Scored again with the real PATIENTS_2 values. A patient without a PATIENTS_2 row keeps
        // empty values there, which count as missing.
        const int s = score(candidates.value(id), true);
        if (s >= m_potential)
            results.push_back({static_cast<qint32>(id), static_cast<qint16>(s)});
    }
    // Higher scores come first, and ties go by the lower PatientID.
    std::sort(results.begin(), results.end(), [](const MatchResult& a, const MatchResult& b) {
        return a.Score != b.Score ? a.Score > b.Score : a.PatientID < b.PatientID;
    });
    return results;
}

QString LocalMatcher::GetMatchingPatientIDs(db::Connection& main, const AbstractFields& abstract)
{
    return formatMatchAnswer(match(main, abstract));
}

QString formatMatchAnswer(const std::vector<MatchResult>& results)
{
    QString answer;
    // For example, {12, 95} and {7, 80} give ",12:95,7:80"; no results give an empty text.
    for (const MatchResult& r : results)
        answer += QStringLiteral(",%1:%2").arg(r.PatientID).arg(r.Score);
    return answer;
}

namespace {

const QString kParseSource = QStringLiteral("Quendle");

// A whole number in range, as the conversions read it; blanks around it are allowed.
qint64 wholeNumber(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    // Examples: " 42 " gives 42. "4.5" is a type mismatch. A 20-digit number, or 40000 read as a
    // score, raises Overflow.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) {
        // Digits beyond 64 bits are still a number, only too large.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        if (digits.match(text.trimmed()).hasMatch())
            throw AppError(6, kParseSource, QStringLiteral("Overflow"));
        throw AppError(errnum::TypeMismatch, kParseSource, QStringLiteral("Type mismatch"));
    }
    if (v < low || v > high)
        throw AppError(6, kParseSource, QStringLiteral("Overflow"));
    return v;
}

} // namespace

int parseMatchAnswer(const QString& answer, std::vector<MatchResult>& gMatchResults)
{
    // An empty answer returns 0 and leaves gMatchResults untouched.
    if (answer.isEmpty())
        return 0;
    // The leading comma makes piece 0 empty, and it is skipped. For example, ",12:95,7:80" gives
    // 2.
    const QStringList pieces = answer.split(QLatin1Char(','));
    const qsizetype n = pieces.size() - 1;
    if (n > std::numeric_limits<qint16>::max())
        throw AppError(6, kParseSource, QStringLiteral("Overflow"));
    std::vector<MatchResult> results;
    results.reserve(static_cast<std::size_t>(n));
    for (qsizetype i = 1; i <= n; ++i) {
        const QString& piece = pieces.at(i);
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        // A piece without a colon raises InvalidProcedureCall.
        if (colon < 0)
            throw AppError(errnum::InvalidProcedureCall, kParseSource, QStringLiteral("Invalid procedure call or argument"));
        MatchResult r;
        r.PatientID = static_cast<qint32>(
            wholeNumber(piece.left(colon), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
        r.Score = static_cast<qint16>(
            wholeNumber(piece.mid(colon + 1), std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
        results.push_back(r);
    }
    // The output is replaced only once every piece has parsed.
    gMatchResults = std::move(results);
    return static_cast<int>(n);
}

namespace {

MatcherFactory& factory()
{
    // Empty until set, in which case Get_Match_Results uses LocalMatcher. Setting an empty
    // function brings LocalMatcher back.
    static MatcherFactory f;
    return f;
}

} // namespace

void setMatcherFactory(MatcherFactory f)
{
    factory() = std::move(f);
}

int Get_Match_Results(db::Connection& main, const AbstractFields& abstract, bool /*allowRemote*/,
                      const std::vector<MatchingParameter>& parameters, const LinkageSettings& settings,
                      std::vector<MatchResult>& gMatchResults)
{
    try {
        std::unique_ptr<PatientMatcher> matcher =
            factory() ? factory()(parameters) : std::make_unique<LocalMatcher>(parameters);
        // The cut-off below which patients are left out comes from the settings' potential-match
        // score.
        matcher->setPotentialMatchScore(settings.giPotentialPatientMatch);
        return parseMatchAnswer(matcher->GetMatchingPatientIDs(main, abstract), gMatchResults);
    } catch (const AppError& e) {
        // The error is raised again with ", Get_Match_Results" added to its source, keeping its
        // number, description and help. Other exceptions pass through unchanged.
        throw AppError(e.number(), e.source() + QStringLiteral(", Get_Match_Results"), e.description(), e.helpFile(),
                       e.helpContext());
    }
}

} // namespace quendle::linkage
