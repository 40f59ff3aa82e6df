// The shared library's own translation unit: everything else comes whole from the engine's
// static libraries (every object file of each), so that every engine entry point is exported.
#include "logic_engine/interface/Fennick.h"
