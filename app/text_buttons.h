#pragma once
// The text buttons of the main window beside a pixel: the confirm pair and the point editor's
// buttons (app/screen_buttons.cpp, app/point_editor.cpp).
//
// GUI thread only.

class CScreenButton;

// A toggle button (plot/screen_button.h) that shows the text in both states over the rectangle of
// client pixels given (converted to logical units with the client size of the last paint), its
// on face R 255, G 150, B 150; rendered, not shown.  The caller owns it.
CScreenButton* MakeTextButton(const char* text, float left, float top, float right, float bottom);
