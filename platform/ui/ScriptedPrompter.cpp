/*
 * Answers the Prompter's questions from queues that a test fills through the chainable answer
 * methods, and records each question with the answer it got. Each show method first calls the
 * whenAsked callback, then takes the front of its own queue, throwing ScriptError when that queue
 * is empty; a message box whose only button is OK takes nothing. Both kinds of file dialog draw
 * from one queue through takeFileAnswer, so their answers must be queued in the order the dialogs
 * appear.
 */
#include "platform/ui/ScriptedPrompter.h"

namespace quendle::ui {

ScriptedPrompter& ScriptedPrompter::answer(Answer a)
{
    m_answers.push_back(a);
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answerInput(std::optional<QString> text)
{
    m_inputAnswers.push_back(std::move(text));
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answerFile(QString path)
{
    // An empty path is queued as an empty list, so the dialog reads as cancelled.
    m_fileAnswers.push_back(path.isEmpty() ? QStringList{} : QStringList{std::move(path)});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answerFiles(QStringList paths)
{
    m_fileAnswers.push_back(std::move(paths));
    return *this;
}

ScriptedPrompter& ScriptedPrompter::whenAsked(std::function<void()> look)
{
    m_whenAsked = std::move(look);
    return *this;
}

const ScriptedPrompter::ShownMessage& ScriptedPrompter::lastMessage() const
{
    if (m_messages.empty())
        throw ScriptError("no message was shown");
    return m_messages.back();
}

// The whenAsked callback is kept.
void ScriptedPrompter::clear()
{
    m_answers.clear();
    m_inputAnswers.clear();
    m_fileAnswers.clear();
    m_messages.clear();
    m_inputs.clear();
    m_files.clear();
}

Answer ScriptedPrompter::showMessage(const MessageRequest& request)
{
    if (m_whenAsked)
        m_whenAsked();
    Answer a = Answer::OK;
    if (request.buttons != Buttons::OK) {
        if (m_answers.empty())
            throw ScriptError("no answer queued for the message: " + request.text.toStdString());
        a = m_answers.front();
        // The answer is checked before it is popped, so on a mismatch it stays at the front of the
        // queue and the message is not recorded.
        if (!IsAnswerOf(request.buttons, a))
            throw ScriptError("queued answer fits no button of the message: " + request.text.toStdString());
        m_answers.pop_front();
    }
    m_messages.push_back(ShownMessage{request, a});
    return a;
}

std::optional<QString> ScriptedPrompter::showInput(const InputRequest& request)
{
    if (m_whenAsked)
        m_whenAsked();
    if (m_inputAnswers.empty())
        throw ScriptError("no answer queued for the input box: " + request.prompt.toStdString());
    auto a = m_inputAnswers.front();
    m_inputAnswers.pop_front();
    m_inputs.push_back(ShownInput{request, a});
    return a;
}

QStringList ScriptedPrompter::takeFileAnswer(const FileDialogRequest& request)
{
    if (m_whenAsked)
        m_whenAsked();
    if (m_fileAnswers.empty())
        throw ScriptError("no answer queued for the file dialog: " + request.title.toStdString());
    QStringList a = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    // The recorded dialog keeps the first path, or an empty one when cancelled, beside the whole
    // list.
    m_files.push_back(ShownFileDialog{request, a.value(0), a});
    return a;
}

QString ScriptedPrompter::showFileDialog(const FileDialogRequest& request)
{
    const QStringList a = takeFileAnswer(request);
    // By this point the answer is already taken from the queue and recorded.
    if (a.size() > 1)
        throw ScriptError("several files queued for a dialog that takes one: " + request.title.toStdString());
    return a.value(0);
}

QStringList ScriptedPrompter::showFilesDialog(const FileDialogRequest& request)
{
    return takeFileAnswer(request);
}

} // namespace quendle::ui
