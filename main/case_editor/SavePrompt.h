#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace quendle::case_editor {

// The Save Options prompt: asks whether unsaved changes are to be saved. The answer is False until
// Save Changes is pressed; the shared dialog text is emptied however the prompt closes.
class SavePrompt : public QDialog {
    Q_OBJECT
public:
    SavePrompt(QString& dialogText, QWidget* parent = nullptr);

    bool saveChanges() const { return m_saveChanges; }

    QLabel* lblMsg;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;

    void done(int result) override;

private:
    QString& m_dialogText;
    bool m_saveChanges = false;
};

// Shows the prompt modally with the text; true when the user chose to save. While nobody is there
// to answer (ui::nobodyToAnswer), or once nobody is left while it is up, it answers as its close
// box does: false.
bool AskSaveChanges(QString& dialogText, QWidget* parent = nullptr);

} // namespace quendle::case_editor
