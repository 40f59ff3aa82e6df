// The shared library's own translation unit: everything else comes from trelka_engine.
#include "edits_engine/frame/Trelka32.h"
