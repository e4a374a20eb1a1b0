// How the window's thread waits for work that runs on other threads. Plainly it just waits; the
// editor's main window turns on a wait that keeps the window redrawing and its timers running
// (the user's input is held until the work is done) and shows how far the work is once it
// lasts more than a moment.
#pragma once

#include <functional>

namespace talo {

// Whether waits on this thread keep the window redrawing.
bool WindowRedrawsWhileWaiting();
void SetWindowRedrawsWhileWaiting(bool redraws);

// Returns once `done()` answers true, `progress()` of `total` telling how far the work is.
void WaitForWork(const std::function<bool()>& done, const std::function<int()>& progress,
                 int total);

// Runs `work` on a thread of its own while this one waits as WaitForWork does, where the window
// redraws while it waits; on this thread otherwise.
void RunBesideTheWindow(const std::function<void()>& work);

} // namespace talo
