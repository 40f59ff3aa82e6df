#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quendle::staging {

// What the result window shows of the last derivation under the option mask.
struct CSResultView {
    QString version;
    bool computeAJCC = false;
    bool computeSEER77 = false;
    bool computeSEER2000 = false;
    QString ajccTnm;  // "cT1    cN0    cM0    Stage I", empty when AJCC is off
    QString ss1977;
    QString ss2000;
    QString message;
};
CSResultView ResultView(int mask);

// "Collaborative Staging Result": one shared instance, made on first use and gone when closed.
class frmCollabResult : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 6195;
    static constexpr int kHeightTwips = 6120;

    // The shared window, made when there is none.
    static frmCollabResult* instance(QWidget* owner = nullptr);
    static bool exists();

    void fill(const CSResultView& view);

    QLabel* Label1;
    QLabel* lblVersion;
    QLabel* Label3;
    QCheckBox* chkComputeAJCC;
    QCheckBox* chkComputeSEER77;
    QCheckBox* chkComputeSEER2000;
    QLabel* Label11;
    QLineEdit* txtSS77;
    QLabel* Label7;
    QLineEdit* txtSS2000;
    QLabel* Label2;
    QLineEdit* txtAjcctnm;
    QLabel* Label4;
    QPlainTextEdit* txtMessage;
    QPushButton* cmdOk;

private:
    explicit frmCollabResult(QWidget* owner);
};

// Fills the window from the last result and the program's option mask and shows it modally.
void ShowCSResult();

} // namespace quendle::staging
