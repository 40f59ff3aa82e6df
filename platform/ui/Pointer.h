#pragma once

namespace quendle::ui {

// The screen's mouse pointer, set and reset as a whole (no nesting): long work shows the
// hourglass at its start and the default pointer at its end.
void ShowHourglass();
void ShowDefaultPointer();
bool IsHourglassShown();

// Shows the hourglass for its lifetime and the default pointer after, also when the work throws.
class HourglassGuard {
public:
    HourglassGuard() { ShowHourglass(); }
    ~HourglassGuard() { ShowDefaultPointer(); }
    HourglassGuard(const HourglassGuard&) = delete;
    HourglassGuard& operator=(const HourglassGuard&) = delete;
};

} // namespace quendle::ui
