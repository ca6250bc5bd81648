#pragma once
// The engine's log line writer and its modal alert.

namespace stage2d {

// Writes "Stage2d: ", the formatted message (at most 16383 characters; longer ones are cut) and a newline
// to standard output, then flushes it. Safe from any thread (lines from two threads may interleave).
void CCLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the text and a newline, with no prefix.
void CCLuaLog(const char* text);

// Shows a warning alert with one "OK" button over the GL view's window and returns at once; message is the
// headline, title the smaller text below it. Main thread only. Without a display the alert is logged.
void CCMessageBox(const char* message, const char* title);

}  // namespace stage2d
