#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace quendle::reports {

// A report window's frame: a fixed dialog with its name and caption.
inline void setUpReportDialog(QDialog* w, const char* name, const QString& caption)
{
    w->setObjectName(name);
    w->setWindowTitle(caption);
    w->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

// A named button of a window.
inline QPushButton* namedButton(QWidget* w, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, w);
    b->setObjectName(name);
    return b;
}

// The row of a window's two buttons: one at the left, the other at the right.
inline QHBoxLayout* buttonRow(QPushButton* left, QPushButton* right)
{
    auto* row = new QHBoxLayout;
    row->addWidget(left);
    row->addStretch();
    row->addWidget(right);
    return row;
}

} // namespace quendle::reports
