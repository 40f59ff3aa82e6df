#pragma once

#include "platform/ui/Prompter.h"

#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

namespace quendle::ui {

// A Prompter for tests: answers from queues and records everything shown.
// - A message box with the OK button alone answers OK without taking from the queue.
// - Any other message box takes the next queued answer, which must be one of its buttons.
// - Input boxes and file dialogs take from their own queues.
// Running out of answers, or a queued answer that fits no button, throws ScriptError, so that
// a flow asking something the test did not expect fails loudly.
class ScriptedPrompter : public Prompter {
public:
    struct ScriptError : std::logic_error {
        using std::logic_error::logic_error;
    };

    struct ShownMessage {
        MessageRequest request;
        Answer answer;
        // Shortcuts for assertions.
        const QString& text() const { return request.text; }
        const QString& title() const { return request.title; }
        Icon icon() const { return request.icon; }
        Buttons buttons() const { return request.buttons; }
    };
    struct ShownInput {
        InputRequest request;
        std::optional<QString> answer;
    };
    struct ShownFileDialog {
        FileDialogRequest request;
        QString answer;      // the first path chosen, or empty
        QStringList answers; // every path chosen
    };

    ScriptedPrompter& answer(Answer a);
    ScriptedPrompter& answerInput(std::optional<QString> text);
    ScriptedPrompter& answerFile(QString path);
    // The paths chosen in a dialog that takes several files (none: cancelled).
    ScriptedPrompter& answerFiles(QStringList paths);
    // Called each time something is asked, before the answer: a test looks at the windows then.
    ScriptedPrompter& whenAsked(std::function<void()> look);

    const std::vector<ShownMessage>& messages() const { return m_messages; }
    const std::vector<ShownInput>& inputs() const { return m_inputs; }
    const std::vector<ShownFileDialog>& fileDialogs() const { return m_files; }
    const ShownMessage& lastMessage() const;

    // Answers queued and not yet used.
    std::size_t pendingAnswers() const { return m_answers.size() + m_inputAnswers.size() + m_fileAnswers.size(); }
    void clear();

protected:
    Answer showMessage(const MessageRequest& request) override;
    std::optional<QString> showInput(const InputRequest& request) override;
    QString showFileDialog(const FileDialogRequest& request) override;
    QStringList showFilesDialog(const FileDialogRequest& request) override;

private:
    QStringList takeFileAnswer(const FileDialogRequest& request);

    std::function<void()> m_whenAsked;
    std::deque<Answer> m_answers;
    std::deque<std::optional<QString>> m_inputAnswers;
    std::deque<QStringList> m_fileAnswers;
    std::vector<ShownMessage> m_messages;
    std::vector<ShownInput> m_inputs;
    std::vector<ShownFileDialog> m_files;
};

} // namespace quendle::ui
