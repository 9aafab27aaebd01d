#pragma once
// The point editor beside a clicked data point (TXLAWindow::OpenPointEditor, OnPointEditorButton,
// OnPointActionButton, ClosePointEditor; app/point_editor.cpp).
//
// Its opening and the actions of editing and deleting join here with the point editor's own work;
// until then each of these calls is recorded and the editor only closes.
//
// GUI thread only.

#include <string>
#include <vector>

// The calls so far, in order ("OpenPointEditor x y k", "OnPointEditorButton 1",
// "OnPointActionButton 2"; tests empty it).
extern std::vector<std::string> asPointEditorCalls;
