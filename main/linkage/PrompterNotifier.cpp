#include "main/linkage/PrompterNotifier.h"

#include "platform/ui/Prompter.h"

namespace quendle::fennick {

namespace {

ui::Icon iconOf(Notice::Icon icon)
{
    switch (icon) {
    case Notice::Icon::None: return ui::Icon::None;
    case Notice::Icon::Critical: return ui::Icon::Critical;
    case Notice::Icon::Question: return ui::Icon::Question;
    case Notice::Icon::Exclamation: return ui::Icon::Exclamation;
    case Notice::Icon::Information: return ui::Icon::Information;
    }
    return ui::Icon::None;
}

ui::Buttons buttonsOf(Notice::Buttons buttons)
{
    switch (buttons) {
    case Notice::Buttons::Ok: return ui::Buttons::OK;
    case Notice::Buttons::OkCancel: return ui::Buttons::OKCancel;
    case Notice::Buttons::AbortRetryIgnore: return ui::Buttons::AbortRetryIgnore;
    case Notice::Buttons::YesNoCancel: return ui::Buttons::YesNoCancel;
    case Notice::Buttons::YesNo: return ui::Buttons::YesNo;
    case Notice::Buttons::RetryCancel: return ui::Buttons::RetryCancel;
    }
    return ui::Buttons::OK;
}

NoticeAnswer answerOf(ui::Answer a)
{
    switch (a) {
    case ui::Answer::OK: return NoticeAnswer::Ok;
    case ui::Answer::Cancel: return NoticeAnswer::Cancel;
    case ui::Answer::Abort: return NoticeAnswer::Abort;
    case ui::Answer::Retry: return NoticeAnswer::Retry;
    case ui::Answer::Ignore: return NoticeAnswer::Ignore;
    case ui::Answer::Yes: return NoticeAnswer::Yes;
    case ui::Answer::No: return NoticeAnswer::No;
    }
    return NoticeAnswer::Ok;
}

} // namespace

NoticeAnswer PrompterNotifier::show(const Notice& notice)
{
    ui::MessageRequest r;
    r.text = notice.text;
    r.title = notice.title;
    r.icon = iconOf(notice.icon);
    r.buttons = buttonsOf(notice.buttons);
    if (notice.helpButton)
        r.help = ui::HelpTopic{notice.helpFile, notice.helpContext};
    return answerOf(ui::prompter().msgBox(r));
}

} // namespace quendle::fennick
