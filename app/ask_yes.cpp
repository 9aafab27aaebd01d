/*
 * Turns the box's result into a bool: anything but IDYES is false.
 */
#include "app/ask_yes.h"

#include "platform/core/dialog_host.h"

bool AskYes(const char* caption, const char* question) {
  return platform::MessageBox(caption, question, platform::Icon::Question, platform::Buttons::YesNo, true) ==
         platform::IDYES;
}
