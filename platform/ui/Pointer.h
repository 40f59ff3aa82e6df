#pragma once

namespace quendle::ui {

// The screen's mouse pointer, set and reset as a whole (no nesting): long work shows the
// hourglass at its start and the default pointer at its end.
void ShowHourglass();
void ShowDefaultPointer();
bool IsHourglassShown();

// Shows the default pointer when it goes, also when the work throws, whatever the work showed
// meanwhile.
class DefaultPointerOnExit {
public:
    DefaultPointerOnExit() = default;
    ~DefaultPointerOnExit() { ShowDefaultPointer(); }
    // The default pointer now, before the message or window that the work ends with.
    void end() { ShowDefaultPointer(); }
    DefaultPointerOnExit(const DefaultPointerOnExit&) = delete;
    DefaultPointerOnExit& operator=(const DefaultPointerOnExit&) = delete;
};

// Shows the hourglass for its lifetime and the default pointer after, also when the work throws.
class HourglassGuard : public DefaultPointerOnExit {
public:
    HourglassGuard() { ShowHourglass(); }
};

} // namespace quendle::ui
