#pragma once
// Included by tests that draw on the GPU path. The GL driver is unloaded when the display
// closes, before the leak check runs; its allocations would then come from an unknown module
// that no suppression can name. Kept loaded from the start of the process, they are matched by
// the driver's suppressions.

#include <dlfcn.h>

namespace vesk::test {

inline const bool glDriverPinned =
    dlopen("swrast_dri.so", RTLD_NOW | RTLD_NODELETE) != nullptr ||
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE) != nullptr;

} // namespace vesk::test
