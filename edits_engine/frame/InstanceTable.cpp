#include "edits_engine/frame/InstanceTable.h"

namespace trelka {

InstanceTable& InstanceTable::global() {
    static InstanceTable table;
    return table;
}

InstanceTable::~InstanceTable() {
    for (auto& slot : slots_) {
        if (!slot) continue;
        try {
            slot->errors().beginCall();
            slot->exit();
        } catch (...) {
        }
        slot.reset();
    }
}

TMetaFile* InstanceTable::at(int32_t mfID) const {
    if (mfID < 0 || static_cast<size_t>(mfID) >= slots_.size()) return nullptr;
    return slots_[static_cast<size_t>(mfID)].get();
}

int32_t InstanceTable::lowestEmpty() const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (!slots_[i]) return static_cast<int32_t>(i);
    return static_cast<int32_t>(slots_.size());
}

int32_t InstanceTable::place(std::unique_ptr<TMetaFile> instance) {
    int32_t id = lowestEmpty();
    instance->setMfID(id);
    if (static_cast<size_t>(id) == slots_.size())
        slots_.push_back(std::move(instance));
    else
        slots_[static_cast<size_t>(id)] = std::move(instance);
    return id;
}

void InstanceTable::close(int32_t mfID) {
    TMetaFile* inst = at(mfID);
    if (!inst) return;
    if (!inst->closed()) inst->exit();
    slots_[static_cast<size_t>(mfID)].reset();
}

}  // namespace trelka
