// The shared library's own translation unit: everything else comes whole from the `fennick`
// static library, so that every engine entry point is exported.
#include "logic_engine/interface/Fennick.h"
