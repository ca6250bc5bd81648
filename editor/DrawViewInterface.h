// What the editor's panels and bars ask of the drawing view, which lives above the editor: it is their
// table data source and delegate, their brush delegate, and the target of these operations.
#ifndef QUELLANE_EDITOR_DRAWVIEWINTERFACE_H
#define QUELLANE_EDITOR_DRAWVIEWINTERFACE_H

#include <string>

#include "document/ImageFilterInfo.h"
#include "document/TextFormat.h"
#include "editor/BrushDelegate.h"
#include "editor/CITableView.h"

namespace stage2d {
class CCString;
}

class DrawViewInterface : public CITableViewDataSource, public CITableViewDelegate, public BrushDelegate {
public:
    ~DrawViewInterface() override = default;

    // The document's view rectangle.
    virtual void getPos(int* left, int* top, int* width, int* height) = 0;

    // Text layers. Id -1 is the active layer; for a layer that is not a text layer the format is not filled
    // in, and a format set on it is refused by the document.
    virtual DRAWING_TEXT_FORMAT getLayerTextDrawingFormat(int id) = 0;
    virtual void setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT* format, bool record) = 0;
    virtual void setLayerText(stage2d::CCString* text) = 0;
    virtual void editBoxLostFocus() = 0;

    // The canvas background: a bundle image name, a file path or "null" for none.
    virtual void setBackgroundImage(const char* name, bool fromBundle, bool tile) = 0;
    virtual float getBackgroundRatio() = 0;
    virtual void setBackgroundRatio(float ratio, bool record) = 0;

    // Layers.
    virtual int getLayerCount() = 0;
    virtual void addLayer() = 0;
    virtual void deleteLayer() = 0;
    virtual void LayerPos_EnableAutoSlectLayer(bool on) = 0;
    virtual void LayerPos_SetAlpha(int alpha, bool record) = 0;
    // -1 without an active layer.
    virtual int LayerPos_GetAlpha() = 0;

    // The transform controller.
    virtual void Transform_Rotate(float degrees, bool commit) = 0;
    virtual void Transform_Apply() = 0;
    virtual void Transform_EnableShowController(bool show) = 0;

    // Image filters of the active layer; "Null" asks for none.
    virtual void layerChangeFilter(const std::string& name) = 0;
    virtual int layerSetFilterParam(int p, VARIABLE_VALUE value, bool record) = 0;
};

#endif
