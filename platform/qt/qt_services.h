#pragma once
// The Qt implementations of the platform services.

#include "platform/core/dialog_host.h"
#include "platform/core/services.h"

class QFileDialog;

namespace platform {

class QtDialogHost final : public DialogHost {
 public:
  int messageBox(const MessageRequest& request) override;
  std::optional<std::string> prompt(const PromptRequest& request) override;
  FileDialogResult fileDialog(const FileDialogRequest& request) override;
  PrintDialogResult printDialog(const PrintDialogRequest& request) override;
  int paramDialog(ParamDialog& dialog) override;
  void beep() override;
  // The modal plain-text window of text_window.h.
  std::string textWindow(const TextWindowRequest& request) override;
};

class QtSoundPlayer final : public SoundPlayer {
 public:
  void playAsync(const std::string& path) override;
  void playSync(const std::string& path) override;
};

class QtLauncher final : public Launcher {
 public:
  LaunchResult launch(const LaunchRequest& request) override;
  bool openUrl(const std::string& url) override;
  bool openFile(const std::string& path) override;
};

// Qt's name filter for one of our filters: the patterns separated by blanks, in both cases,
// because scan files come with upper- and lower-case extensions.
std::string QtNameFilter(const FileFilter& filter);

// Sets a file dialog up for a request, as the dialog host shows it: title, filters, folder (the
// one asked for, or the home folder), size, proposed name, open or save, and columns that fit.
void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

}  // namespace platform
