// The edit box's text field on this platform: an AppKit-style text field laid over the shared EAGLView
// (CustomNSTextField), its delegate object (EditBoxImplMac), and the implementation the edit box talks to
// (CCEditBoxImplMac). As on the Mac, the field never reports the beginning of an edit and does not enforce
// the maximum length.
#ifndef QUELLANE_ENGINE_GUI_CCEDITBOXIMPLMAC_H
#define QUELLANE_ENGINE_GUI_CCEDITBOXIMPLMAC_H

#include <memory>
#include <string>

#include "engine/gui/CCEditBoxImpl.h"
#include "kits/appkit/TextField.h"

namespace stage2d {
namespace extension {

class CCEditBoxImplMac;

// The text field: its text sits 5 points inside its frame's sides, without border or background.
class CustomNSTextField : public appkit::TextField {
public:
    explicit CustomNSTextField(const appkit::Rect& frame) : appkit::TextField(frame) {}
    // Shown, borderless.
    void setup() { setHidden(false); }
};

class EditBoxImplMac : public appkit::TextFieldDelegate {
public:
    // Null when there is no shared EAGLView to lay the field over.
    static std::unique_ptr<EditBoxImplMac> create(const appkit::Rect& frame, CCEditBoxImplMac* editBox);
    ~EditBoxImplMac() override;

    CustomNSTextField* textField() const { return m_textField.get(); }
    CCEditBoxImplMac* editBox() const { return m_editBox; }
    bool isEditState() const { return m_editState; }

    // Moves the field's origin (bottom-left, in the GL view), keeping its size.
    void setPosition(const appkit::Point& position);
    void openKeyboard();
    void closeKeyboard();

    void controlTextDidChange(appkit::TextField* field) override;
    void controlTextDidEndEditing(appkit::TextField* field) override;

private:
    explicit EditBoxImplMac(CCEditBoxImplMac* editBox) : m_editBox(editBox) {}

    std::unique_ptr<CustomNSTextField> m_textField;
    CCEditBoxImplMac* m_editBox;
    bool m_editState = false;
};

class CCEditBoxImplMac : public CCEditBoxImpl {
public:
    explicit CCEditBoxImplMac(CCEditBox* editBox);
    ~CCEditBoxImplMac() override;

    bool initWithSize(const CCSize& size) override;
    void setFont(const char*, int) override {}
    void setFontColor(const ccColor3B& color) override;
    void setPlaceholderFont(const char*, int) override {}
    void setPlaceholderFontColor(const ccColor3B&) override {}
    void setInputMode(EditBoxInputMode) override {}
    void setInputFlag(EditBoxInputFlag) override {}
    void setMaxLength(int maxLength) override { m_nMaxTextLength = maxLength; }
    int getMaxLength() override { return m_nMaxTextLength; }
    void setReturnType(KeyboardReturnType) override {}
    bool isEditing() override;
    void setText(const char* text) override;
    const char* getText() override;
    void setPlaceHolder(const char* text) override;
    // No keyboard notice reaches the box on this platform, and the GL view has no keyboard-move animation.
    void doAnimationWhenKeyboardMove(float, float) override {}
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const CCPoint& pos) override;
    void setVisible(bool visible) override;
    void setContentSize(const CCSize& size) override { m_tContentSize = size; }
    void setAnchorPoint(const CCPoint& anchorPoint) override;
    void visit() override {}
    void onEnter() override;

    EditBoxImplMac* getEditBoxImplMac() const { return m_pSysEdit.get(); }

private:
    // Places the field on the box's top-left corner: only on position, anchor and entering, not every frame.
    void adjustTextFieldPosition();

    CCSize m_tContentSize;
    CCPoint m_obPosition;
    CCPoint m_obAnchorPoint{0.5f, 0.5f};
    int m_nMaxTextLength = -1;
    std::unique_ptr<EditBoxImplMac> m_pSysEdit;
    std::string m_text;  // what getText last returned
};

}  // namespace extension
}  // namespace stage2d

#endif
