#pragma once
// Hand-off from worker threads to the GUI thread.  Workers never touch a widget, painter or
// dialog: what they want shown (a message, a progress step, a live plot) is posted here and runs
// on the GUI thread when it next processes events (in the event loop or at a poll point).
//
// Without a GUI (engine tests, command-line use) posted work is queued and runs at the next
// DrainPosted() or PollEvents() call on the thread that called MarkGuiThread (by default the
// first thread that asked).

#include <functional>

namespace platform {

using Task = std::function<void()>;

// Declares the calling thread the GUI thread.
void MarkGuiThread();
bool IsGuiThread();

// Runs task on the GUI thread: at once when called there, later otherwise.
void RunOnGui(Task task);
// Always queues the task, even on the GUI thread.
void PostToGui(Task task);

// Runs every queued task (GUI thread only).  Returns how many ran.
int DrainPosted();

// The Qt layer installs a dispatcher that feeds tasks into its event loop.
using Dispatcher = std::function<void(Task)>;
void SetGuiDispatcher(Dispatcher dispatcher);

}  // namespace platform
