#pragma once

#include "main/case_editor/CaseLoad.h"
#include "main/case_editor/CaseOutline.h"
#include "main/fieldgrid/FieldGrid.h"

#include <QString>
#include <memory>
#include <array>
#include <cstdint>
#include <optional>

namespace quendle::ui {
class Prompter;
}

namespace quendle::case_editor {

// The View Case window's own grid slots and the rules of its commands, without the window.
// Slots are numbered 1 to 3 (entry 0 unused); the window holds no lock and saves nothing.
class ViewCaseSlots {
public:
    std::array<QString, 4> gstrViewGridType; // "P", "M" or "A"
    std::array<QString, 4> gstrViewGridKey;  // PatientID, SeqNumCentr or AbsRefID
    int giViewSelectedGrid = 0;
    int giViewPartnerGrid = 0;

    // The case-number box's text as a case number: nothing for an empty box, 0 or a number
    // beyond 32 bits (refused quietly).
    static std::optional<std::int32_t> CaseNumber(const QString& text);

    // After a case loaded: grids 1 to 3 hold the patient, the shown tumour and the shown abstract;
    // no grid highlighted.
    void caseLoaded(const QString& patientId, const QString& tumorSeq, const QString& absRefId);

    // Frame captions: after a case load (afterLoad) or an outline click into grid n.
    static QString PatientCaption(int n);
    static QString TumorCaption(int n, const QString& seq);
    // repHosp: the reporting hospital's number, none when REPHOSP is null.
    static QString AbstractCaption(int n, const QString& absRefId, std::optional<qlonglong> repHosp, const QString& seq,
                                   bool afterLoad);

    // An outline click on a node (tag 0 patient, 1 tumour, 2 abstract; -1 a project) with its
    // text: the refusal of a record already shown (the lowest slot named), or nothing.
    std::optional<QString> alreadyShown(int tag, const QString& nodeText) const;
    // The node's key: the tumour's sequence number up to "-", the abstract number up to ",".
    static QString NodeKey(int tag, const QString& nodeText);
    // The highest grid whose button is down; 0 when none.
    static int TargetGrid(const std::array<bool, 3>& down);

    // Compare: the refusals, then CheckComparison; true when the comparison may open
    // (giViewPartnerGrid is then set).
    bool compareAllowed(const std::array<bool, 3>& down, ui::Prompter& prompter);

    // Text: the Notes window for a patient or tumour slot, the Text window for an abstract slot,
    // nothing without a highlighted grid.
    enum class TextWindow { None, Text, Notes };
    TextWindow textWindow() const;
};

// The View Case window's model: one case read without a lock, its outline and three grids that
// an outline click fills from the records in memory; the highlighted grid's texts or notes are
// read anew when it is pressed.
class ViewCaseController {
public:
    ViewCaseController(std::shared_ptr<dataobjects::NAACCRInfo> layout,
                       std::shared_ptr<dataobjects::RecordObjectFactory> factory);
    // The program's dictionary and factory.
    ViewCaseController();
    ~ViewCaseController();

    ViewCaseSlots view;
    std::int32_t shownCase() const { return m_shownCase; }
    const CaseOutline& outline() const { return m_outline; }
    core::FieldGrid& grid(int n) { return m_grids.at(std::size_t(n)); }
    const QString& caption(int n) const { return m_captions.at(std::size_t(n)); }

    // Enter in the case-number box: loads the case; false when nothing loaded (the earlier case
    // stays shown).
    bool enterCaseNumber(const QString& text);
    // A click on outline node nodeIndex with the grid buttons down; refusals are shown.
    void outlineClick(int nodeIndex, const std::array<bool, 3>& down);
    // A press on grid n: it becomes the highlighted grid and its texts or notes are read.
    void gridPressed(int n);

private:
    bool positionTumor(std::int64_t medRefId);
    bool positionAbstract(std::int64_t absRefId);

    std::shared_ptr<dataobjects::NAACCRInfo> m_layout;
    std::shared_ptr<dataobjects::RecordObjectFactory> m_factory;
    CaseRecords m_records;
    CaseOutline m_outline;
    std::array<core::FieldGrid, 4> m_grids;
    std::array<QString, 4> m_captions;
    std::int32_t m_shownCase = 0;
};

} // namespace quendle::case_editor
