#pragma once
// The number prompts, the number tests of every edit field, and the file-exists test.
//
// A number prompt plays the question sound, shows the default ("%f" above 0.01, "%e" otherwise,
// so zero, negative and small defaults appear in exponent form), takes at most 14 typed
// characters, and asks again with a beep until the text passes its test or the user cancels.
// Cancel returns false and leaves the value as it was.
//
// Numbers are read in the C notation whatever the desktop's locale ("0.5", "-1e-3").
//
// Thread: GUI thread only (they go through platform::dialogs()).

#include <string>

// True when the text reads as a number: its value (narrowed to float) is not zero, or the text
// begins with the character '0'.  Infinite and not-a-number texts are not numbers.
bool IsNumber(const char* text);
// As IsNumber, and the value is not negative.
bool IsNonNegativeNumber(const char* text);
// Reads the number at the start of a text (leading blanks and a sign allowed, the rest of the
// text ignored).  False when no number starts the text.
bool ReadLeadingNumber(const char* text, double* value);
// The number at the start of a text as ReadLeadingNumber reads it; 0 when none is there.  Every
// value the program reads from an edit field or a typed line goes through this one reader.
double LeadingNumber(const char* text);
// The value of a text that passed IsNumber (0 for any other text).
float TextToFloat(const char* text);

// Number prompts without owner window; title "enter float" / "enter positive float" when none is
// given (null or empty).  prompt may be null.
bool InputFloat(float* value, float defaultValue, bool showDefault, const char* prompt, const char* title);
bool InputPositiveFloat(float* value, float defaultValue, bool showDefault, const char* prompt,
                        const char* title);
// The same, owned by the main window (window: any non-null handle of it; it only marks ownership).
bool InputFloatInWindow(const void* window, float* value, float defaultValue, bool showDefault,
                        const char* prompt, const char* title);
bool InputPositiveFloatInWindow(const void* window, float* value, float defaultValue, bool showDefault,
                                const char* prompt, const char* title);

// The text a number prompt shows for its default.
std::string FormatPromptDefault(float value);

// True when the file can be opened for reading.
bool FileExists(const char* path);
