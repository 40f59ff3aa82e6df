#include "main/case_editor/PerFieldEdit.h"

namespace quendle::case_editor {

namespace {

PerFieldEdit& hook()
{
    static PerFieldEdit edit;
    return edit;
}

StageUpdate& stageHook()
{
    static StageUpdate update;
    return update;
}

} // namespace

bool RunStageUpdate(core::FieldGrid& grid, const QString& recordText, bool derive)
{
    if (!stageHook())
        return true;
    return stageHook()(grid, recordText, derive);
}

void SetStageUpdate(StageUpdate update)
{
    stageHook() = std::move(update);
}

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
