// How the brushes and eraser bars tell the drawing view which brush to paint with and how to set it.
#ifndef QUELLANE_EDITOR_BRUSHDELEGATE_H
#define QUELLANE_EDITOR_BRUSHDELEGATE_H

// Settings the bars send: 0 opacity, 3 radius (logarithmic), 4 hardness, 5 the pressure factor the
// delegate keeps for itself.
class BrushDelegate {
public:
    // Makes the brush file name + ".bru" of the brush package the current brush.
    virtual void setBrush(const char* name) = 0;
    virtual void setBrushProperty(int setting, float value) = 0;

protected:
    ~BrushDelegate() = default;
};

#endif
