#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace quendle::import {

struct FileFacts;

// The parts the two import windows share: the warning, the file list with its buttons and the
// file's facts.
struct FileSection {
    QLineEdit* txtFileName = nullptr;
    QListWidget* lstFiles = nullptr;
    QPushButton* cmdSelect = nullptr;
    QPushButton* cmdRemove = nullptr;
    QLabel* lblTotal = nullptr;
    QLabel* lblType = nullptr;
    QLabel* lblProject = nullptr;
    QLabel* lblCrLf = nullptr;
};

// A framed label for a figure.
QLabel* valueLabel(QWidget* parent, const QString& color = {});
void addWarning(QWidget* parent, QVBoxLayout* root);
void addFileList(QWidget* parent, QVBoxLayout* root, const QString& listTitle, FileSection& s);
void addFacts(QWidget* parent, QVBoxLayout* root, const QString& typeTitle, FileSection& s);
void showFacts(const FileSection& s, const FileFacts& facts);

} // namespace quendle::import
