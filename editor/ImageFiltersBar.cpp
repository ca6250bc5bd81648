/*
 * Builds one control per supported filter parameter and sends edits back to the drawing view. The
 * parameter's index i travels in the node tags: 200 + i for a name label, 300 + i for a slider,
 * 500 + i for a colour button. setImageFiltersBar rebuilds the controls from a description
 * dictionary, while initUI creates the fixed widgets once and afterwards only moves things. A
 * colour takes a longer way: the button opens a panel, and the chosen colour arrives in
 * setImageFiltersBarColorBtn. Without a drawing view, edits are not sent on.
 */
#include "editor/ImageFiltersBar.h"

#include <cstring>
#include <string>

#include "engine/foundation/CreateInitialised.h"
#include "document/DocumentInterface.h"
#include "editor/CCMyControlSlider.h"
#include "editor/ColorPanelMac.h"
#include "editor/DrawViewInterface.h"
#include "editor/EditorWidgets.h"
#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCDirector.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
// Names a parameter's entries in the description: key(2) gives "paramIndex2" and key(2, "Red")
// gives "paramIndex2Red".
std::string key(int i, const char* suffix = "") { return "paramIndex" + std::to_string(i) + suffix; }
}  // namespace

ImageFiltersBar* ImageFiltersBar::create() {
    return createInitialised<ImageFiltersBar>([](ImageFiltersBar* o) { return o->init(); });
}

ImageFiltersBar::~ImageFiltersBar() {
    delete m_pColorPanel;
    removeAllChildrenWithCleanup(true);
}

bool ImageFiltersBar::init() {
    if (!CIBar::init()) return false;
    // A size set before this point is only stored by the base class; the first setContentSize
    // after it builds the widgets.
    ready_ = true;
    return true;
}

void ImageFiltersBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    if (ready_) initUI(size.width, size.height);
}

void ImageFiltersBar::initUI(float w, float h) {
    const float y = h * 0.5f + 1, x0 = getFirstSeparatorPositionX();
    // container_ marks that the widgets exist, so this block runs once and later sizes go straight
    // to the placing below. A widget that could not be made stays null and is skipped there.
    if (!container_) {
        if ((icon_ = CCSprite::create("tool_image.png"))) addChild(icon_);
        if ((comboBackground_ = CCScale9Sprite::create("image_combox_bg.png"))) {
            comboBackground_->setAnchorPoint(CCPoint(0, 0.5f));
            comboBackground_->setTag(110);
            addChild(comboBackground_);
        }
        if ((name_ = editorwidgets::label("Null", "Arial-BoldMT", 14, 0))) {
            name_->setTag(102);
            addChild(name_, 1);
        }
        combo_ = editorwidgets::imageButton("image_combox_btn.png", this,
                                            cccontrol_selector(ImageFiltersBar::openImageFilters),
                                            CCControlEventTouchUpInside, -10);
        if (combo_) {
            combo_->setAdjustBackgroundImage(false);
            combo_->setTag(101);
            addChild(combo_, 1);
        }
        container_ = CCSprite::create();
        container_->setTag(103);
        addChild(container_, 1);
    }
    if (icon_) icon_->setPosition(CCPoint(x0 * 0.5f, y));
    if (comboBackground_) {
        comboBackground_->setPreferredSize(CCSize(164, comboBackground_->getOriginalSize().height));
        comboBackground_->setPosition(CCPoint(x0 + 15, y));
    }
    if (name_) name_->setPosition(CCPoint(x0 + 21, y));
    if (combo_) {
        combo_->setPreferredSize(CCSize(25, combo_->getBackgroundSprite()->getOriginalSize().height));
        combo_->setPosition(CCPoint(x0 + 166, y + 1));
    }
    // The container begins 179 to the right of the separator and ends at w, and its position is
    // its middle. With x0 = 60 and w = 1000 it is 761 wide and centred at 619.5.
    container_->setContentSize(CCSize(w - (x0 + 179), h));
    container_->setPosition(CCPoint((x0 + 179 + w) * 0.5f, y));
    // The shown filter's controls keep their columns and take the rows of the height: a float's name above
    // its slider, a colour's name beside its button.
    CCArray* controls = container_->getChildren();
    for (unsigned int i = 0; controls && i < controls->count(); ++i) {
        auto* control = static_cast<CCNode*>(controls->objectAtIndex(i));
        const int tag = control->getTag();
        if (tag >= 300 && tag < 400) control->setPositionY(h / 3);
        else if (tag >= 500 && tag < 600) control->setPositionY(h * 0.5f + 1);
        else if (tag >= 200 && tag < 300)
            control->setPositionY(container_->getChildByTag(tag + 100) ? h * 2 / 3 : h * 0.5f + 1);
    }
}

void ImageFiltersBar::openImageFilters(CCObject*, unsigned int) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationOpenImageFiltersPanel");
}

void ImageFiltersBar::removeSetFiltersUI() {
    if (container_) container_->removeAllChildrenWithCleanup(true);
}

void ImageFiltersBar::setImageFiltersBar(CCObject* object) {
    auto* description = dynamic_cast<CCDictionary*>(object);
    // If no index is read, row stays -1 and ends in the "Null" branch. The old controls are
    // removed before that check, so an unknown row also leaves the container empty.
    int row = -1;
    editorwidgets::dictInt(description, "index", &row);
    removeSetFiltersUI();
    // A row the catalogue does not have shows as no filter.
    if (row < 0 || row >= DWD_GetSupportedCount()) {
        if (name_) name_->setString("Null");
        return;
    }
    char filterName[128] = {0};
    DWD_GetAlgorithmName(row, filterName);
    if (name_) name_->setString(filterName);
    if (!container_) return;

    const float x0 = getFirstSeparatorPositionX();
    // U is the width of one parameter's column, a ninth of what the fixed parts leave. With a
    // visible width of 1079 and x0 = 0 it is (1079 - 179) / 9 = 100, so the label and slider of
    // parameter 2 start at 212.5. The 179 is the same offset that initUI gives the container.
    const float U = (CCDirector::sharedDirector()->getVisibleSize().width - 15 - 25 - 139 - x0) / 9;
    const float H = getContentSize().height;
    const int n = DWD_GetParamCount(row);
    for (int i = 0; i < n; ++i) {
        const UNI_VARIABLE info = DWD_GetParamInfo(row, i);
        // A parameter of another type gets no control, but its column stays empty because
        // positions follow i, not the number of controls made.
        if (info.nType == QV_PARAM_FLOAT) {
            if (CCLabelTTF* l = editorwidgets::label(info.szName, "Arial", 12, 0)) {
                l->setPosition(CCPoint(i * U + U / 8, H * 2 / 3));
                l->setTag(200 + i);
                container_->addChild(l);
            }
            CCMyControlSlider* slider = CCMyControlSlider::create(
                "property_sliderTrack.png", "property_sliderTrack.png", "property_sliderThumb.png");
            if (!slider) continue;
            slider->setAnchorPoint(CCPoint(0, 0.5f));
            slider->setPosition(CCPoint(i * U + U / 8, H / 3));
            slider->setTag(300 + i);
            slider->setTouchPriority(-10);
            // The range comes first, as the value read next is the slider's own and serves as the
            // default when the description has none for this parameter.
            slider->setMinimumValue(info.minValue.fValue);
            slider->setMaximumValue(info.maxValue.fValue);
            float value = slider->getValue();
            editorwidgets::dictFloat(description, key(i).c_str(), &value);
            slider->setValue(value);
            // Added after the value, so showing a filter sends nothing back.
            slider->addTargetWithActionForControlEvents(
                this, cccontrol_selector(ImageFiltersBar::sliderChanged),
                CCControlEventValueChanged | CCControlEventTouchUpInside | CCControlEventTouchUpOutside);
            container_->addChild(slider);
        } else if (info.nType == QV_PARAM_COLOR4 || info.nType == QV_PARAM_COLOR3) {
            if (CCLabelTTF* l = editorwidgets::label(info.szName, "Arial", 12, 0.5f)) {
                l->setPosition(CCPoint(i * U + U / 4, H * 0.5f + 1));
                l->setTag(200 + i);
                container_->addChild(l);
            }
            CCControlButton* button = editorwidgets::imageButton(
                "text_fontColor.png", this, cccontrol_selector(ImageFiltersBar::openColorPanel),
                CCControlEventTouchUpInside, -10);
            if (!button) continue;
            button->setAnchorPoint(CCPoint(0, 0.5f));
            button->setPosition(CCPoint(i * U + U / 2, H * 0.5f + 1));
            button->setAdjustBackgroundImage(false);
            button->setPreferredSize(button->getBackgroundSprite()->getOriginalSize());
            button->setTag(500 + i);
            // White is the starting colour; each component found in the description replaces its
            // 255.
            int r = 255, g = 255, b = 255;
            editorwidgets::dictInt(description, key(i, "Red").c_str(), &r);
            editorwidgets::dictInt(description, key(i, "Green").c_str(), &g);
            editorwidgets::dictInt(description, key(i, "Blue").c_str(), &b);
            editorwidgets::tint(button,
                                ccc3(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
            container_->addChild(button, 1);
        }
    }
}

// The parameter index is recovered from the sender's tag: slider 302 changes parameter 2.
void ImageFiltersBar::sliderChanged(CCObject* sender, unsigned int event) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (!slider || !m_pDrawView) return;
    VARIABLE_VALUE value;
    // Only one member is filled in below, so the rest of the value is zeroed first.
    std::memset(&value, 0, sizeof value);
    value.fValue = slider->getValue();
    const int p = slider->getTag() - 300;
    // The last argument is true when the touch ends, inside or outside the slider, and false for
    // the changes reported while the value moves.
    if (event == CCControlEventTouchUpInside || event == CCControlEventTouchUpOutside)
        m_pDrawView->layerSetFilterParam(p, value, true);
    else if (event == CCControlEventValueChanged)
        m_pDrawView->layerSetFilterParam(p, value, false);
}

// At most one colour panel belongs to the bar: the previous one is deleted, and the pointer
// cleared, before the next is made. The panel is given the whole tag, 503 for parameter 3, whereas
// setImageFiltersBarColorBtn expects the plain index 3 under "paramIndex".
void ImageFiltersBar::openColorPanel(CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<CCNode*>(sender);
    if (!node) return;
    delete m_pColorPanel;
    m_pColorPanel = nullptr;
    m_pColorPanel = new MyColorPanelMac(node->getTag());
}

void ImageFiltersBar::setImageFiltersBarColorBtn(CCObject* object) {
    auto* colour = dynamic_cast<CCDictionary*>(object);
    int i = -1, r = 0, g = 0, b = 0;
    if (!editorwidgets::dictInt(colour, "paramIndex", &i) || !container_) return;
    // A parameter without its colour button (another filter is shown now) is ignored.
    auto* button = dynamic_cast<CCControlButton*>(container_->getChildByTag(500 + i));
    if (!button) return;
    editorwidgets::dictInt(colour, "red", &r);
    editorwidgets::dictInt(colour, "green", &g);
    editorwidgets::dictInt(colour, "blue", &b);
    // The button is tinted before the view is checked, so it shows the new colour even when there
    // is no view to send it to.
    editorwidgets::tint(button, ccc3(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
    if (!m_pDrawView) return;
    VARIABLE_VALUE value;
    std::memset(&value, 0, sizeof value);
    // A colour goes to the filter as one packed integer in nValue, unlike a slider's number, which
    // uses fValue. It is sent with true, as a slider's final value is.
    value.nValue = static_cast<int>(editorwidgets::packColour(r, g, b, 0));
    m_pDrawView->layerSetFilterParam(i, value, true);
}
