// The root node that the director runs.
#ifndef QUELLANE_ENGINE_SCENE_CCSCENE_H
#define QUELLANE_ENGINE_SCENE_CCSCENE_H

#include "engine/scene/CCNode.h"

namespace stage2d {

class CCScene : public CCNode {
public:
    CCScene();
    ~CCScene() override;

    static CCScene* create();
    bool init() override;
};

}  // namespace stage2d

#endif
