#include "app/txla_window.h"

TXLAWindow::TXLAWindow(const char* caption) : platform::FrameWindow(caption) {}

TXLAWindow::~TXLAWindow() = default;
