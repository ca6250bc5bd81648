#ifndef QUELLANE_ENGINE_FOUNDATION_FOUNDATION_H
#define QUELLANE_ENGINE_FOUNDATION_FOUNDATION_H

// Everything of the engine's foundation layer in one include.

#include "engine/foundation/CCAffineTransform.h"
#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/foundation/CCBool.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCDouble.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCGeometry.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCObject.h"
#include "engine/foundation/CCPointExtension.h"
#include "engine/foundation/CCScriptSupport.h"
#include "engine/foundation/CCSet.h"
#include "engine/foundation/CCString.h"
#include "engine/foundation/ccCArray.h"
#include "engine/foundation/ccMacros.h"
#include "engine/foundation/ccUTF8.h"

#endif
