#pragma once
// The platform-independent half of the GL view: frame size and design resolution with the resolution
// policies, the viewport and scissor in design points, and up to five live touches delivered as sets.

#include "engine/foundation/CCGeometry.h"

enum ResolutionPolicy {
  kResolutionExactFit = 0,
  kResolutionNoBorder = 1,
  kResolutionShowAll = 2,
  kResolutionFixedHeight = 3,
  kResolutionFixedWidth = 4,
  kResolutionUnKnown = 5,
};

namespace stage2d {

class CCSet;
class CCEvent;

// Receives the touch sets; the touch dispatcher implements it. The event is always null.
class EGLTouchDelegate {
 public:
  virtual void touchesBegan(CCSet* touches, CCEvent* pEvent) = 0;
  virtual void touchesMoved(CCSet* touches, CCEvent* pEvent) = 0;
  virtual void touchesEnded(CCSet* touches, CCEvent* pEvent) = 0;
  virtual void touchesCancelled(CCSet* touches, CCEvent* pEvent) = 0;
  virtual ~EGLTouchDelegate() = default;
};

class CCEGLViewProtocol {
 public:
  static constexpr int kMaxTouches = 5;

  CCEGLViewProtocol();
  virtual ~CCEGLViewProtocol();

  virtual void end() = 0;
  virtual bool isOpenGLReady() = 0;
  virtual void swapBuffers() = 0;
  virtual void setIMEKeyboardState(bool bOpen) = 0;
  virtual const CCSize& getFrameSize() const;
  // Sets the frame size and the design size both; scales, viewport and policy stay.
  virtual void setFrameSize(float width, float height);
  virtual CCSize getVisibleSize() const;
  virtual CCPoint getVisibleOrigin() const;
  virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
  virtual const CCSize& getDesignResolutionSize() const;
  virtual void setTouchDelegate(EGLTouchDelegate* pDelegate);
  virtual void setViewPortInPoints(float x, float y, float w, float h);
  virtual void setScissorInPoints(float x, float y, float w, float h);
  virtual bool isScissorEnabled();
  virtual CCRect getScissorRect();
  virtual void setViewName(const char* pszViewName);
  // Positions are in frame units with a top-left origin.
  virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
  virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
  virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
  virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);

  const char* getViewName();
  const CCRect& getViewPortRect() const;
  float getScaleX() const;
  float getScaleY() const;
  ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }

 protected:
  void getSetOfTouchesEndOrCancel(CCSet& set, int num, int ids[], float xs[], float ys[]);
  // Hands a rectangle in points to a GL rectangle call (glViewport, glScissor) in window pixels: design scale
  // and viewport origin applied, then the zoom of the view showing it.
  template <typename GLRectCall>
  void callWithPixelRect(GLRectCall call, float x, float y, float w, float h, float zoom = 1.0f) const {
    call(static_cast<int>(x * m_fScaleX * zoom + m_obViewPortRect.origin.x * zoom),
         static_cast<int>(y * m_fScaleY * zoom + m_obViewPortRect.origin.y * zoom),
         static_cast<int>(w * m_fScaleX * zoom), static_cast<int>(h * m_fScaleY * zoom));
  }

  EGLTouchDelegate* m_pDelegate = nullptr;
  CCSize m_obScreenSize;
  CCSize m_obDesignResolutionSize;
  CCRect m_obViewPortRect;
  char m_szViewName[50];
  float m_fScaleX = 1.0f;
  float m_fScaleY = 1.0f;
  ResolutionPolicy m_eResolutionPolicy = kResolutionUnKnown;
};

}  // namespace stage2d
