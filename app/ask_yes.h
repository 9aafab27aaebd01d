#pragma once
// The yes/no question of the commands and the window's helpers.

// A yes/no question owned by the window; true for Yes.
bool AskYes(const char* caption, const char* question);
