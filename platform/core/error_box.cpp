/*
 * Carries an error message to the GUI thread, where the installed handler or a plain box shows it.
 */
#include "platform/core/error_box.h"

#include <mutex>

#include "platform/core/dialog_host.h"
#include "platform/core/gui_thread.h"
#include "platform/core/services.h"

namespace platform {
namespace {
std::mutex gMutex;
ErrorBoxHandler gHandler;
}  // namespace

ErrorBoxHandler SetErrorBoxHandler(ErrorBoxHandler handler) {
  std::lock_guard lock(gMutex);
  std::swap(gHandler, handler);
  return handler;
}

void ShowPlainErrorBox(const std::string& text, bool fatal) {
  MessageBox("Error", text, Icon::Information, Buttons::OK);
  if (fatal) RequestQuit(0);
}

}  // namespace platform

void ErrorBox(const char* text, int fatal) {
  // The lambda captures this copy, so it does not depend on the lifetime of the caller's buffer;
  // null becomes an empty text.
  std::string message = text ? text : "";
  platform::RunOnGui([message, fatal] {
    platform::ErrorBoxHandler handler;
    {
      // The handler is copied under the lock and called after its release, so it may itself call
      // ErrorBox or SetErrorBoxHandler without deadlocking on gMutex.
      std::lock_guard lock(platform::gMutex);
      handler = platform::gHandler;
    }
    if (handler)
      handler(message, fatal != 0);
    else
      platform::ShowPlainErrorBox(message, fatal != 0);
  });
}
