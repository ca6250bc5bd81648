// The engine-foundation types that the scene graph builds on, gathered in one place.
#ifndef QUELLANE_ENGINE_SCENE_SCENEFOUNDATION_H
#define QUELLANE_ENGINE_SCENE_SCENEFOUNDATION_H

#include "engine/foundation/CCAffineTransform.h"
#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/foundation/CCGeometry.h"
#include "engine/foundation/CCObject.h"
#include "engine/foundation/CCPointExtension.h"
#include "engine/foundation/CCSet.h"
#include "engine/foundation/CCString.h"

#endif
