#pragma once

#include "main/staging/CollabLookup.h"

#include <QDialog>
#include <memory>

class QLabel;
class QScrollArea;
class QTableWidget;
class QVBoxLayout;

namespace quendle::staging {

// "Collaborative Stage Lookup": one schema table with its notes and footnotes, docked at the top
// right of the screen, modeless. Picks go back through the hand-back the caller gives (the
// update window); without one the table is for reading.
class frmCollabLookup : public QDialog {
    Q_OBJECT
public:
    explicit frmCollabLookup(QWidget* owner = nullptr);

    // Fills the window for the table and shows it. A table the library does not have is refused
    // in plain words (information, "Tallowin"), any other failure reported as "Error occurred in
    // CollabLookup."; either way the window stays hidden. heading: the edited field's title, or its
    // name when it has none.
    bool CollabLookup(const QString& site, const QString& histology, int table, const QString& heading,
                      CollabHandBack handBack);

    int m_iNotes = 0;
    int m_iFootnotes = 0;

    QLabel* lblSchema;
    QLabel* lblTable;
    QTableWidget* MSFlexGrid1;
    QScrollArea* Picture2;
    QWidget* Picture1;
    std::vector<QLabel*> lblNote;
    std::vector<QLabel*> lblFootnote;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(const CollabTable& table);
    QString currentCode() const;

    QVBoxLayout* m_notes;
    QVBoxLayout* m_footnotes;
    std::unique_ptr<CollabPicker> m_picker;
    bool m_filling = false;
};

} // namespace quendle::staging
