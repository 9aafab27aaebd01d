#pragma once
// Hand-off from worker threads to the GUI thread.  Workers never touch a widget, painter or
// dialog: what they want shown (a message, a progress step, a live plot) is posted here and runs
// on the GUI thread when it next processes events (in the event loop or at a poll point), or when
// the GUI thread drains the queue itself.
//
// Every posted task waits in one queue, in order.  The Qt layer installs a dispatcher that wakes
// the event loop to drain it; without one (engine tests, command-line use) the queue is drained by
// DrainPosted() or PollEvents() on the thread that called MarkGuiThread (by default the first
// thread that asked).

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

// Runs every task posted so far, in order, and nothing else: no user input is taken (GUI thread
// only).  Tasks posted meanwhile wait for the next drain.  Returns how many ran.  A launcher
// drains after joining its workers, so that nothing they posted can run after the objects it
// refers to are gone.
int DrainPosted();

// The Qt layer installs a dispatcher that runs a task in its event loop; it is used to wake the
// loop, which then drains the queue.
using Dispatcher = std::function<void(Task)>;
void SetGuiDispatcher(Dispatcher dispatcher);

}  // namespace platform
