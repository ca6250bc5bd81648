/*
 * Lays a native text field over the GL view for an edit box and keeps it lined up with that box.
 * Calls from the edit box enter through CCEditBoxImplMac, which converts sizes, colours and
 * positions and hands them to the EditBoxImplMac it owns; typing travels the other way, from the
 * field through EditBoxImplMac to the edit box's delegate. initWithSize has to succeed first:
 * until then there is no field, and the calls that need one do nothing or return null or false.
 */
#include "engine/gui/CCEditBoxImplMac.h"

#include "engine/foundation/CCAffineTransform.h"
#include "engine/gui/CCEditBox.h"
#include "engine/platform/CCEGLView.h"
#include "engine/platform/EAGLView.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {
namespace extension {

namespace {
// Prefers the view the director draws to, and falls back on the shared one when the director has
// none yet.
CCEGLView* glView() {
    CCEGLView* view = CCDirector::sharedDirector()->getOpenGLView();
    return view ? view : CCEGLView::sharedOpenGLView();
}
}  // namespace

CCEditBoxImpl* __createSystemEditBox(CCEditBox* editBox) { return new CCEditBoxImplMac(editBox); }

// ---- EditBoxImplMac ----

std::unique_ptr<EditBoxImplMac> EditBoxImplMac::create(const appkit::Rect& frame, CCEditBoxImplMac* editBox) {
    EAGLView* view = EAGLView::sharedEGLView();
    if (!view) return nullptr;
    std::unique_ptr<EditBoxImplMac> self(new EditBoxImplMac(editBox));
    self->m_textField = std::make_unique<CustomNSTextField>(frame);
    CustomNSTextField* field = self->m_textField.get();
    field->setTextColor(1, 1, 1);
    // Two thirds of the frame's height: a field 60 high gets a font size of 40.
    field->setFontSize(frame.size.height * 2 / 3);
    field->setup();
    // The field gets a plain pointer to this object. Returning the unique_ptr moves only the
    // ownership, so the address stays good.
    field->setDelegate(self.get());
    field->addToView(view);
    return self;
}

EditBoxImplMac::~EditBoxImplMac() {
    // The field goes with its handlers disconnected first, so its focus loss reaches nobody.
    m_textField.reset();
}

void EditBoxImplMac::setPosition(const appkit::Point& position) { m_textField->setFrameOrigin(position); }

void EditBoxImplMac::openKeyboard() { m_textField->becomeFirstResponder(); }

void EditBoxImplMac::closeKeyboard() { m_textField->resignFirstResponder(); }

void EditBoxImplMac::controlTextDidChange(appkit::TextField* field) {
    CCEditBoxDelegate* delegate = m_editBox->getDelegate();
    if (delegate) delegate->editBoxTextChanged(m_editBox->getCCEditBox(), field->stringValue());
}

void EditBoxImplMac::controlTextDidEndEditing(appkit::TextField*) {
    // Cleared before the delegate is called, so a handler that asks isEditing already gets false.
    m_editState = false;
    CCEditBoxDelegate* delegate = m_editBox->getDelegate();
    if (!delegate) return;
    delegate->editBoxEditingDidEnd(m_editBox->getCCEditBox());
    delegate->editBoxReturn(m_editBox->getCCEditBox());
}

// ---- CCEditBoxImplMac ----

CCEditBoxImplMac::CCEditBoxImplMac(CCEditBox* editBox) : CCEditBoxImpl(editBox) {}

CCEditBoxImplMac::~CCEditBoxImplMac() = default;

bool CCEditBoxImplMac::initWithSize(const CCSize& size) {
    CCEGLView* view = glView();
    // Design size to view pixels: 200 x 30 at a scale of 2 makes a 400 x 60 frame. The origin
    // stays at zero until adjustTextFieldPosition places the field.
    const appkit::Rect frame(0, 0, size.width * view->getScaleX(), size.height * view->getScaleY());
    m_pSysEdit = EditBoxImplMac::create(frame, this);
    return m_pSysEdit != nullptr;
}

void CCEditBoxImplMac::setFontColor(const ccColor3B& color) {
    if (m_pSysEdit) m_pSysEdit->textField()->setTextColor(color.r / 255.0, color.g / 255.0, color.b / 255.0, 1.0);
}

bool CCEditBoxImplMac::isEditing() { return m_pSysEdit && m_pSysEdit->isEditState(); }

void CCEditBoxImplMac::setText(const char* text) {
    if (m_pSysEdit && text) m_pSysEdit->textField()->setStringValue(text);
}

const char* CCEditBoxImplMac::getText() {
    if (!m_pSysEdit) return nullptr;
    // The copy in m_text keeps the returned pointer valid after this call; the next getText
    // overwrites it, so callers must not hold on to it.
    m_text = m_pSysEdit->textField()->stringValue();
    return m_text.c_str();
}

void CCEditBoxImplMac::setPlaceHolder(const char* text) {
    if (m_pSysEdit && text) m_pSysEdit->textField()->setPlaceholderString(text);
}

void CCEditBoxImplMac::openKeyboard() {
    if (m_pSysEdit) m_pSysEdit->openKeyboard();
}

void CCEditBoxImplMac::closeKeyboard() {
    if (m_pSysEdit) m_pSysEdit->closeKeyboard();
}

void CCEditBoxImplMac::setVisible(bool visible) {
    if (m_pSysEdit) m_pSysEdit->textField()->setHidden(!visible);
}

// The placement is worked out from the edit box's own transform, not from pos, so the box must
// already have moved when this is called.
void CCEditBoxImplMac::setPosition(const CCPoint& pos) {
    m_obPosition = pos;
    adjustTextFieldPosition();
}

void CCEditBoxImplMac::setAnchorPoint(const CCPoint& anchorPoint) {
    m_obAnchorPoint = anchorPoint;
    setPosition(m_obPosition);
}

void CCEditBoxImplMac::onEnter() { adjustTextFieldPosition(); }

void CCEditBoxImplMac::adjustTextFieldPosition() {
    if (!m_pSysEdit) return;
    CCEditBox* box = getCCEditBox();
    const CCSize size = box->getContentSize();
    const CCRect rect =
        CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), box->nodeToWorldTransform());
    // The box's top-left corner in design points, then in view pixels, less the field's height: the field's
    // bottom-left origin.
    const CCPoint design(rect.origin.x, rect.origin.y + rect.size.height);
    CCEGLView* view = glView();
    const CCRect& viewport = view->getViewPortRect();
    const double height = m_pSysEdit->textField()->frame().size.height;
    // With a scale of 2, a viewport origin of (0, 10) and a field 60 high, a top-left corner at
    // design (100, 200) gives x = 200 and y = 400 + 10 - 60 = 350.
    m_pSysEdit->setPosition(appkit::Point{design.x * view->getScaleX() + viewport.origin.x,
                                          design.y * view->getScaleY() + viewport.origin.y - height});
}

}  // namespace extension
}  // namespace stage2d
