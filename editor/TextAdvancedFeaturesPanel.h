// Edits the advanced drawing options of the active text layer: Line mode (text along the path, with an
// optional edge: on/off, filled, scale and line width) or Wrap mode (line width and line spacing).
#ifndef QUELLANE_EDITOR_TEXTADVANCEDFEATURESPANEL_H
#define QUELLANE_EDITOR_TEXTADVANCEDFEATURESPANEL_H

#include "editor/CIPanel.h"
#include "editor/LineLayout.h"

class DrawViewInterface;
struct DRAWING_TEXT_FORMAT;

class TextAdvancedFeaturesPanel : public CIPanel {
public:
    static TextAdvancedFeaturesPanel* create();  // autoreleased
    TextAdvancedFeaturesPanel();
    ~TextAdvancedFeaturesPanel() override;

    void setContentSize(const stage2d::CCSize& size) override;
    void initUI(float width, float height);
    void SetView(DrawViewInterface* view) { m_pDrawView = view; }

    // Observer of "notificationSetEdgePanelAdvanceDrawingFormat": shows a format without writing it back.
    void setAdvancedDrawingFormat(stage2d::CCObject* format);
    void setCanBePostNotification(float dt = 0);
    bool canBePostNotification() const { return m_bCanBePostNotification; }

    void setTextEdgeEnable(stage2d::CCObject* sender, unsigned int event);
    void setTextEdgeFilled(stage2d::CCObject* sender, unsigned int event);
    void setTextEdgeScale(stage2d::CCObject* sender, unsigned int event);
    void setTextEdgeLineWidth(stage2d::CCObject* sender, unsigned int event);
    void setTextMode(stage2d::CCObject* sender, unsigned int event);
    void setTextWrapStyle(stage2d::CCObject* sender, unsigned int event);

private:
    template <typename Change>
    void apply(unsigned int event, Change change);
    void label(int tag, const char* text);

    bool m_bCanBePostNotification = true;
    DrawViewInterface* m_pDrawView = nullptr;
    bool built_ = false;
    LineLayout lines_;  // the controls, on lines a quarter of the panel below its bar apart
};

#endif
