/*
 * Turns a toolkit key symbol into a virtual key code, first by a switch over named keys, then by a
 * character's place in a table.
 */
#include "kits/appkit/KeyCodes.h"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdk.h>

#include "kits/appkit/Event.h"

namespace appkit {

unsigned keyCodeForKeyval(unsigned keyval) {
  switch (keyval) {
    case GDK_KEY_Escape: return kKeyCodeEscape;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return kKeyCodeReturn;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return kKeyCodeTab;
    case GDK_KEY_space: return kKeyCodeSpace;
    case GDK_KEY_BackSpace: return kKeyCodeDelete;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return kKeyCodeForwardDelete;
    case GDK_KEY_Left: return kKeyCodeLeft;
    case GDK_KEY_Right: return kKeyCodeRight;
    case GDK_KEY_Down: return kKeyCodeDown;
    case GDK_KEY_Up: return kKeyCodeUp;
    default: break;
  }
  // Letters, digits and punctuation by their position on an ANSI keyboard.
  static const char* const chars = "asdfhgzxcv?bqweryt123465=97-80]ou[ip?lj'k;\\,/nm.";
  // The index in chars is the key code: 'A' is lowered to 'a' and gives 0, 'b' gives 11. '?' only
  // fills positions 10 and 36, so it is refused before the search.
  unsigned lower = gdk_keyval_to_lower(keyval);
  if (lower >= 0x20 && lower < 0x7f && lower != '?') {
    for (unsigned i = 0; chars[i]; ++i) {
      if (static_cast<unsigned char>(chars[i]) == lower) return i;
    }
  }
  // The table ends at 47, so this key is answered apart.
  if (lower == '`') return 50;
  return kKeyCodeUnknown;
}

}  // namespace appkit
