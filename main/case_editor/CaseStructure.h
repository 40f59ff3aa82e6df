#pragma once

#include "main/case_editor/CaseOutline.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace quendle::dataobjects {
class RecordObjectFactory;
}
namespace quendle::ui {
class WindowRegistry;
}

namespace quendle::case_editor {

// The project choice shared with the project windows: indexes 1..20, -1 chosen, 0 not.
std::array<int, 21>& KeyProjectFlags();

// The case-structuring window (frmReKey) without its widgets: the source and target cases with
// their locks and outlines, the three option groups, the input boxes and Apply. The window
// copies this state onto its controls after each call; questions and messages go through the
// program's prompter, titled "Case Structuring Utility" or after the action.
class CaseStructure {
public:
    // The cases shown: checked inside an action's transaction, and read again after an action the
    // table lock refused, so that the outlines show them as stored.
    struct Shown {
        std::function<void(std::int64_t)> stillAsShown;
        std::function<void()> readAgain;
    };
    enum class Box { None, BadCase, ChgTumSeq, MedSumCase, MedSumTumSeq, AbstCase, AbstTumSeq };
    // SetOptionGroups modes.
    enum Mode { kModeNone = -1, kModeReset = 0, kModePatient = 1, kModeTumor = 2, kModeAbstract = 3 };

    explicit CaseStructure(std::shared_ptr<dataobjects::RecordObjectFactory> factory);
    ~CaseStructure();
    CaseStructure(const CaseStructure&) = delete;
    CaseStructure& operator=(const CaseStructure&) = delete;

    // ---- state the window shows ----
    std::int64_t fromCaseId() const { return m_lFromCaseID; }
    std::int64_t toCaseId() const { return m_lToCaseID; }
    const CaseOutline& fromOutline() const { return m_from; }
    const CaseOutline& toOutline() const { return m_to; }
    // The selected node of the source outline; -1 when none.
    int selectedNode() const { return m_selected; }
    const QString& text(Box box) const;
    void setText(Box box, const QString& text);
    bool patientGroupEnabled() const { return m_demoEnabled; }
    bool tumorGroupEnabled() const { return m_medSumEnabled; }
    bool abstractGroupEnabled() const { return m_abstEnabled; }
    bool deletePatientChosen() const { return m_demoChosen; }
    // The chosen option of the tumour group (0..3) and of the abstract group (0..2); -1 none.
    int tumorOption() const { return m_medSumOption; }
    int abstractOption() const { return m_abstOption; }
    bool setProjectsEnabled() const { return m_setProjectsEnabled; }
    // Where the focus is to go (None once taken).
    Box takeFocusRequest();
    // The window closes itself (an activation answered No).
    bool closeRequested() const { return m_closeRequested; }

    // Case boxes take digits and Backspace only.
    static bool AcceptsCaseKey(QChar c);

    // ---- handlers ----
    // Activation: with more windows loaded than the main window and this one, asks to close the
    // others; No asks this window to close, Yes closes every other window but the main window and
    // the three lookup windows. thisName is this window's registered name.
    void activate(ui::WindowRegistry& registry, const QString& thisName);
    // Enter in the source box.
    void enterSourceCase();
    // A click in the source outline on node (-1: none selected).
    void clickSource(int node);
    void setOptionGroups(int mode);
    void chooseDeletePatient();
    void chooseTumorOption(int option);
    void chooseAbstractOption(int option);
    // A box got the focus (the options its focus chooses).
    void focusBox(Box box);
    // txtMedSumCase or txtAbstCase lost the focus: the target case is taken.
    void leaveTargetBox(Box box);
    // The Apply button.
    void apply();
    // Before the window unloads: both case locks are released.
    void close();

private:
    enum class Action { None, DeleteCase, DeleteTumor, ChangeSequence, MoveTumor, VoidAbstract, AbstractToPending,
                        MoveAbstract };
    Action chosenAction() const;
    void actDeleteCase();
    void actDeleteTumor();
    void actChangeSequence();
    void actMoveTumor();
    void detachAbstract(bool voiding);
    void actMoveAbstract();

    // LoadCaseStructure for the source; the selection stays on the node of the same record when
    // the new outline still has it. refresh: then the click handling.
    void reloadSource(bool refresh);
    void groupsOff(bool patient, bool tumor, bool abstract);
    void releaseCases();
    const OutlineNode& selected() const;
    // The selected tumour's number for the routines: as stored, blanks kept; empty when it has
    // none (the routines take an empty number for the tumour without one).
    QString selectedTumorSeq() const;
    // The number the messages show: "00" for a tumour without one, as the outline shows it.
    QString selectedTumorLabel() const;
    QString selectedAbsRefId() const;
    // A move's target case when it is the one this window holds (0 otherwise: the move itself
    // deals with a case nobody chose here).
    std::int64_t heldTarget(std::int64_t target) const { return target == m_lToCaseID ? target : 0; }
    // Raises records::RecordUnavailable when a case the window shows (source or target) was changed
    // by another user since it was read: its tumours, their numbers, its abstracts or their states.
    void stillAsShown(std::int64_t caseId) const;
    Shown asShown();
    void showAsStored();

    std::shared_ptr<dataobjects::RecordObjectFactory> m_factory;
    std::int64_t m_lFromCaseID = 0;
    std::int64_t m_lToCaseID = 0;
    QString m_strPrevToCaseID;
    CaseOutline m_from;
    CaseOutline m_to;
    // What the actions rely on of the source and target cases, as read with their outlines
    // (records::CaseShape).
    QString m_fromShape;
    QString m_toShape;
    int m_fromTumorCount = 0; // the source case's tumour summaries as loaded with its outline
    int m_selected = -1;
    std::array<QString, 7> m_texts;
    bool m_demoEnabled = false;
    bool m_medSumEnabled = false;
    bool m_abstEnabled = false;
    bool m_demoChosen = false;
    int m_medSumOption = -1;
    int m_abstOption = -1;
    bool m_setProjectsEnabled = false;
    Box m_focus = Box::None;
    bool m_closeRequested = false;
};

} // namespace quendle::case_editor
