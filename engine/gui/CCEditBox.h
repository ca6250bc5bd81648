// A one-line text entry control: in the scene a button with a nine-slice background; the text itself lives
// in a platform text field over the GL view, which a release on the box focuses.
#ifndef QUELLANE_ENGINE_GUI_CCEDITBOX_H
#define QUELLANE_ENGINE_GUI_CCEDITBOX_H

#include <string>

#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCEditBoxImpl.h"
#include "engine/scene/CCIMEDispatcher.h"

namespace stage2d {
namespace extension {

class CCEditBox : public CCControlButton, public CCIMEDelegate {
public:
    // Null when the button cannot be made; without a GL view to lay its field over, the box has no text field
    // (its text is then empty and its settings are only stored).
    static CCEditBox* create(const CCSize& size, CCScale9Sprite* normal9SpriteBg,
                             CCScale9Sprite* pressed9SpriteBg = nullptr, CCScale9Sprite* disabled9SpriteBg = nullptr);

    CCEditBox();
    ~CCEditBox() override;

    bool initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* normal9SpriteBg);

    void setDelegate(CCEditBoxDelegate* delegate);
    CCEditBoxDelegate* getDelegate() { return m_pDelegate; }
    // Null is ignored.
    void setText(const char* text);
    const char* getText();
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const ccColor3B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const ccColor3B& color);
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder();
    void setInputMode(EditBoxInputMode inputMode);
    void setMaxLength(int maxLength);
    int getMaxLength();
    void setInputFlag(EditBoxInputFlag inputFlag);
    void setReturnType(KeyboardReturnType returnType);

    void setPosition(const CCPoint& pos) override;
    void setVisible(bool visible) override;
    void setContentSize(const CCSize& size) override;
    void setAnchorPoint(const CCPoint& anchorPoint) override;
    void visit() override;
    void onEnter() override;
    void onExit() override;

    void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(CCIMEKeyboardNotificationInfo&) override {}
    void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(CCIMEKeyboardNotificationInfo&) override {}

    // Released inside: the field takes the keyboard.
    void touchDownAction(CCObject* sender, unsigned int controlEvent);

    CCEditBoxImpl* getImpl() const { return m_pEditBoxImpl; }

protected:
    CCEditBoxImpl* m_pEditBoxImpl = nullptr;
    CCEditBoxDelegate* m_pDelegate = nullptr;
    EditBoxInputMode m_eEditBoxInputMode = kEditBoxInputModeSingleLine;
    EditBoxInputFlag m_eEditBoxInputFlag = kEditBoxInputFlagInitialCapsAllCharacters;
    KeyboardReturnType m_eKeyboardReturnType = kKeyboardReturnTypeDefault;
    std::string m_strText;
    std::string m_strPlaceHolder;
    std::string m_strFontName;
    std::string m_strPlaceholderFontName;
    int m_nFontSize = -1;
    int m_nPlaceholderFontSize = -1;
    int m_nMaxLength = 0;
    float m_fAdjustHeight = 0.0f;
};

}  // namespace extension
}  // namespace stage2d

#endif
