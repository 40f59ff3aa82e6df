#include "main/case_editor/PerFieldEdit.h"

namespace quendle::case_editor {

namespace {

PerFieldEdit& hook()
{
    static PerFieldEdit edit;
    return edit;
}

} // namespace

PerFieldEditResult RunPerFieldEdit(const PerFieldEditRequest& request)
{
    if (!hook())
        return {};
    return hook()(request);
}

void SetPerFieldEdit(PerFieldEdit edit)
{
    hook() = std::move(edit);
}

} // namespace quendle::case_editor
