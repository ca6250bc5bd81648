/*
 * Keeps a tree of drawable objects with their placement, lifecycle, actions and timers. A parent
 * holds a reference to each child, while a child points back to its parent without owning it.
 * Entering and leaving the stage run down the tree and resume or pause a node's actions and
 * timers; cleanup removes them. Setters mark cached matrices stale and ask for a redraw, and the
 * matrices are rebuilt when next needed. Drawing walks the tree from visit, sorting children only
 * after a change and multiplying each node's transform onto the matrix stack.
 */
#include "engine/scene/CCNode.h"

#include <cmath>

#include "engine/foundation/CCScriptSupport.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/platform/CCCommon.h"
#include "engine/render/CCGLProgram.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCCamera.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "engine/scene/CCTouch.h"
#include "engine/render/CCGrid.h"
#include "kits/km/km.h"

namespace stage2d {

namespace {
// Stamps children as they are added or reordered, so equal z-orders keep their order of arrival.
unsigned int s_globalOrderOfArrival = 1;
// pi / 180 in single precision.
constexpr float kDegreesToRadians = 0.017453292f;

// A broken caller obligation: told to an installed script engine, and logged.
void reportFailedAssertion(const char* message) {
    cc_assert_script_compatible(false, message);
    CCLog("Assert failed: %s", message);
}
}  // namespace

// Shares the director's action manager and scheduler and retains them, so they outlive the node.
// The director must exist before any node is made.
CCNode::CCNode() {
    m_sAdditionalTransform = CCAffineTransformMakeIdentity();
    m_sTransform = CCAffineTransformMakeIdentity();
    m_sInverse = CCAffineTransformMakeIdentity();
    CCDirector* director = CCDirector::sharedDirector();
    m_pActionManager = director->getActionManager();
    if (m_pActionManager) m_pActionManager->retain();
    m_pScheduler = director->getScheduler();
    if (m_pScheduler) m_pScheduler->retain();
}

CCNode::~CCNode() {
    unregisterScriptHandler();
    m_nUpdateScriptHandler = 0;
    if (m_pActionManager) m_pActionManager->release();
    if (m_pScheduler) m_pScheduler->release();
    if (m_pCamera) m_pCamera->release();
    if (m_pGrid) m_pGrid->release();
    if (m_pShaderProgram) m_pShaderProgram->release();
    if (m_pUserObject) m_pUserObject->release();
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            // A child held elsewhere can outlive this node, so its back pointer is cleared before
            // the list lets go of it.
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->setParent(nullptr);
        }
        m_pChildren->release();
    }
}

CCNode* CCNode::create() {
    return createInitialised<CCNode>([&](CCNode* node) { return node->init(); });
}

void CCNode::update(float) {
    // Only a script engine would receive this; none is installed in this program.
}

bool CCNode::init() {
    return true;
}

// With a parent, reorderChild also marks the list for sorting and gives the node a fresh arrival
// stamp, which puts it behind siblings of equal z-order.
void CCNode::setZOrder(int zOrder) {
    _setZOrder(zOrder);
    if (m_pParent) m_pParent->reorderChild(this, zOrder);
}

// Stores the value only. It leaves the parent's list unmarked, so the caller has to see to the
// sorting.
void CCNode::_setZOrder(int z) {
    m_nZOrder = z;
}

// No matrix becomes stale: the depth is not part of the cached 2D transform, and transform adds it
// on each visit.
void CCNode::setVertexZ(float vertexZ) {
    m_fVertexZ = vertexZ;
    CCDirector::requestRedraw();
}

void CCNode::setVisible(bool visible) {
    if (visible != m_bVisible) CCDirector::requestRedraw();
    m_bVisible = visible;
}

// The two caches have separate flags because each is rebuilt on its own demand. Descendants need
// no marking, since their matrices are relative to their parent.
void CCNode::markTransformDirty() {
    m_bTransformDirty = m_bInverseDirty = true;
    CCDirector::requestRedraw();
}

void CCNode::setScaleX(float scaleX) {
    m_fScaleX = scaleX;
    markTransformDirty();
}

void CCNode::setScaleY(float scaleY) {
    m_fScaleY = scaleY;
    markTransformDirty();
}

void CCNode::setScale(float scale) {
    m_fScaleX = m_fScaleY = scale;
    markTransformDirty();
}

void CCNode::setPosition(const CCPoint& position) {
    m_obPosition = position;
    markTransformDirty();
}

void CCNode::setPosition(float x, float y) {
    setPosition(CCPoint(x, y));
}

void CCNode::getPosition(float* x, float* y) const {
    *x = m_obPosition.x;
    *y = m_obPosition.y;
}

void CCNode::setPositionX(float x) {
    setPosition(CCPoint(x, m_obPosition.y));
}

void CCNode::setPositionY(float y) {
    setPosition(CCPoint(m_obPosition.x, y));
}

void CCNode::setSkewX(float skewX) {
    m_fSkewX = skewX;
    markTransformDirty();
}

void CCNode::setSkewY(float skewY) {
    m_fSkewY = skewY;
    markTransformDirty();
}

void CCNode::setAnchorPoint(const CCPoint& anchorPoint) {
    if (anchorPoint.equals(m_obAnchorPoint)) return;
    m_obAnchorPoint = anchorPoint;
    // Turns the fraction into node units: (0.5, 0.5) of a 200 by 100 node is (100, 50).
    m_obAnchorPointInPoints =
        CCPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
    markTransformDirty();
}

void CCNode::setContentSize(const CCSize& contentSize) {
    if (contentSize.equals(m_obContentSize)) return;
    m_obContentSize = contentSize;
    // The anchor in points depends on the size and has to be renewed with it, or the node would
    // turn about its old pivot.
    m_obAnchorPointInPoints =
        CCPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
    markTransformDirty();
}

void CCNode::setRotation(float rotation) {
    // Equal angles turn the node rigidly, while different ones slant its axes against each other.
    m_fRotationX = m_fRotationY = rotation;
    markTransformDirty();
}

void CCNode::setRotationX(float rotationX) {
    m_fRotationX = rotationX;
    markTransformDirty();
}

void CCNode::setRotationY(float rotationY) {
    m_fRotationY = rotationY;
    markTransformDirty();
}

void CCNode::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore == m_bIgnoreAnchorPointForPosition) return;
    m_bIgnoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

// ---- children ----

void CCNode::addChild(CCNode* child) {
    addChild(child, child->getZOrder(), child->getTag());
}

void CCNode::addChild(CCNode* child, int zOrder) {
    addChild(child, zOrder, child->getTag());
}

// The child must have no parent yet. It goes to the end of the list and is moved to its place by
// z-order at the next visit.
void CCNode::addChild(CCNode* child, int zOrder, int tag) {
    if (!child) return;
    if (child->m_pParent) {
        // In two children lists the child would be visited twice and released once too often: refused, and
        // both trees stay as they are.
        reportFailedAssertion("child already has a parent: remove it from its parent before adding it again");
        return;
    }
    if (!m_pChildren) {
        m_pChildren = CCArray::createWithCapacity(4);
        m_pChildren->retain();
    }
    m_bReorderChildDirty = true;
    CCDirector::requestRedraw();
    m_pChildren->addObject(child);
    child->_setZOrder(zOrder);
    child->m_nTag = tag;
    // Parent, tag and stamp are set before the child enters, so its onEnter can already rely on
    // them.
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    // On a running node the child enters at once. Otherwise this node's own onEnter will bring it
    // in, so it does not enter twice.
    if (m_bRunning) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void CCNode::removeFromParent() {
    removeFromParentAndCleanup(true);
}

// The parent's reference may be the last one, in which case the node is gone when this returns.
// Retain it first if it is needed afterwards.
void CCNode::removeFromParentAndCleanup(bool cleanup) {
    if (m_pParent) m_pParent->removeChild(this, cleanup);
}

void CCNode::removeChild(CCNode* child) {
    removeChild(child, true);
}

void CCNode::removeChild(CCNode* child, bool cleanup) {
    if (!m_pChildren || !child) return;
    // detachChild takes membership for granted, so a node that is not a child here is left alone.
    if (m_pChildren->containsObject(child)) detachChild(child, cleanup);
}

void CCNode::removeChildByTag(int tag) {
    removeChildByTag(tag, true);
}

// Removes at most one child, the first with this tag.
void CCNode::removeChildByTag(int tag, bool cleanup) {
    if (CCNode* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void CCNode::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (!m_pChildren || m_pChildren->count() == 0) return;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (m_bRunning) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->setParent(nullptr);
    }
    // Emptied only after the loop, so the array's references keep the children alive during their
    // exit and cleanup calls.
    m_pChildren->removeAllObjects();
    CCDirector::requestRedraw();
}

// The exit and cleanup calls come before the parent pointer is cleared, so the child can still
// reach its parent in them. Leaving the list is last, because that may delete the child.
void CCNode::detachChild(CCNode* child, bool doCleanup) {
    if (m_bRunning) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) child->cleanup();
    child->setParent(nullptr);
    m_pChildren->removeObject(child, true);
    CCDirector::requestRedraw();
}

// Even with an unchanged z-order, the new stamp moves the child behind its equals. The array
// itself stays as it is until sortAllChildren runs.
void CCNode::reorderChild(CCNode* child, int zOrder) {
    if (!child) return;
    m_bReorderChildDirty = true;
    CCDirector::requestRedraw();
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setZOrder(zOrder);
}

// Insertion sort by z-order and then by arrival, which is cheap when the list is nearly in order
// already. Children a, b, c with z-orders 0, 0, -1 become c, a, b.
void CCNode::sortAllChildren() {
    if (!m_bReorderChildDirty || !m_pChildren) return;
    const int count = static_cast<int>(m_pChildren->count());
    for (int i = 1; i < count; ++i) {
        CCNode* t = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        int j = i - 1;
        // Swapping slots moves no references: the array keeps exactly one reference per child.
        while (j >= 0) {
            CCNode* e = static_cast<CCNode*>(m_pChildren->objectAtIndex(j));
            const bool before = t->m_nZOrder < e->m_nZOrder ||
                                (t->m_nZOrder == e->m_nZOrder && t->m_uOrderOfArrival < e->m_uOrderOfArrival);
            // The comparison is strict, so children equal in both values keep their places.
            if (!before) break;
            m_pChildren->exchangeObjectAtIndex(j, j + 1);
            --j;
        }
    }
    m_bReorderChildDirty = false;
}

unsigned int CCNode::getChildrenCount() const {
    return m_pChildren ? m_pChildren->count() : 0u;
}

// Looks at direct children only and gives the first match in list order. With duplicate tags,
// sorting can change which one that is.
CCNode* CCNode::getChildByTag(int tag) const {
    if (!m_pChildren) return nullptr;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (child && child->m_nTag == tag) return child;
    }
    return nullptr;
}

// ---- owned helpers ----

void CCNode::setGrid(CCGridBase* grid) {
    // Retaining before releasing matters when the same object is set again: the other order could
    // delete it in between.
    if (grid) grid->retain();
    if (m_pGrid) m_pGrid->release();
    m_pGrid = grid;
    CCDirector::requestRedraw();
}

void CCNode::setUserObject(CCObject* userObject) {
    if (userObject) userObject->retain();
    if (m_pUserObject) m_pUserObject->release();
    m_pUserObject = userObject;
}

void CCNode::setShaderProgram(CCGLProgram* shaderProgram) {
    if (shaderProgram) shaderProgram->retain();
    if (m_pShaderProgram) m_pShaderProgram->release();
    m_pShaderProgram = shaderProgram;
    CCDirector::requestRedraw();
}

// Made on first use and owned by the node, so the caller does not release it. Once it exists,
// transform applies it on each visit unless a grid is active.
CCCamera* CCNode::getCamera() {
    if (!m_pCamera) m_pCamera = new CCCamera();
    return m_pCamera;
}

void CCNode::registerScriptHandler(int handler) {
    unregisterScriptHandler();
    m_nScriptHandler = handler;
}

void CCNode::unregisterScriptHandler() {
    // 0 stands for no handler.
    m_nScriptHandler = 0;
}

// The text belongs to a temporary string that the node does not keep, so copy it if it is needed
// for longer.
const char* CCNode::description() {
    return CCString::createWithFormat("<CCNode | Tag = %d>", m_nTag)->getCString();
}

// ---- lifecycle ----

void CCNode::onEnter() {
    // Children enter before this node counts as running. A sibling added meanwhile is not entered
    // by addChild, but this loop reaches it because the count is read afresh.
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->onEnter();
        }
    }
    resumeSchedulerAndActions();
    // From here on, new children enter at once, and new actions and timers start unpaused.
    m_bRunning = true;
}

void CCNode::onEnterTransitionDidFinish() {
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->onEnterTransitionDidFinish();
        }
    }
}

void CCNode::onExitTransitionDidStart() {
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->onExitTransitionDidStart();
        }
    }
}

// Goes from the node down to its children, the reverse of onEnter. Actions and timers are paused
// rather than removed, so a node kept without cleanup goes on where it stopped when it enters
// again.
void CCNode::onExit() {
    pauseSchedulerAndActions();
    m_bRunning = false;
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->onExit();
        }
    }
}

// Removes the actions and timers of the whole subtree for good. Entering again does not bring them
// back.
void CCNode::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->cleanup();
        }
    }
}

// ---- drawing ----

void CCNode::draw() {}

void CCNode::visit() {
    // Returning here hides the whole subtree, not just this node.
    if (!m_bVisible) return;
    // Pairs with the pop at the end, so this node's transform reaches its descendants but not its
    // siblings.
    kmGLPushMatrix();
    const bool gridActive = m_pGrid && m_pGrid->isActive();
    // Runs before transform, so the grid starts from the parent's matrix.
    if (gridActive) m_pGrid->beforeDraw();
    transform();
    if (m_pChildren && m_pChildren->count() > 0) {
        sortAllChildren();
        unsigned int i = 0;
        // The count is read afresh at each step: the list is not snapshotted.
        for (; i < m_pChildren->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            // Sorting has put negative z-orders in front, so the first other child ends the
            // background part. With children at -1, 0 and 2, the order is -1, this node, 0, 2.
            if (child->m_nZOrder >= 0) break;
            child->visit();
        }
        draw();
        for (; i < m_pChildren->count(); ++i) {
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->visit();
        }
    } else {
        draw();
    }
    // Visited siblings thus share the stamp 0 and stay in their sorted places, while a newcomer of
    // equal z-order has a stamp of at least 1 and goes behind them.
    m_uOrderOfArrival = 0;
    if (m_pGrid && m_pGrid->isActive()) m_pGrid->afterDraw(this);
    kmGLPopMatrix();
}

void CCNode::transform() {
    CCAffineTransform t = nodeToParentTransform();
    kmMat4 m;
    CGAffineToGL(&t, m.mat);
    // Element 14 of the column-major matrix is the shift along z.
    m.mat[14] = m_fVertexZ;
    kmGLMultMatrix(&m);
    // The camera works about the anchor point, so the origin is moved there and back again. An
    // anchor at the origin needs neither move.
    if (m_pCamera && !(m_pGrid && m_pGrid->isActive())) {
        const bool translate = m_obAnchorPointInPoints.x != 0.0f || m_obAnchorPointInPoints.y != 0.0f;
        if (translate) kmGLTranslatef(m_obAnchorPointInPoints.x, m_obAnchorPointInPoints.y, 0.0f);
        m_pCamera->locate();
        if (translate) kmGLTranslatef(-m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y, 0.0f);
    }
}

// Recurses to the root first, so the matrices are multiplied from the outside in. This node's own
// transform is left out.
void CCNode::transformAncestors() {
    if (m_pParent) {
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

// The base version only passes the call down to the children.
void CCNode::updateTransform() {
    if (!m_pChildren) return;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->updateTransform();
    }
}

// Rebuilds the cached matrix if it is stale, taking points through skew, scale, rotation and
// position, with the anchor as pivot.
CCAffineTransform CCNode::nodeToParentTransform() {
    if (!m_bTransformDirty) return m_sTransform;
    const float ax = m_obAnchorPointInPoints.x;
    const float ay = m_obAnchorPointInPoints.y;
    float x = m_obPosition.x;
    float y = m_obPosition.y;
    // Cancels the anchor offset subtracted further down. With position 0, anchor 100 and scale 1,
    // x is 100 - 100 = 0; at scale 2 it is 100 - 200 = -100, so the node grows about its anchor.
    if (m_bIgnoreAnchorPointForPosition) {
        x += ax;
        y += ay;
    }
    float cx = 1, sx = 0, cy = 1, sy = 0;
    if (m_fRotationX != 0.0f || m_fRotationY != 0.0f) {
        // Negated so that positive degrees turn clockwise with y pointing up: at 90, the point (1,
        // 0) goes to (0, -1).
        const float radX = -(m_fRotationX * kDegreesToRadians);
        const float radY = -(m_fRotationY * kDegreesToRadians);
        cx = cosf(radX);
        sx = sinf(radX);
        cy = cosf(radY);
        sy = sinf(radY);
    }
    const bool needsSkew = m_fSkewX != 0.0f || m_fSkewY != 0.0f;
    const bool anchorSet = !m_obAnchorPointInPoints.equals(CCPointZero);
    // Without skew, the anchor offset is worked into x and y here, saving a matrix product. With
    // skew, the offset has to pass through the skew as well and is applied below.
    if (!needsSkew && anchorSet) {
        x += cy * -ax * m_fScaleX + -sx * -ay * m_fScaleY;
        y += sy * -ax * m_fScaleX + cx * -ay * m_fScaleY;
    }
    m_sTransform = __CCAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);
    if (needsSkew) {
        // An angle of 45 has a tangent of 1, so skewX = 45 shifts each point right by its own
        // height.
        CCAffineTransform skew = __CCAffineTransformMake(1.0f, tanf(m_fSkewY * kDegreesToRadians),
                                                         tanf(m_fSkewX * kDegreesToRadians), 1.0f, 0.0f, 0.0f);
        m_sTransform = CCAffineTransformConcat(skew, m_sTransform);
        if (anchorSet) m_sTransform = CCAffineTransformTranslate(m_sTransform, -ax, -ay);
    }
    // Applied after the node's own transform, for this rebuild only. To keep it through later
    // changes, call setAdditionalTransform again.
    if (m_bAdditionalTransformDirty) {
        m_sTransform = CCAffineTransformConcat(m_sTransform, m_sAdditionalTransform);
        m_bAdditionalTransformDirty = false;
    }
    m_bTransformDirty = false;
    return m_sTransform;
}

CCAffineTransform CCNode::parentToNodeTransform() {
    // nodeToParentTransform clears its own flag only, so the inverse needs this one to know that
    // it is stale.
    if (m_bInverseDirty) {
        m_sInverse = CCAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return m_sInverse;
}

// Multiplies from this node up to the root. The result is not cached, so a moved ancestor is taken
// into account and a deep tree costs more.
CCAffineTransform CCNode::nodeToWorldTransform() {
    CCAffineTransform t = nodeToParentTransform();
    for (CCNode* p = getParent(); p; p = p->getParent()) t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    return t;
}

CCAffineTransform CCNode::worldToNodeTransform() {
    return CCAffineTransformInvert(nodeToWorldTransform());
}

void CCNode::setAdditionalTransform(const CCAffineTransform& additionalTransform) {
    m_sAdditionalTransform = additionalTransform;
    m_bAdditionalTransformDirty = true;
    markTransformDirty();
}

// The content rectangle in the parent's space, without regard to children. A 200 by 100 node with
// a centred anchor at (300, 200) gives origin (200, 150). If the node is rotated, the result is
// the upright rectangle around it.
CCRect CCNode::boundingBox() {
    CCRect rect(0, 0, m_obContentSize.width, m_obContentSize.height);
    return CCRectApplyAffineTransform(rect, nodeToParentTransform());
}

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint) {
    return __CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint) {
    return __CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

// Measures from the anchor point instead of the lower left corner: with the anchor at (100, 50),
// the node point (120, 60) becomes (20, 10).
CCPoint CCNode::convertToNodeSpaceAR(const CCPoint& worldPoint) {
    return ccpSub(convertToNodeSpace(worldPoint), m_obAnchorPointInPoints);
}

CCPoint CCNode::convertToWorldSpaceAR(const CCPoint& nodePoint) {
    return convertToWorldSpace(ccpAdd(nodePoint, m_obAnchorPointInPoints));
}

CCPoint CCNode::convertToWindowSpace(const CCPoint& nodePoint) {
    return CCDirector::sharedDirector()->convertToUI(convertToWorldSpace(nodePoint));
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch) {
    return convertToNodeSpace(touch->getLocation());
}

CCPoint CCNode::convertTouchToNodeSpaceAR(CCTouch* touch) {
    return convertToNodeSpaceAR(touch->getLocation());
}

// ---- actions and scheduling ----

void CCNode::setActionManager(CCActionManager* actionManager) {
    if (actionManager == m_pActionManager) return;
    // Running actions do not move to the new manager, so they are stopped while the old one can
    // still be reached.
    stopAllActions();
    if (actionManager) actionManager->retain();
    if (m_pActionManager) m_pActionManager->release();
    m_pActionManager = actionManager;
}

void CCNode::setScheduler(CCScheduler* scheduler) {
    if (scheduler == m_pScheduler) return;
    // Timers are dropped, not carried over, and have to be scheduled again on the new scheduler.
    unscheduleAllSelectors();
    if (scheduler) scheduler->retain();
    if (m_pScheduler) m_pScheduler->release();
    m_pScheduler = scheduler;
}

// On a node that is not running, the action is added paused and starts when onEnter resumes it.
// The action is returned so that the caller can keep it for stopAction.
CCAction* CCNode::runAction(CCAction* action) {
    m_pActionManager->addAction(action, this, !m_bRunning);
    return action;
}

void CCNode::stopAllActions() {
    // The check matters because cleanup and setActionManager also come here on a node without a
    // manager.
    if (m_pActionManager) m_pActionManager->removeAllActionsFromTarget(this);
}

void CCNode::stopAction(CCAction* action) {
    m_pActionManager->removeAction(action);
}

void CCNode::stopActionByTag(int tag) {
    m_pActionManager->removeActionByTag(static_cast<unsigned int>(tag), this);
}

CCAction* CCNode::getActionByTag(int tag) {
    return m_pActionManager->getActionByTag(static_cast<unsigned int>(tag), this);
}

unsigned int CCNode::numberOfRunningActions() {
    return m_pActionManager->numberOfRunningActionsInTarget(this);
}

void CCNode::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void CCNode::scheduleUpdateWithPriority(int priority) {
    // Scheduled paused while the node is off stage, to be resumed by onEnter.
    m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
}

void CCNode::scheduleUpdateWithPriorityLua(int handler, int priority) {
    // Has to come before the handler is stored, because unscheduleUpdate sets it to 0.
    unscheduleUpdate();
    m_nUpdateScriptHandler = handler;
    m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
}

void CCNode::unscheduleUpdate() {
    m_pScheduler->unscheduleUpdateForTarget(this);
    m_nUpdateScriptHandler = 0;
}

void CCNode::schedule(ScheduleSelector selector) {
    // An interval of 0 means a call on each frame.
    schedule(selector, 0.0f, kScheduleRepeatForever, 0.0f);
}

void CCNode::schedule(ScheduleSelector selector, float interval) {
    schedule(selector, interval, kScheduleRepeatForever, 0.0f);
}

// The repeat count leaves out the first call, so 0 gives a single call, as scheduleOnce uses it.
void CCNode::schedule(ScheduleSelector selector, float interval, unsigned int repeat, float delay) {
    m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
}

void CCNode::scheduleOnce(ScheduleSelector selector, float delay) {
    schedule(selector, 0.0f, 0, delay);
}

void CCNode::unschedule(ScheduleSelector selector) {
    if (!selector) return;
    m_pScheduler->unscheduleSelector(selector, this);
}

void CCNode::unscheduleAllSelectors() {
    if (m_pScheduler) m_pScheduler->unscheduleAllForTarget(this);
}

// Keeps actions and timers in place, so that resumeSchedulerAndActions can carry on with them.
// Both managers must be set.
void CCNode::pauseSchedulerAndActions() {
    m_pScheduler->pauseTarget(this);
    m_pActionManager->pauseTarget(this);
}

void CCNode::resumeSchedulerAndActions() {
    m_pScheduler->resumeTarget(this);
    m_pActionManager->resumeTarget(this);
}

}  // namespace stage2d
