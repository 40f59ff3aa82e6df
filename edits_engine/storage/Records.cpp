#include "edits_engine/storage/Records.h"

#include <algorithm>
#include <cstring>

namespace trelka {

const RecordSlots::Slot* RecordSlots::slot(int32_t number) const {
    if (number < 0 || number >= kSlots) return nullptr;
    const Slot& s = slots_[number];
    return s.length > 0 && s.handle ? &s : nullptr;
}

std::span<uint8_t> RecordSlots::bytes(int32_t number) {
    const Slot* s = slot(number);
    if (!s) return {};
    auto b = pool_.bytes(s->handle);
    return b.first(std::min<size_t>(b.size(), static_cast<size_t>(s->length)));
}

int32_t RecordSlots::alloc(int32_t length, int32_t& number) {
    if (length < 1) throw InvalidArgument("record length");
    for (int32_t i = 0; i < kSlots; ++i) {
        if (slots_[i].handle) continue;
        int32_t h = pool_.allocMem(1, 3, false, static_cast<size_t>(length) + 1);
        slots_[i] = Slot{pool_.lock(h), length, h};
        number = i;
        return 0;
    }
    return -1;
}

int32_t RecordSlots::free(int32_t number) {
    if (!slot(number)) return -1;
    return guarded(errors_, 928, "EEi_FreeRecord", [&] {
        pool_.intFree(slots_[number].handle);
        slots_[number] = Slot{};
        return 0;
    });
}

int32_t RecordSlots::retrieve(int32_t number, char* target) {
    if (!slot(number)) return -1;
    if (!target) throw InvalidArgument("target");
    return guarded(errors_, 442, "EEi_RetrieveRecord", [&] {
        auto b = bytes(number);
        std::memcpy(target, b.data(), b.size());
        return 0;
    });
}

int32_t RecordSlots::set(int32_t number, char fill) {
    if (!slot(number)) return 447;
    return guarded(errors_, 448, "EEi_SetRecord", [&] {
        auto b = bytes(number);
        std::fill(b.begin(), b.end(), static_cast<uint8_t>(fill));
        return 0;
    });
}

int32_t RecordSlots::update(int32_t number, const char* text) {
    if (!slot(number)) return -1;
    if (!text) throw InvalidArgument("text");
    return guarded(errors_, 453, "EEi_UpdateRecord", [&] {
        auto b = bytes(number);
        std::fill(b.begin(), b.end(), uint8_t(' '));
        size_t n = strnlen(text, b.size());
        std::memcpy(b.data(), text, n);
        return 0;
    });
}

int32_t RecordSlots::updateEx(int32_t number, const char* text, int32_t start, int32_t width) {
    const Slot* s = slot(number);
    if (!s) return -1;
    if (start < 1 || width < 1 || int64_t(start) + width - 1 > s->length) return -2;
    if (!text) throw InvalidArgument("text");
    return guarded(errors_, 453, "EEi_UpdateRecord", [&] {
        auto b = bytes(number).subspan(static_cast<size_t>(start - 1), static_cast<size_t>(width));
        std::fill(b.begin(), b.end(), uint8_t(' '));
        size_t n = strnlen(text, b.size());
        std::memcpy(b.data(), text, n);
        return 0;
    });
}

}  // namespace trelka
