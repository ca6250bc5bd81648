#pragma once
// A one-line text field laid over an OpenGL view (the stand-in for NSTextField): a GtkEntry in the view's
// overlay, placed by a bottom-left origin and sized to its frame exactly, drawn without border or background
// so the canvas shows around its text. Its delegate hears of user edits and of the end of each edit, as
// AppKit's text-field delegate does.

#include <cstddef>
#include <string>

#include "kits/appkit/Geometry.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkCssProvider GtkCssProvider;

namespace appkit {

class OpenGLView;
class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  // After each change the user made (typing, deleting, pasting, an input method's commit); never after
  // setStringValue.
  virtual void controlTextDidChange(TextField*) {}
  // Once per edit: when Return is pressed or the field loses the keyboard focus, whichever comes first.
  virtual void controlTextDidEndEditing(TextField*) {}
};

class TextField {
 public:
  // The frame is in the coordinates of the view the field is added to, origin at its bottom-left.
  explicit TextField(const Rect& frame);
  virtual ~TextField();
  TextField(const TextField&) = delete;
  TextField& operator=(const TextField&) = delete;

  GtkWidget* widget() const { return entry_; }

  // Lays the field over the view's canvas (once; a second view is refused).
  bool addToView(OpenGLView* view);
  OpenGLView* superview() const { return superview_; }

  Rect frame() const { return frame_; }
  void setFrame(const Rect& frame);
  void setFrameOrigin(const Point& origin);

  // Text that is not valid UTF-8 is repaired (each bad sequence becomes U+FFFD) before the field takes it.
  // A text longer than the toolkit's entry can hold is kept whole and shown read-only from its start; the
  // field is editable again once a text that fits is set.
  void setStringValue(const std::string& text);
  // Always valid UTF-8, and always the whole text.
  std::string stringValue() const;
  bool isEditable() const;
  void setPlaceholderString(const std::string& text);
  std::string placeholderString() const;

  // Channels 0 to 1.
  void setTextColor(double r, double g, double b, double a = 1.0);
  // Pixel height of the font (the toolkit's em size).
  void setFontSize(double pixels);
  double fontSize() const { return fontSize_; }

  void setHidden(bool hidden);
  bool isHidden() const;

  // Takes the keyboard focus (false when the field cannot take it now: not in a window, hidden).
  bool becomeFirstResponder();
  // Gives the keyboard focus to the view the field lies over, which ends the edit.
  bool resignFirstResponder();
  bool isFirstResponder() const;

  void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
  TextFieldDelegate* delegate() const { return delegate_; }

 protected:
  // The side padding of the text inside the frame.
  static constexpr int kTextInset = 5;

 private:
  static void onChanged(GtkWidget*, void* self);
  static void onActivate(GtkWidget*, void* self);
  static int onFocusIn(GtkWidget*, void*, void* self);
  static int onFocusOut(GtkWidget*, void*, void* self);
  static int onChildPosition(GtkWidget* overlay, GtkWidget* child, void* allocation, void* self);

  void endEditing();
  // Reports a change that is waiting, now.
  void reportChange();
  static int onChangeSettled(void* self);
  void applyStyle();
  void place();

  GtkWidget* entry_;
  GtkCssProvider* style_;
  OpenGLView* superview_ = nullptr;
  TextFieldDelegate* delegate_ = nullptr;
  Rect frame_;
  double fontSize_;
  double color_[4] = {0, 0, 0, 1};
  // The whole text while it is longer than the entry holds (the entry shows its start); empty otherwise.
  std::string overlongText_;
  bool settingText_ = false;  // a programmatic change under way: not the user's edit
  bool editing_ = false;      // an edit began (focus came in, or the user changed the text) and has not ended
  unsigned long overlayHandler_ = 0;
  // One user edit can reach the entry as a deletion and an insertion (typing over a selection); the report
  // waits for the edit to settle, so the delegate hears of it once.
  unsigned changeSource_ = 0;
};

}  // namespace appkit
