#pragma once

#include "platform/ui/Prompter.h"
#include "platform/ui/ScriptedPrompter.h"

namespace quendle::core::testkit {

// A scripted prompter at whose n-th question (a message box with a choice, counted from the
// first) the program ends on a termination signal: that box closes as nobody being there closes
// it, with its cancelling answer (ui::CancellingAnswer), and every later question is answered so
// too (ui::setNobodyToAnswer) until personBack, at the latest when the prompter goes. The
// questions before it take the answers queued, which must be used up by then.
class NobodyLeftPrompter : public ui::ScriptedPrompter {
public:
    explicit NobodyLeftPrompter(int atQuestion) : m_at(atQuestion) {}
    ~NobodyLeftPrompter() override { personBack(); }
    NobodyLeftPrompter(const NobodyLeftPrompter&) = delete;
    NobodyLeftPrompter& operator=(const NobodyLeftPrompter&) = delete;

    // Whether the signal came (the n-th question was asked).
    bool left() const { return m_left; }
    void personBack() { ui::setNobodyToAnswer(false); }

protected:
    ui::Answer showMessage(const ui::MessageRequest& request) override
    {
        if (request.buttons != ui::Buttons::OK && ++m_asked == m_at) {
            if (pendingAnswers() != 0)
                throw ScriptError("answers are queued past the question nobody answers: " + request.text.toStdString());
            ui::setNobodyToAnswer(true);
            m_left = true;
            answer(ui::CancellingAnswer(request.buttons)); // recorded as shown, answered as closed
        }
        return ScriptedPrompter::showMessage(request);
    }

private:
    int m_at;
    int m_asked = 0;
    bool m_left = false;
};

} // namespace quendle::core::testkit
