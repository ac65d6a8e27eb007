// The screen frame every dialog draws in: the header and the last line of a notice.
#pragma once

// Screen header of every screen: the function-key row, the program name with text, the
// languages and the lesson.
void Titel(const char* text);
// The last line of a notice: waits for any key.
void Bestaetigen();
