// The element of the scene graph: a transform relative to its parent, an ordered list of owned children,
// and links to the scheduler and action manager through which it runs timed callbacks and actions.
#ifndef QUELLANE_ENGINE_SCENE_CCNODE_H
#define QUELLANE_ENGINE_SCENE_CCNODE_H

#include "engine/render/ccGLStateCache.h"
#include "engine/scene/SceneFoundation.h"

namespace stage2d {

// The header uses these types only through pointers, so a file that calls their members must
// include their own headers.
class CCCamera;
class CCGridBase;
class CCGLProgram;
class CCScheduler;
class CCActionManager;
class CCAction;
class CCTouch;

// Time reaches a node from outside: the scheduler calls its update and its scheduled selectors on
// each tick. The protected fields are also used directly by subclasses: RGBANode reads m_pParent,
// and the CCScene constructor writes m_bIgnoreAnchorPointForPosition. Such a direct write runs
// none of the code in the matching setter, so use it only where nothing else has to follow the
// change.
class CCNode : public CCObject {
public:
    CCNode();
    ~CCNode() override;

    static CCNode* create();

    // CCScheduler calls this once per tick while the node is scheduled for updates and not paused.
    // The dt is already multiplied by the scheduler's time scale: with a scale of 0.5, a step of
    // 0.02 arrives as 0.01.
    void update(float dt) override;
    virtual bool init();

    virtual void setZOrder(int zOrder);
    virtual void _setZOrder(int z);
    virtual int getZOrder() const { return m_nZOrder; }
    virtual void setVertexZ(float vertexZ);
    virtual float getVertexZ() const { return m_fVertexZ; }
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return m_fScaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return m_fScaleY; }
    virtual void setScale(float scale);
    // Reports the X scale alone. After setScaleX(2) and setScaleY(3) it returns 2, so read both
    // axes when they may differ.
    virtual float getScale() const { return m_fScaleX; }
    // The two setPosition overloads are separate virtuals. A subclass that overrides just one
    // hides the other by name for callers that hold the subclass type.
    virtual void setPosition(const CCPoint& position);
    // Returns a reference to the field itself, so the value a caller sees changes when the node
    // moves. Copy it to keep an old position.
    virtual const CCPoint& getPosition() const { return m_obPosition; }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return m_obPosition.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return m_obPosition.y; }
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return m_fSkewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return m_fSkewY; }
    virtual void setAnchorPoint(const CCPoint& anchorPoint);
    virtual const CCPoint& getAnchorPoint() const { return m_obAnchorPoint; }
    virtual const CCPoint& getAnchorPointInPoints() const { return m_obAnchorPointInPoints; }
    virtual void setContentSize(const CCSize& contentSize);
    virtual const CCSize& getContentSize() const { return m_obContentSize; }
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return m_bVisible; }
    virtual void setRotation(float rotation);
    // Reads the X rotation alone, so it does not describe a node whose two rotations were set
    // apart.
    virtual float getRotation() const { return m_fRotationX; }
    virtual void setRotationX(float rotationX);
    virtual float getRotationX() const { return m_fRotationX; }
    virtual void setRotationY(float rotationY);
    virtual float getRotationY() const { return m_fRotationY; }
    virtual void setOrderOfArrival(unsigned int orderOfArrival) { m_uOrderOfArrival = orderOfArrival; }
    virtual unsigned int getOrderOfArrival() const { return m_uOrderOfArrival; }
    virtual void setGLServerState(ccGLServerState state) { m_eGLServerState = state; }
    virtual ccGLServerState getGLServerState() const { return m_eGLServerState; }
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return m_bIgnoreAnchorPointForPosition; }

    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    // Null until a child array exists, so callers must test the pointer before walking it, as
    // RGBAState::cascadeOpacityTo does. It is the live array, not a copy.
    virtual CCArray* getChildren() const { return m_pChildren; }
    // Records the link and nothing more: it neither puts this node in the parent's child array nor
    // retains the parent. Calling it alone leaves the two sides of the tree disagreeing.
    virtual void setParent(CCNode* parent) { m_pParent = parent; }
    virtual CCNode* getParent() const { return m_pParent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(CCNode* child);
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(CCNode* child, int zOrder);
    virtual void sortAllChildren();

    virtual CCGridBase* getGrid() const { return m_pGrid; }
    virtual void setGrid(CCGridBase* grid);
    virtual int getTag() const { return m_nTag; }
    // No check for duplicates is made, so several siblings can carry the same tag, and new nodes
    // share the default of -1.
    virtual void setTag(int tag) { m_nTag = tag; }
    virtual void* getUserData() const { return m_pUserData; }
    // Stores the bare address. The caller keeps ownership of the data and must keep it alive for
    // as long as anyone reads it from here.
    virtual void setUserData(void* userData) { m_pUserData = userData; }
    virtual CCObject* getUserObject() const { return m_pUserObject; }
    virtual void setUserObject(CCObject* userObject);
    virtual CCGLProgram* getShaderProgram() const { return m_pShaderProgram; }
    virtual void setShaderProgram(CCGLProgram* shaderProgram);
    virtual CCCamera* getCamera();
    virtual bool isRunning() const { return m_bRunning; }
    virtual void registerScriptHandler(int handler);
    virtual void unregisterScriptHandler();

    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    virtual void cleanup();
    virtual void draw();
    virtual void visit();

    virtual void setActionManager(CCActionManager* actionManager);
    virtual CCActionManager* getActionManager() const { return m_pActionManager; }
    virtual void setScheduler(CCScheduler* scheduler);
    virtual CCScheduler* getScheduler() const { return m_pScheduler; }
    virtual void updateTransform();
    virtual CCAffineTransform nodeToParentTransform();
    virtual CCAffineTransform parentToNodeTransform();
    virtual CCAffineTransform nodeToWorldTransform();
    virtual CCAffineTransform worldToNodeTransform();

    // ---- non-virtual ----
    const char* description();
    unsigned int getChildrenCount() const;
    CCNode* getChildByTag(int tag) const;
    CCRect boundingBox();
    void setAdditionalTransform(const CCAffineTransform& additionalTransform);
    void transform();
    void transformAncestors();

    CCPoint convertToNodeSpace(const CCPoint& worldPoint);
    CCPoint convertToWorldSpace(const CCPoint& nodePoint);
    CCPoint convertToNodeSpaceAR(const CCPoint& worldPoint);
    CCPoint convertToWorldSpaceAR(const CCPoint& nodePoint);
    CCPoint convertToWindowSpace(const CCPoint& nodePoint);
    CCPoint convertTouchToNodeSpace(CCTouch* touch);
    CCPoint convertTouchToNodeSpaceAR(CCTouch* touch);

    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    unsigned int numberOfRunningActions();

    void scheduleUpdate();
    // The scheduler calls lower priorities first and equal ones in the order they were scheduled,
    // so 3, -1 and 0 run as -1, 0, 3. A target it already holds keeps its old priority when
    // scheduled again.
    void scheduleUpdateWithPriority(int priority);
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    // During a tick the scheduler only marks the entry and drops it when the tick ends. Marked
    // entries are skipped, so no further update call follows.
    void unscheduleUpdate();
    void schedule(ScheduleSelector selector);
    void schedule(ScheduleSelector selector, float interval);
    // In the scheduler, repeat counts the calls after the first: 2 gives three calls. If the
    // selector is already scheduled for this target, only the interval is replaced, and the new
    // repeat and delay are ignored.
    void schedule(ScheduleSelector selector, float interval, unsigned int repeat, float delay);
    void scheduleOnce(ScheduleSelector selector, float delay);
    void unschedule(ScheduleSelector selector);
    void unscheduleAllSelectors();
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    int getScriptHandler() const { return m_nScriptHandler; }
    int getScriptType() const { return m_eScriptType; }

protected:
    // The transform changed: recomputed at the next visit, which the next pass of the main loop draws.
    void markTransformDirty();

    float m_fRotationX = 0.0f;
    float m_fRotationY = 0.0f;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    float m_fVertexZ = 0.0f;
    CCPoint m_obPosition;
    float m_fSkewX = 0.0f;
    float m_fSkewY = 0.0f;
    CCPoint m_obAnchorPointInPoints;
    CCPoint m_obAnchorPoint;
    CCSize m_obContentSize;
    CCAffineTransform m_sAdditionalTransform;
    CCAffineTransform m_sTransform;
    CCAffineTransform m_sInverse;
    CCCamera* m_pCamera = nullptr;
    CCGridBase* m_pGrid = nullptr;
    int m_nZOrder = 0;
    CCArray* m_pChildren = nullptr;
    // Not retained by setParent. It is null for a node outside a tree, which
    // RGBAState::parentOpacity and parentColor treat as a parent that does not cascade.
    CCNode* m_pParent = nullptr;
    int m_nTag = -1;
    void* m_pUserData = nullptr;
    CCObject* m_pUserObject = nullptr;
    CCGLProgram* m_pShaderProgram = nullptr;
    ccGLServerState m_eGLServerState = CC_GL_ALL;
    unsigned int m_uOrderOfArrival = 0;
    CCScheduler* m_pScheduler = nullptr;
    CCActionManager* m_pActionManager = nullptr;
    bool m_bRunning = false;
    // This flag and the next start true because a new node has no computed matrices yet. With one
    // flag each, the transform and its inverse can go stale or become current separately.
    bool m_bTransformDirty = true;
    bool m_bInverseDirty = true;
    bool m_bAdditionalTransformDirty = false;
    bool m_bVisible = true;
    bool m_bIgnoreAnchorPointForPosition = false;
    bool m_bReorderChildDirty = false;
    int m_nScriptHandler = 0;
    int m_nUpdateScriptHandler = 0;
    int m_eScriptType = 0;

private:
    // Private, so subclasses have to take children out through the public remove methods.
    void detachChild(CCNode* child, bool doCleanup);
};

}  // namespace stage2d

#endif
