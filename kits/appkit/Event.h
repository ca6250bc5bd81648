#pragma once
// Input events as the views receive them (the stand-in for NSEvent).

#include <string>

#include "kits/appkit/Geometry.h"

namespace appkit {

enum class EventType {
  LeftMouseDown, LeftMouseDragged, LeftMouseUp,
  RightMouseDown, RightMouseDragged, RightMouseUp,
  OtherMouseDown, OtherMouseDragged, OtherMouseUp,
  MouseMoved, MouseEntered, MouseExited,
  ScrollWheel,
  KeyDown, KeyUp, FlagsChanged,
  // A press whose release will never come (grab broken, focus lost, view unmapped).
  MouseCancelled,
};

// Modifier bits, with the values AppKit uses.
enum ModifierFlag : unsigned {
  kModifierCapsLock = 1u << 16,
  kModifierShift = 1u << 17,
  kModifierControl = 1u << 18,
  kModifierOption = 1u << 19,  // Alt
  kModifierCommand = 1u << 20, // Super
};

// Key codes of the keys the program names (AppKit's virtual key codes); other keys carry kKeyCodeUnknown.
enum KeyCode : unsigned {
  kKeyCodeReturn = 36, kKeyCodeTab = 48, kKeyCodeSpace = 49, kKeyCodeDelete = 51, kKeyCodeEscape = 53,
  kKeyCodeForwardDelete = 117, kKeyCodeLeft = 123, kKeyCodeRight = 124, kKeyCodeDown = 125, kKeyCodeUp = 126,
  kKeyCodeUnknown = 0xFFFF,
};

struct Event {
  EventType type = EventType::MouseMoved;
  double timestamp = 0;     // seconds
  Point locationInWindow;   // window content coordinates, bottom-left origin
  Point locationInView;     // the receiving view's coordinates, bottom-left origin
  int buttonNumber = 0;     // 0 left, 1 right, 2 middle, 3... others
  int clickCount = 0;
  // One number for a press, every drag of it and its release (or cancel); a new press gets a new number.
  long eventNumber = 0;
  unsigned modifierFlags = 0;
  // Keys.
  unsigned keyCode = kKeyCodeUnknown;
  unsigned keyval = 0;      // the toolkit's key symbol
  std::string characters;   // UTF-8 text the key produces
  bool isARepeat = false;
  // Scrolling: positive deltaY scrolls up (content moves down), positive deltaX scrolls left.
  double deltaX = 0, deltaY = 0;
  bool hasPreciseScrollingDeltas = false;
  // Pen pressure 0..1; a mouse reports 1 while a button is down and 0 otherwise.
  float pressure = 0;
};

}  // namespace appkit
