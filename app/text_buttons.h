#pragma once
// The text buttons of the main window beside a pixel: the confirm pair and the point editor's
// buttons (app/screen_buttons.cpp, app/point_editor.cpp).
//
// GUI thread only.

#include <initializer_list>

class CScreenButton;

// The size of a column of text buttons that shows each of the labels legibly in the platform's
// text metrics (QFontMetrics of the application font): as high as a line of text with a little
// room, as wide as the longest label with a character's room each side, and never smaller than the
// minimum client pixels given (the sizes the buttons had in window units).  A face with that room
// draws its label at the platform's text size (plot/screen_button.h).
struct TextButtonSize {
  float width = 0, height = 0;  // client pixels
};
TextButtonSize LegibleTextButtonSize(std::initializer_list<const char*> labels, float minWidth,
                                     float minHeight);

// A toggle button (plot/screen_button.h) that shows the text in both states over the rectangle of
// client pixels given (converted to logical units with the client size of the last paint), its
// on face R 255, G 150, B 150; rendered, not shown.  The caller owns it.
CScreenButton* MakeTextButton(const char* text, float left, float top, float right, float bottom);
