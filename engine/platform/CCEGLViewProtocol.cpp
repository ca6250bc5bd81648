/*
 * Maps between frame units and design points, and tracks touches from press to release. The
 * resolution policy yields two scales and a centred viewport rectangle, which the GL calls and the
 * touch handlers then share. A touch takes a slot at its beginning, keeps the same CCTouch object
 * through its moves and gives the slot back when it ends or is cancelled. Slots and the id table
 * are process-wide, while the delegate and the scales belong to each view object.
 */
#include "engine/platform/CCEGLViewProtocol.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>

#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCSet.h"
#include "engine/scene/CCTouch.h"
#include "engine/platform/DirectorBridge.h"

namespace stage2d {

namespace {

// Process-wide touch slots, shared by every view object. Main thread only.
CCTouch* s_pTouches[CCEGLViewProtocol::kMaxTouches] = {};
// Bit i is set while slot i is taken; it is changed together with s_pTouches and the id table, and
// the three must agree.
unsigned int s_indexBitsUsed = 0;

// Caller touch id -> slot. Made on first use and never destroyed: touches may still end during exit.
CCDictionary& touchesIntegerDict() {
  static CCDictionary* dict = new CCDictionary();
  return *dict;
}

// Claims the lowest free slot and marks it at once: with slots 0 and 2 taken (binary 101) it
// returns 1 and leaves 111. Returns -1 when all are taken.
int getUnUsedIndex() {
  for (int i = 0; i < CCEGLViewProtocol::kMaxTouches; ++i) {
    if (!(s_indexBitsUsed & (1u << i))) {
      s_indexBitsUsed |= 1u << i;
      return i;
    }
  }
  return -1;
}

void removeUsedIndexBit(int index) {
  if (index < 0 || index >= CCEGLViewProtocol::kMaxTouches) return;
  s_indexBitsUsed &= ~(1u << index);
}

// A null result means that the id is not down, which is how the handlers tell new touches from
// known ones.
CCInteger* slotOf(int id) { return dynamic_cast<CCInteger*>(touchesIntegerDict().objectForKey(id)); }

}  // namespace

CCEGLViewProtocol::CCEGLViewProtocol() { memset(m_szViewName, 0, sizeof m_szViewName); }

CCEGLViewProtocol::~CCEGLViewProtocol() = default;

const CCSize& CCEGLViewProtocol::getFrameSize() const { return m_obScreenSize; }

// Since the scales are not recomputed here, setDesignResolutionSize has to follow for them to fit
// the new frame.
void CCEGLViewProtocol::setFrameSize(float width, float height) {
  m_obScreenSize = CCSize(width, height);
  m_obDesignResolutionSize = CCSize(width, height);
}

// Under the no-border policy the design overflows the frame, so the visible part is the frame
// divided by the scale. An 800x600 frame over a 480x320 design has scale 1.875 and shows about
// 426.7x320.
CCSize CCEGLViewProtocol::getVisibleSize() const {
  if (m_eResolutionPolicy == kResolutionNoBorder) {
    return CCSize(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
  }
  return m_obDesignResolutionSize;
}

CCPoint CCEGLViewProtocol::getVisibleOrigin() const {
  if (m_eResolutionPolicy == kResolutionNoBorder) {
    const CCSize visible = getVisibleSize();
    // Half of the hidden part lies on each side: (480 - 426.7) / 2 puts the left visible edge near
    // x = 26.7.
    return CCPoint((m_obDesignResolutionSize.width - visible.width) / 2,
                   (m_obDesignResolutionSize.height - visible.height) / 2);
  }
  return CCPoint(0, 0);
}

void CCEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
  // A zero side would make the divisions below meaningless, so the former resolution, scales and
  // policy stay.
  if (width == 0.0f || height == 0.0f) return;
  m_obDesignResolutionSize = CCSize(width, height);
  m_fScaleX = m_obScreenSize.width / m_obDesignResolutionSize.width;
  m_fScaleY = m_obScreenSize.height / m_obDesignResolutionSize.height;
  if (resolutionPolicy == kResolutionNoBorder) {
    // The larger scale fills the frame and crops one axis; the smaller one, used by show-all
    // below, fits the whole design and leaves bars. Exact fit keeps both scales and may distort.
    m_fScaleX = m_fScaleY = std::max(m_fScaleX, m_fScaleY);
  } else if (resolutionPolicy == kResolutionShowAll) {
    m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY);
  } else if (resolutionPolicy == kResolutionFixedHeight) {
    m_fScaleX = m_fScaleY;
    // The free side is recomputed to fill the frame and rounded up, so that no gap is left: 800 /
    // 1.875 = 426.7 becomes 427.
    m_obDesignResolutionSize.width = std::ceil(m_obScreenSize.width / m_fScaleX);
  } else if (resolutionPolicy == kResolutionFixedWidth) {
    m_fScaleY = m_fScaleX;
    m_obDesignResolutionSize.height = std::ceil(m_obScreenSize.height / m_fScaleY);
  }
  const float viewPortW = m_obDesignResolutionSize.width * m_fScaleX;
  const float viewPortH = m_obDesignResolutionSize.height * m_fScaleY;
  // Centres the scaled design in the frame. The origin is negative when the design overflows: 480
  // * 1.875 = 900 in a frame 800 wide gives x = -50.
  m_obViewPortRect = CCRect((m_obScreenSize.width - viewPortW) / 2, (m_obScreenSize.height - viewPortH) / 2,
                            viewPortW, viewPortH);
  m_eResolutionPolicy = resolutionPolicy;
  const CCSize& design = getDesignResolutionSize();
  // Notified last, once scales, viewport and policy agree, and with the size the fixed policies
  // may have changed.
  director_bridge::designResolutionChanged(design.width, design.height);
}

const CCSize& CCEGLViewProtocol::getDesignResolutionSize() const { return m_obDesignResolutionSize; }

void CCEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* pDelegate) { m_pDelegate = pDelegate; }

void CCEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
  callWithPixelRect([](GLint px, GLint py, GLsizei pw, GLsizei ph) { glViewport(px, py, pw, ph); }, x, y, w, h);
}

void CCEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h) {
  callWithPixelRect([](GLint px, GLint py, GLsizei pw, GLsizei ph) { glScissor(px, py, pw, ph); }, x, y, w, h);
}

bool CCEGLViewProtocol::isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE; }

CCRect CCEGLViewProtocol::getScissorRect() {
  GLfloat params[4] = {};
  glGetFloatv(GL_SCISSOR_BOX, params);
  return CCRect((params[0] - m_obViewPortRect.origin.x) / m_fScaleX,
                (params[1] - m_obViewPortRect.origin.y) / m_fScaleY, params[2] / m_fScaleX, params[3] / m_fScaleY);
}

void CCEGLViewProtocol::setViewName(const char* pszViewName) {
  // A null or empty name keeps the current one.
  if (!pszViewName || !*pszViewName) return;
  // Longer names are cut to the 49 characters the field holds.
  strncpy(m_szViewName, pszViewName, sizeof m_szViewName - 1);
  // strncpy writes no terminator when the name fills all the bytes it may copy.
  m_szViewName[sizeof m_szViewName - 1] = '\0';
}

const char* CCEGLViewProtocol::getViewName() { return m_szViewName; }

const CCRect& CCEGLViewProtocol::getViewPortRect() const { return m_obViewPortRect; }

float CCEGLViewProtocol::getScaleX() const { return m_fScaleX; }

float CCEGLViewProtocol::getScaleY() const { return m_fScaleY; }

// Starts tracking ids that are not yet down and delivers the new touches as one set. Tracking
// happens even without a delegate, so a later end finds its slot to free.
void CCEGLViewProtocol::handleTouchesBegin(int num, int ids[], float xs[], float ys[]) {
  CCSet set;
  for (int i = 0; i < num; ++i) {
    const int id = ids[i];
    if (slotOf(id)) continue;  // already down
    const int slot = getUnUsedIndex();
    if (slot == -1) continue;  // all five slots taken
    CCTouch* touch = s_pTouches[slot] = new CCTouch();
    // Undoes the viewport: with origin -50 and scale 1.875, frame x = 400 becomes 450 / 1.875 =
    // 240, the middle of a 480-wide design.
    touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                        (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
    CCInteger* index = new CCInteger(slot);
    touchesIntegerDict().setObject(index, id);
    // The table holds its own reference, so the one from new is given up. The touch's first
    // reference stays with s_pTouches until the touch ends.
    index->release();
    set.addObject(touch);
  }
  if (set.count() == 0 || !m_pDelegate) return;
  m_pDelegate->touchesBegan(&set, nullptr);
}

void CCEGLViewProtocol::handleTouchesMove(int num, int ids[], float xs[], float ys[]) {
  CCSet set;
  for (int i = 0; i < num; ++i) {
    CCInteger* index = slotOf(ids[i]);
    if (!index) continue;
    CCTouch* touch = s_pTouches[index->getValue()];
    if (!touch) continue;
    // The object made at the beginning is updated in place, so a delegate can recognise a touch by
    // its pointer.
    touch->setTouchInfo(index->getValue(), (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                        (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
    set.addObject(touch);
  }
  if (set.count() == 0 || !m_pDelegate) return;
  m_pDelegate->touchesMoved(&set, nullptr);
}

// Updates the ending touches one last time, moves them into the set and frees their slots. This is
// finished before the delegate is called, so touches begun from within the callback can already
// use those slots.
void CCEGLViewProtocol::getSetOfTouchesEndOrCancel(CCSet& set, int num, int ids[], float xs[], float ys[]) {
  for (int i = 0; i < num; ++i) {
    const int id = ids[i];
    CCInteger* index = slotOf(id);
    if (!index) continue;
    // Copied out first, as the index object may go away with its table entry.
    const int slot = index->getValue();
    CCTouch* touch = s_pTouches[slot];
    if (!touch) continue;
    touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                        (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
    set.addObject(touch);  // the set keeps it alive through delivery
    touch->release();
    s_pTouches[slot] = nullptr;
    removeUsedIndexBit(slot);
    touchesIntegerDict().removeObjectForKey(id);
  }
}

void CCEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[]) {
  CCSet set;
  getSetOfTouchesEndOrCancel(set, num, ids, xs, ys);
  // Unlike begin and move, this delivers an empty set too, for instance when none of the ids was
  // down.
  if (m_pDelegate) m_pDelegate->touchesEnded(&set, nullptr);
}

void CCEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[]) {
  CCSet set;
  getSetOfTouchesEndOrCancel(set, num, ids, xs, ys);
  if (m_pDelegate) m_pDelegate->touchesCancelled(&set, nullptr);
}


}  // namespace stage2d
