#pragma once
// Toolkit key symbols to AppKit's virtual key codes (ANSI layout positions).

namespace appkit {

// kKeyCodeUnknown for keys without a code of their own here.
unsigned keyCodeForKeyval(unsigned keyval);

}  // namespace appkit
