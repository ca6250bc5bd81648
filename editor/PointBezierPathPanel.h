// Edits the cubic Bezier path of the active text layer: fourteen preset shapes applied relative to the
// path's first point, and a slider per coordinate of the four control points, shown in view units of the
// visible area.
#ifndef QUELLANE_EDITOR_POINTBEZIERPATHPANEL_H
#define QUELLANE_EDITOR_POINTBEZIERPATHPANEL_H

#include "editor/CIPanel.h"
#include "editor/LineLayout.h"

class DrawViewInterface;
namespace stage2d {
class CCDictionary;
}

class PointBezierPathPanel : public CIPanel {
public:
    static PointBezierPathPanel* create();  // autoreleased
    PointBezierPathPanel();
    ~PointBezierPathPanel() override;

    void setContentSize(const stage2d::CCSize& size) override;
    void initUI(float width, float height);
    void SetView(DrawViewInterface* view) { m_pDrawView = view; }

    // Observer of "notificationSetPointBezierPathPanel": shows a path in view units; the document is left
    // alone for 0.5 s while the sliders take the values.
    void setPathType(stage2d::CCObject* path);
    void setCanBePostNotification();
    bool canBePostNotification() const { return m_bCanBePostNotification; }
    void onButton(stage2d::CCObject* sender, unsigned int event);
    void sliderChanged(stage2d::CCObject* sender, unsigned int event);

private:
    struct Frame {
        int cx, cy, w, h;
        float vw, vh;
    };
    Frame frame() const;
    // Makes the background, the preset buttons and the labelled sliders; initUI places them.
    void build();

    bool m_bCanBePostNotification = true;
    DrawViewInterface* m_pDrawView = nullptr;
    bool built_ = false;
    stage2d::extension::CCScale9Sprite* pathBackground_ = nullptr;  // child
    LineLayout lines_;                                           // the labels and sliders, eight rows
};

#endif
