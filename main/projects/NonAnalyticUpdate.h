#pragma once

#include "main/fieldgrid/FieldGrid.h"
#include "main/projects/FieldEntry.h"
#include "main/projects/ProjectLists.h"
#include "main/records/WriteHold.h"

#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quendle::dataobjects {
class Abstracts;
}

namespace quendle::projects {

// One line of the outline of an abstract and its case; indent 0 is the top level.
struct OutlineEntry {
    QString text;
    int indent = 0;
};

// What the non-analytic abstract window needs from other areas, replaceable as one set: the
// abstract record (field grid in and out), the abstract lists, the outline, the text dialog and
// the Save Options prompt, which the case editor provides (joined at start-up; until then the
// record services raise "not available", the text dialog says so and a Yes/No box stands in for
// the prompt), the missing-fields dialog and the pending window (the program's prompter and
// window registry).
// The abstract as the window read it: its project flags 1..20, and its record, whose values as
// read every save of the window is checked against.
struct OpenedAbstract {
    OpenedAbstract(std::array<int, 21> flags = {}, std::shared_ptr<dataobjects::Abstracts> record = nullptr)
        : projectFlags(flags), asRead(std::move(record))
    {
    }
    std::array<int, 21> projectFlags{};
    std::shared_ptr<dataobjects::Abstracts> asRead;
};

struct NonAnalyticServices {
    // Fills the grid (header row, then one row per field: name, shown value, item number,
    // layout index, mark "0", "") and gives the abstract as read.
    std::function<OpenedAbstract(core::FieldGrid& grid, std::int64_t absRefId)> loadAbstract;
    // Writes the rows marked "1" into the abstract as read (asRead, from loadAbstract); an item
    // another user changed and saved since is not written over (records::RecordUnavailable).
    std::function<void(std::int64_t absRefId, const core::FieldGrid& grid, dataobjects::Abstracts* asRead)>
        saveAbstract;
    // Save Options: true for "Save Changes".
    std::function<bool()> saveOptions;
    // The text dialog over the abstract's text fields (caption given); true when it saved.
    std::function<bool(std::int64_t absRefId, const QString& caption)> editText;
    // The missing-fields dialog: gblnIgnoreMissing on entry, on exit.
    std::function<bool(bool ignoreMissing)> showMissing;
    // The non-analytic abstracts (Status1 98) of a project, unless ignorePriority without those
    // also in a project of the same type with a higher priority; the voided ones (Status1 97).
    std::function<std::vector<ProjectLine>(std::int64_t projectId, bool ignorePriority)> projectAbstracts;
    std::function<std::vector<ProjectLine>()> voidedAbstracts;
    // Whether the pending window is loaded, and closing it.
    std::function<bool()> pendingLoaded;
    std::function<void()> closePending;
    // The outline of the abstract: the abstract, its projects and its hospital line.
    std::function<std::vector<OutlineEntry>(std::int64_t absRefId)> loadOutline;
};
NonAnalyticServices& nonAnalyticServices();
void resetNonAnalyticServices();

inline constexpr std::int64_t kVoidsItem = 99;

// The first line of every message of a change the window could not save and drops; the reason
// follows.
inline constexpr char16_t kAbstractNotSaved[] = u"The abstract was not saved.\n";

// The logic of the non-analytic abstract window.
class NonAnalyticUpdate {
public:
    std::vector<ProjectLine> projects; // non-analytical projects, then "Voids"
    int selectedProject = -1;          // the project whose abstracts are listed
    bool ignorePriority = false;
    std::vector<ProjectLine> abstracts;
    bool absListEnabled = false;
    int selectedAbstract = -1;
    std::int64_t m_lCurrentAbsRefID = 0;
    QString fraGridCaption;
private:
    core::FieldGrid m_ownGrid{"grdAbs", 1, 1, 0, 0};
public:
    // The field grid: the window's own (its view's) or one of the logic's.
    core::FieldGrid& grdAbs;
    FieldEntry entry;
    std::array<int, 21> projectFlags{};
    std::vector<OutlineEntry> outline;
    // The match panel: three toggles (Soundex, SSN, AccNum), usable only until the first project
    // is chosen; no match is run, so the match list stays empty.
    static constexpr int kMatchButtons = 3;
    std::array<bool, kMatchButtons> matchDown{};
    bool matchEnabled = true;
    QString lblCaseID = " Case ID";
    QStringList lstMatch;

    explicit NonAnalyticUpdate(dataobjects::NAACCRInfo& layout, core::FieldGrid* grid = nullptr)
        : grdAbs(grid ? *grid : m_ownGrid), m_layout(layout)
    {
    }

    void open();
    // On becoming active: false when the window must close (the pending window stays).
    bool activate();
    void chooseProject(int line);
    void chooseAbstract(int line);
    void chooseRow(int row);
    // True when saved. Refused in one plain box, nothing written, when another user holds the
    // abstract or changed and saved an item of it since the window read it (until the abstract is
    // chosen again); or when the "ABS" table group stays in use (the lock service's box). Every
    // refusal keeps the edits on screen, marked changed: the group once free, the next Save writes
    // them.
    bool save();
    // The Text window over the abstract's texts; its save writes the abstract. A refused write
    // keeps the text typed as a change of the window, written by the next Save.
    void text();
    void transfer();
    void toggleMatch(int index, bool down);
    // Closing (the button or the title bar): false when the user must stay (the save was refused,
    // the registry busy with another's write among the causes: the edits stay on screen); at an
    // Exit too, when the ending's next pass asks again, but never while the program ends unattended
    // (the idle log-out, a termination signal). A save cut short by the lost
    // connection is told as not saved, once, and the window goes; the abstract's lock goes with the
    // window on every way out.
    bool close();

private:
    // The Save Options question before leaving an abstract with changes; false: stay with the
    // abstract and its edits. Leaving (the program ends), a change that could not be saved is told
    // as not saved.
    bool offerSave(bool leaving);
    // Reads the abstract into the window: its state, outline, grid and record as read.
    void readAbstract(std::int64_t id);
    void releaseAbstract();
    void clearDisplay(int mode);
    bool saveUnderLock(bool commitEntry);

    dataobjects::NAACCRInfo& m_layout;
    // The open abstract as read: until it is read again, a save that would go over another user's
    // change since is refused.
    std::shared_ptr<dataobjects::Abstracts> m_asRead;
    // Its state (statuses, case and tumour) as the window read it: a transfer goes only over it.
    records::AbstractState m_stateAsRead;
};

} // namespace quendle::projects
