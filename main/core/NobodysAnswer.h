#pragma once

namespace quendle::core {

// The answer a question just returned came from nobody: the program is ending on a termination
// signal, and every question is answered as its close box would be (ui::setNobodyToAnswer). Such
// an answer is no one's choice: an action that asked writes nothing after it, whichever way the
// answer would have sent it (a No that voids, a Cancel that files).
bool AnsweredByNobody();

// The same inside a long job, whose guard says nothing of the stop: raises JobStopped when the
// answer came from nobody.
void StopIfAnsweredByNobody();

} // namespace quendle::core
