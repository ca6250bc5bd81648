#pragma once
// Diagnostics of the brush engine: why a package, an entry or a brush file was refused, and lines that were
// skipped. They go to standard error with a "brush: " prefix; they never carry secrets.

#if defined(__GNUC__)
#define DW_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define DW_PRINTF_LIKE(fmt, args)
#endif

void DW_Log(const char* format, ...) DW_PRINTF_LIKE(1, 2);

// True when the program is traced (QUELLANE_TRACE set): only then are the canvas's call records also printed
// to standard output as they are made.
bool DW_Traced();
