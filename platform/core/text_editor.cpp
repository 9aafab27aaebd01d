/*
 * Keeps one process-wide editor setting behind a lock and opens a file with it, either by
 * launching the set program or, when none is set, through the desktop's handler.
 */
#include "platform/core/text_editor.h"

#include <mutex>

namespace platform {
namespace {
std::mutex gMutex;
TextEditorSetting gEditor;
}  // namespace

void SetTextEditor(const TextEditorSetting& setting) {
  std::lock_guard lock(gMutex);
  gEditor = setting;
}

TextEditorSetting TextEditor() {
  std::lock_guard lock(gMutex);
  return gEditor;
}

LaunchResult OpenInTextEditor(const std::string& path) {
  // A copy, so the lock is free again before anything is launched.
  const TextEditorSetting editor = TextEditor();
  if (editor.program.empty()) {
    LaunchResult r;
    r.started = launcher().openFile(path);
    if (!r.started) r.error = "no program of the desktop opens text files";
    return r;
  }
  LaunchRequest request;
  request.program = editor.program;
  request.args = editor.args;
  request.args.push_back(path);
  return launcher().launch(request);
}

}  // namespace platform
