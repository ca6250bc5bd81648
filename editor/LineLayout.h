// Children whose height follows their widget's: each keeps its x and sits at y = factor x unit + offset, where
// the unit comes from the widget's height, so a later layout of another height moves them instead of
// building them again.
#ifndef QUELLANE_EDITOR_LINELAYOUT_H
#define QUELLANE_EDITOR_LINELAYOUT_H

#include <vector>

namespace stage2d {
class CCNode;
}

class LineLayout {
public:
    // The node must stay a child of the widget for as long as the layout is used (a null node is skipped).
    void add(stage2d::CCNode* node, float x, float factor, float offset = 0);
    // Moves every node to its line for the unit.
    void place(float unit) const;
    bool empty() const { return lines_.empty(); }

private:
    struct Line {
        stage2d::CCNode* node;
        float x, factor, offset;
    };
    std::vector<Line> lines_;
};

#endif
