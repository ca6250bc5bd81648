// The editor's colour panel: a colour picker, a preview of the current colour and a row of seven custom
// colour swatches with an add button that stores the current colour into the next swatch. Every colour
// change is posted as "notificationColorPickerValueChanged"; the main view reads it back with getRGBColor.
#ifndef QUELLANE_EDITOR_COLORPANEL_H
#define QUELLANE_EDITOR_COLORPANEL_H

#include <vector>

#include "editor/CIColorPicker.h"
#include "editor/CIPanel.h"

namespace stage2d {
class CCSprite;
namespace extension {
class CCControlButton;
}
}  // namespace stage2d
class CIColorItem;

class ColorPanel : public CIPanel, public CIColorPickerDelegate {
public:
    static const int kSwatchCount = 7;

    // Observes "notificationColorItemActive"; run init() before use.
    ColorPanel();
    ~ColorPanel() override;

    // The first layout makes the picker, preview and swatch row; later ones place the same widgets again,
    // so the swatches keep their colours.
    void setContentSize(const stage2d::CCSize& size) override;
    virtual void colorPickerValueChanged(int red, int green, int blue) override;

    void setRGBColor(int red, int green, int blue);
    void getRGBColor(int* red, int* green, int* blue) const;
    // A click on one of this panel's swatches; anything else posting the notification is ignored.
    void activeColorItem(stage2d::CCObject* item);
    // The add button: stores the current colour into the next swatch, round-robin.
    void onColorConfig(stage2d::CCObject* sender, unsigned int event);

    CIColorPicker* getColorPicker() const { return picker_; }
    stage2d::CCSprite* getPreview() const { return preview_; }
    stage2d::extension::CCControlButton* getAddButton() const { return addButton_; }
    const std::vector<CIColorItem*>& getSwatches() const { return swatches_; }
    int getNextIndex() const { return nextIndex_; }
    int getActiveIndex() const { return activeIndex_; }

private:
    void build();

    stage2d::CCLayer* bottom_ = nullptr;     // children
    stage2d::CCSprite* preview_ = nullptr;
    stage2d::CCSprite* previewFrame_ = nullptr;
    stage2d::CCSprite* separator_ = nullptr;
    stage2d::CCSprite* bottomImage_ = nullptr;
    CIColorPicker* picker_ = nullptr;        // a child, and the reference create() gave
    int red_ = 0, green_ = 0, blue_ = 0;
    std::vector<CIColorItem*> swatches_;     // tags 0..6, children of the bottom layer
    stage2d::extension::CCControlButton* addButton_ = nullptr;
    int nextIndex_ = 0;
    int activeIndex_ = 0;
};

#endif
