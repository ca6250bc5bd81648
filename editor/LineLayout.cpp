/*
 * Stores unowned nodes with their line terms and moves them on demand: factor 7.5 at unit 60 gives
 * y 450.
 */
#include "editor/LineLayout.h"

#include "engine/scene/CCNode.h"

void LineLayout::add(stage2d::CCNode* node, float x, float factor, float offset) {
    if (node) lines_.push_back({node, x, factor, offset});
}

void LineLayout::place(float unit) const {
    for (const Line& line : lines_) line.node->setPosition(stage2d::CCPoint(line.x, line.factor * unit + line.offset));
}
