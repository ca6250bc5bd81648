#pragma once
// The box behind a document handle and the helpers every DWD_ source file shares: the canvas it holds, the
// host's GL context guard, and the copy of names into callers' buffers. Internal to the document library.

#include <string>

#include "document/DocumentInterface.h"

class CPaintCanvas;

namespace dwd {

struct DocumentHandle {
  CPaintCanvas* canvas = nullptr;
  void (*lock)(void*) = nullptr;
  void (*unlock)(void*) = nullptr;
  void* context = nullptr;
};

// Names handed out through buffers of unknown size: at most this many bytes, the NUL included.
constexpr size_t kNameCapacity = 512;

inline CPaintCanvas* CanvasOf(DWD_HANDLE h) { return h ? static_cast<DocumentHandle*>(h)->canvas : nullptr; }

// Holds the host's GL context guard for the scope of a call that may draw.
class GLGuard {
 public:
  explicit GLGuard(DWD_HANDLE h) : m_box(static_cast<DocumentHandle*>(h)) {
    if (m_box && m_box->lock) m_box->lock(m_box->context);
  }
  ~GLGuard() {
    if (m_box && m_box->lock && m_box->unlock) m_box->unlock(m_box->context);
  }
  GLGuard(const GLGuard&) = delete;
  GLGuard& operator=(const GLGuard&) = delete;

 private:
  DocumentHandle* m_box;
};

// Copies at most kNameCapacity - 1 bytes of name and a NUL into buffer (nothing when buffer is null).
void CopyName(const std::string& name, char* buffer);

// A new handle holding the canvas; the canvas is destroyed (with the guard held) and null returned when it did
// not open.
DWD_HANDLE WrapCanvas(CPaintCanvas* canvas);

}  // namespace dwd
