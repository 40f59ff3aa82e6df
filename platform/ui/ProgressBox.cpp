#include "platform/ui/ProgressBox.h"

#include "platform/ui/WindowKeys.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace quendle::ui {

namespace {

// The boxes of the jobs running now (the user-interface thread's only).
std::vector<ProgressBox*>& liveBoxes()
{
    static std::vector<ProgressBox*> boxes;
    return boxes;
}

} // namespace

ProgressBox::ProgressBox(QString text, QString title, int maximum, QWidget* owner, Qt::WindowModality modality)
    : m_text(std::move(text)), m_title(std::move(title)), m_maximum(maximum), m_owner(owner), m_modality(modality)
{
    liveBoxes().push_back(this);
}

ProgressBox::~ProgressBox()
{
    takeDown();
    auto& boxes = liveBoxes();
    boxes.erase(std::remove(boxes.begin(), boxes.end(), this), boxes.end());
}

void ProgressBox::make()
{
    auto* box = new QDialog(m_owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    box->setObjectName(m_objectName);
    box->setWindowTitle(m_title);
    box->setWindowModality(m_modality);
    auto* label = new QLabel(m_text, box);
    m_bar = new QProgressBar(box);
    m_bar->setRange(0, m_maximum);
    m_bar->setValue(m_maximum > 0 ? m_value : 0);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), box);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto* column = new QVBoxLayout(box);
    column->addWidget(label);
    column->addWidget(m_bar);
    column->addLayout(buttons);
    box->setMinimumWidth(320);
    // Cancel, Escape and the window's close all cancel the job.
    setCancelButton(cancel);
    QObject::connect(cancel, &QPushButton::clicked, box, &QDialog::reject);
    QObject::connect(box, &QDialog::rejected, box, [this] { m_canceled = true; });
    m_box = box;
}

void ProgressBox::show()
{
    // A cancelled job's box stays down: the job is ending.
    if (m_canceled)
        return;
    if (!m_box)
        make();
    if (!m_box->isVisible()) {
        m_box->show();
        m_box->raise();
    }
}

void ProgressBox::setValue(int value)
{
    m_value = value;
    show();
    if (m_bar && m_maximum > 0)
        m_bar->setValue(value);
}

bool ProgressBox::isShown() const
{
    return m_box && m_box->isVisible();
}

void ProgressBox::takeDown()
{
    if (!m_box)
        return;
    QDialog* box = m_box;
    m_box = nullptr;
    m_bar = nullptr;
    // Hidden at once; deleted later, as this may run inside one of the box's own events.
    box->disconnect();
    box->hide();
    box->deleteLater();
}

void ProgressBox::takeDownAll()
{
    for (ProgressBox* box : liveBoxes())
        box->takeDown();
}

} // namespace quendle::ui
