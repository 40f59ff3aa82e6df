/*
 * Supplies the default answer of a box and two UserNotifier implementations. RecordingNotifier
 * stores each notice and pops scripted answers from a queue, falling back to firstButton once the
 * queue is empty. LoggingNotifier writes title and text to qWarning and answers firstButton.
 */
#include "logic_engine/base/UserNotifier.h"

#include <QDebug>

namespace quendle::fennick {

NoticeAnswer firstButton(Notice::Buttons buttons)
{
    switch (buttons) {
    case Notice::Buttons::Ok:
    case Notice::Buttons::OkCancel: return NoticeAnswer::Ok;
    case Notice::Buttons::AbortRetryIgnore: return NoticeAnswer::Abort;
    case Notice::Buttons::YesNoCancel:
    case Notice::Buttons::YesNo: return NoticeAnswer::Yes;
    case Notice::Buttons::RetryCancel: return NoticeAnswer::Retry;
    }
    // Reached only for a value outside the listed Buttons, which answers Ok.
    return NoticeAnswer::Ok;
}

NoticeAnswer RecordingNotifier::show(const Notice& notice)
{
    // Recorded before answering, so shown() holds every notice whichever answer follows.
    m_shown.push_back(notice);
    if (m_answers.empty())
        return firstButton(notice.buttons);
    const NoticeAnswer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

std::vector<QString> RecordingNotifier::texts() const
{
    std::vector<QString> out;
    out.reserve(m_shown.size());
    for (const Notice& n : m_shown)
        out.push_back(n.text);
    return out;
}

NoticeAnswer LoggingNotifier::show(const Notice& notice)
{
    qWarning().noquote() << notice.title + QStringLiteral(": ") + notice.text;
    return firstButton(notice.buttons);
}

} // namespace quendle::fennick
