/*
 * Builds the rows of a CaseOutline from patient, tumour and abstract record objects for two
 * windows: LoadCaseOutline picks a case view or a single-abstract view by mode, and
 * LoadCaseStructure builds the restructuring window's flat tree. Each loader reads its records
 * through the RecordObjectFactory. It stops with a critical message box and kLoadFailed at the
 * first required set that comes back empty, and only after those checks clears the tree and adds
 * nodes. A node's parent is the index an earlier CaseOutline::add returned, with 0 being the root
 * added first. AppError raised while loading is caught at the two public entry points and shown as
 * a message.
 */
#include "main/case_editor/CaseTrees.h"

#include "main/case_editor/CaseLoad.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/Rights.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QCoreApplication>

namespace quendle::case_editor {

using dataobjects::FieldValue;
using dataobjects::RecordObject;

namespace {

// A stored value by name; Null, or a name the layout does not carry, reads as nothing.
FieldValue stored(const RecordObject& o, const QString& name)
{
    // Any AppError from Fields becomes nothing, not only the one for an unknown name, so a caller
    // cannot tell an absent column from a Null value.
    try {
        return o.Fields(name);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

QString text(const RecordObject& o, const QString& name)
{
    // Nothing reads as an empty QString, so the concatenations below print nothing for a Null or
    // absent field instead of failing.
    return stored(o, name).value_or(QString());
}

QString trimmed(const RecordObject& o, const QString& name)
{
    // Used wherever a field is compared or parsed as a number, so padding does not break a match
    // or a toLongLong.
    return core::TrimBlanks(text(o, name));
}

QString hospitalPrefix(const RecordObject& o)
{
    const FieldValue hosp = stored(o, "REPHOSP");
    // Without REPHOSP the prefix is just "H: "; otherwise LeadingNumberText of the stored value
    // follows it.
    return "H: " + (hosp ? LeadingNumberText(*hosp) : QString());
}

QString histology(const RecordObject& o)
{
    // Shared by the tumour node and the abstract view's medical line; it begins with a comma so it
    // is appended straight after the site text.
    return ", Histology ICDO2: " + text(o, "HistTypeICDO2") + "/" + text(o, "BehaviorICDO2") +
           " ICDO3: " + text(o, "HistTypeICDO3") + "/" + text(o, "BehaviorICDO3") + ", DxDate: " + text(o, "DXDATE") +
           ", DxCounty: " + text(o, "DXCOUNTY");
}

QString personTail(const RecordObject& o)
{
    // Begins with " - " and ends the root text of both views.
    return " - RACE: " + text(o, "RACE1") + ", Hispanic: " + text(o, "HISPANIC") + ", Vital: " +
           text(o, "VITALSTATUS") + ", Cause of Death: " + text(o, "DTHCAUSE") + ", Last Contact: " +
           text(o, "DATELASTCONTACT");
}

void critical(const QString& message, const QString& title)
{
    // Shows an OK-only critical box; every failure path in this file calls it and then returns
    // kLoadFailed.
    ui::prompter().msgBox(message, ui::Buttons::OK, ui::Icon::Critical, title);
}

// parent is an index returned by an earlier tree.add, or -1 for the root; recordId carries the
// patient, MedRefID, AbsRefID or project number depending on tag.
OutlineNode node(int parent, const QString& key, const QString& textValue, const QString& image, int tag,
                 std::int64_t id, bool expanded)
{
    OutlineNode n;
    n.parent = parent;
    n.key = key;
    n.text = textValue;
    n.image = image;
    n.tag = tag;
    n.recordId = id;
    n.expanded = expanded;
    return n;
}

void addProjects(CaseOutline& tree, const RecordObject& row, const QHash<std::int64_t, QString>& projects, int parent,
                 const QString& image)
{
    // One child per project number that RowProjects finds on the row, with the number as recordId
    // and the name in braces as text, so project 3 named X gives "{X}".
    for (int n : RowProjects(row, projects))
        tree.add(node(parent, {}, "{" + projects.value(n) + "}", image, OutlineTag::Project, n, false));
}

int caseView(dataobjects::RecordObjectFactory& factory, std::int64_t id, CaseOutline& tree,
             const std::function<void()>& yield)
{
    const QString number = QString::number(id);
    const QString title = "Load Case Outline";
    core::TickActivity();
    auto patient = factory.GetPatient(id);
    // A missing patient is reported before the tree is touched.
    if (patient->IsEOF()) {
        critical("Case number " + number + " not found.", title);
        return kLoadFailed;
    }
    core::TickActivity();
    // A patient without tumour rows is a structure error; the tree still holds whatever it held
    // before.
    auto tumors = factory.GetTumors(-1, id, CaseTumorOrder());
    if (tumors->IsEOF()) {
        critical("No Tumor Summary found for case number " + number + "\nDatabase case structure error.", title);
        return kLoadFailed;
    }
    dataobjects::Criteria notPending;
    // Rows whose Status1 is 99 are left out. Ordering by SeqNumCentr then AbsRefID sets the order
    // in which abstracts appear under each tumour.
    notPending.conditions.push_back({"Status1", dataobjects::Criterion::Op::NotEqual, 99, {}});
    notPending.orderBy = QStringList{"SeqNumCentr", "AbsRefID"};
    core::TickActivity();
    auto abstracts = factory.GetAbstracts(-1, id, -1, notPending);
    if (abstracts->IsEOF()) {
        critical("No abstract found for case number " + number + "\nDatabase case structure error.", title);
        return kLoadFailed;
    }
    // true here and false in abstractView; according to the header, the case view lists only the
    // analytic projects.
    const auto projects = ProjectNames(factory.connection(), true);
    // All three sets leave display values before any field is read, so node texts and the
    // SeqNumCentr match below use the same form of the value.
    for (RecordObject* o : {static_cast<RecordObject*>(patient.get()), static_cast<RecordObject*>(tumors.get()),
                            static_cast<RecordObject*>(abstracts.get())})
        o->SetDisplayValues(false);

    // The tree is cleared only after every check has passed, so a load that fails a check leaves
    // the previous tree in place.
    tree.clear();
    const RecordObject& p = *patient;
    // Root at index 0, for example "123 - Doe,Ann,B - RACE: ..." with the middle name cut to its
    // initial; recordId is the case id.
    tree.add(node(-1, "Pat",
                  number + " - " + trimmed(p, "LastName") + "," + trimmed(p, "FirstName") + "," +
                      text(p, "MiddleName").left(1) + personTail(p),
                  "Open", OutlineTag::Patient, id, true));
    // The callback runs between steps so the window can repaint during a long build.
    yield();
    // Parent 0 is the root just added.
    addProjects(tree, p, projects, 0, "Letter");
    yield();
    for (tumors->MoveFirst(); !tumors->IsEOF(); tumors->MoveNext()) {
        const RecordObject& t = *tumors;
        const QString seq = text(t, "SeqNumCentr");
        // The returned index is the parent of this tumour's projects and abstracts. recordId is
        // the trimmed MedRefID as a number, and 0 when it does not parse. The key uses the
        // untrimmed sequence.
        const int tumorNode = tree.add(node(0, "Tumor" + seq,
                                            "TumSeq: " + seq + " - PSite " + text(t, "PSITE") + ", MedRefID = " +
                                                text(t, "MedRefID") + histology(t) + ", AgeDx: " + text(t, "AgeDx") +
                                                ", Marital: " + text(t, "MARITAL"),
                                            "Open", OutlineTag::Tumor, trimmed(t, "MedRefID").toLongLong(), true));
        addProjects(tree, t, projects, tumorNode, "Letter");
        yield();
        // Matching uses trimmed sequences, so " 1" and "1 " pair up. The abstract set is scanned
        // again from its first row for each tumour, so the work grows with tumours times
        // abstracts.
        const QString tumorSeq = core::TrimBlanks(seq);
        for (abstracts->MoveFirst(); !abstracts->IsEOF(); abstracts->MoveNext()) {
            const RecordObject& a = *abstracts;
            if (trimmed(a, "SeqNumCentr") != tumorSeq)
                continue;
            // The abstract child stays collapsed; its recordId is the trimmed ABSREFID as a
            // number.
            tree.add(node(tumorNode, {},
                          hospitalPrefix(a) + " - Abst. ID: " + trimmed(a, "ABSREFID") + ", TumSeq: " +
                              text(a, "SeqNumCentr") + " - PSite " + text(a, "PSITE") + ", DxDate: " +
                              text(a, "DXDATE") + ", DxCounty: " + text(a, "DXCOUNTY") + ", Vital: " +
                              text(a, "VITALSTATUS"),
                          "Letter", OutlineTag::Abstract, trimmed(a, "ABSREFID").toLongLong(), false));
        }
    }
    // A final pause after the last tumour's abstracts have been added.
    yield();
    return kLoadOk;
}

// id is an AbsRefID here; the one abstract row supplies both the root and the medical line, and
// nothing yields during the build.
int abstractView(dataobjects::RecordObjectFactory& factory, std::int64_t id, CaseOutline& tree)
{
    core::TickActivity();
    auto abstracts = factory.GetAbstracts(id, -1, -1);
    if (abstracts->IsEOF()) {
        critical("No abstract found for abstract ID " + QString::number(id) + ".", "Load Abstract Outline");
        return kLoadFailed;
    }
    // false brings in projects of both types, as the header describes for this view.
    const auto projects = ProjectNames(factory.connection(), false);
    abstracts->SetDisplayValues(false);
    const RecordObject& a = *abstracts;
    tree.clear();
    // The root's key is "Tumor", but its tag is Abstract and its recordId is the abstract id.
    tree.add(node(-1, "Tumor",
                  QString::number(id) + " - " + trimmed(a, "LastName") + "," + trimmed(a, "FirstName") + personTail(a),
                  "Open", OutlineTag::Abstract, id, true));
    addProjects(tree, a, projects, 0, "Letter");
    // The medical line is a collapsed child with recordId 0.
    tree.add(node(0, "Medical",
                  hospitalPrefix(a) + ", TumSeq: " + text(a, "SeqNumCentr") + " - PSite: " + text(a, "PSITE") +
                      histology(a) + ", AgeDx: " + text(a, "AgeDx") + ", Marital: " + text(a, "MARITAL"),
                  "Letter", OutlineTag::Tumor, 0, false));
    return kLoadOk;
}

} // namespace

int LoadCaseOutline(dataobjects::RecordObjectFactory& factory, std::int64_t id, std::int64_t mode, CaseOutline& tree,
                    const std::function<void()>& yield)
{
    // Id 0 is rejected before any query runs.
    if (id == 0) {
        critical("Case number 0 not found.", "Load Case Outline");
        return kLoadFailed;
    }
    // The caller's callback is used when one is given; otherwise pending events are processed
    // without user input, so the window repaints but takes no clicks in the middle of a build.
    const auto pause = [&] {
        if (yield)
            yield();
        else
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    try {
        // mode below 1 gives the case view; 1 or above gives the abstract view, which never calls
        // pause.
        return mode < 1 ? caseView(factory, id, tree, pause) : abstractView(factory, id, tree);
    } catch (const AppError& e) {
        // An error raised after tree.clear leaves the nodes added so far in the tree.
        critical("Error occurred while loading the tree.\r\nError code: " + QString::number(e.number()) +
                     "\r\nError Description: " + e.description(),
                 "Quendle");
        return kLoadFailed;
    }
}

int LoadCaseStructure(dataobjects::RecordObjectFactory& factory, std::int64_t caseId, CaseOutline& tree,
                      int* tumorCount)
{
    const QString number = QString::number(caseId);
    try {
        // Here the id-0 check sits inside the try, unlike in LoadCaseOutline; the outcome is the
        // same message box and kLoadFailed.
        if (caseId == 0) {
            critical("Case number 0 not found.", "Load Case");
            return kLoadFailed;
        }
        core::TickActivity();
        auto patient = factory.GetPatient(caseId);
        if (patient->IsEOF()) {
            critical("Case number " + number + " not found.", "Load Case");
            return kLoadFailed;
        }
        core::TickActivity();
        auto tumors = factory.GetTumors(-1, caseId, CaseTumorOrder());
        // The count is written before the empty check, so the caller receives it even when the
        // load stops there.
        if (tumorCount)
            *tumorCount = tumors->RecordCount();
        if (tumors->IsEOF()) {
            critical("No Tumor Summary found for case number " + number + "\nDatabase case structure error.",
                     "Load Case");
            return kLoadFailed;
        }
        dataobjects::Criteria filed = FiledAbstracts();
        // Within a sequence the abstracts come ordered by Status1, Status2 and AbsRefID, which
        // fixes their order under each tumour.
        filed.orderBy = QStringList{"SeqNumCentr", "Status1", "Status2", "AbsRefID"};
        core::TickActivity();
        auto abstracts = factory.GetAbstracts(-1, caseId, -1, filed);
        // Only a message: the load goes on and builds the patient and tumours without abstracts.
        if (abstracts->IsEOF())
            critical("No abstract found for case number " + number + "\nDatabase case structure error in " + number +
                         ".",
                     "Load Case");
        const auto projects = ProjectNames(factory.connection(), true);
        // The setting is read once per load and passed to AbstractImage for every abstract.
        const bool unconsolidated = core::coreState().gblnViewUnconsolidatedAbstracts;
        patient->SetDisplayValues(false);
        tumors->SetDisplayValues(false);
        abstracts->SetDisplayValues(false);

        tree.clear();
        // Every node that follows has parent 0, so the tree stays flat and order alone groups a
        // tumour with its projects and abstracts.
        tree.add(node(-1, "root", PatientNodeText(*patient), {}, OutlineTag::Patient, caseId, true));
        for (int n : RowProjects(*patient, projects))
            tree.add(node(0, projects.value(n), "{" + projects.value(n) + "}", "new", OutlineTag::Project, n, true));
        for (tumors->MoveFirst(); !tumors->IsEOF(); tumors->MoveNext()) {
            const RecordObject& t = *tumors;
            // Kept as optional: the raw value goes into the text, and "00" replaces it when it is
            // Null or absent.
            const FieldValue seq = stored(t, "SeqNumCentr");
            // The window reads the first two characters as the sequence number.
            OutlineNode tumor = node(0, {},
                                     (seq ? *seq : QString("00")) + "-PSite:" + text(t, "PSITE") + ", DxDate:" +
                                         text(t, "DXDATE") + ", M:" + trimmed(t, "MedRefID"),
                                     "open", OutlineTag::Tumor, trimmed(t, "MedRefID").toLongLong(), true);
            // The stored sequence, Null included, travels with the node as well as in its text.
            tumor.seqNumCentr = seq;
            tree.add(tumor);
            for (int n : RowProjects(t, projects))
                tree.add(node(0, {}, "{" + projects.value(n) + "}", "new", OutlineTag::Project, n, true));
            // A missing sequence becomes empty, which matches abstracts whose trimmed SeqNumCentr
            // is empty.
            const QString tumorSeq = core::TrimBlanks(seq.value_or(QString()));
            for (abstracts->MoveFirst(); !abstracts->IsEOF(); abstracts->MoveNext()) {
                const RecordObject& a = *abstracts;
                // Only Status1 above 99 is shown; a blank or non-numeric status parses as 0 and is
                // skipped too.
                if (trimmed(a, "STATUS1").toInt() <= 99 || trimmed(a, "SeqNumCentr") != tumorSeq)
                    continue;
                // A duplicate shows whatever the setting; the others waiting for review follow it.
                const int status2 = trimmed(a, "STATUS2").toInt();
                // A Status2 of 9 always gets "duplicate"; for any other value AbstractImage
                // decides, and an empty image hides the abstract.
                const QString shownImage = status2 == 9 ? QString("duplicate") : AbstractImage(status2, unconsolidated);
                if (shownImage.isEmpty())
                    continue;
                const std::int64_t absRefId = trimmed(a, "ABSREFID").toLongLong();
                // The key is "A" and the number, for example "A4512"; the text comes from
                // AbstractNodeText.
                tree.add(node(0, "A" + QString::number(absRefId), AbstractNodeText(*abstracts), shownImage,
                              OutlineTag::Abstract, absRefId, true));
            }
        }
        return kLoadOk;
    } catch (const AppError& e) {
        critical("Error loading case structure.\r\n" + e.description() + "(" + QString::number(e.number()) + ")",
                 "Quendle");
        return kLoadFailed;
    }
}

} // namespace quendle::case_editor
