#pragma once
// Handing work to the main thread's event loop from any thread.

#include <functional>

namespace vesk {

// Runs `work` on the main thread on a later turn of its event loop. Calls posted from one
// thread run in the order posted. Without an application object (the program is ending) the
// work is dropped.
void postToMainThread(std::function<void()> work);

} // namespace vesk
