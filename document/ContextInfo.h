#pragma once
// The process-wide registry of the GL objects that all surfaces of one canvas share (the temporary frame
// buffer, the opacity filter, the text-style programs). Each object belongs to the context that was current
// when it was registered (the canvas), and is freed with it. Main thread only.

#include <cstddef>
#include <vector>

enum GLOABL_OBJECT_ID {
  OBJECT_TEMP_FBO = 0,
  OBJECT_OPACITY_FILTER = 1,
  OBJECT_TEXTSTYLE0_PROGRAM = 2,
  OBJECT_TEXTSTYLE11_PROGRAM = 3,
};

struct OBJECT_INFO_SAVE {
  GLOABL_OBJECT_ID nID;
  void* pContext;
  void* pObject;
  void (*pfnFree)(void*);
};

class CQVContextInfo {
 public:
  // The process's registry, created on first use and never destroyed.
  static CQVContextInfo* GetCQVContextInfo();

  CQVContextInfo() = default;
  virtual ~CQVContextInfo();
  CQVContextInfo(const CQVContextInfo&) = delete;
  CQVContextInfo& operator=(const CQVContextInfo&) = delete;

  void SetCurrentContext(void* context);
  // Registers the object under the current context (whatever pContext the record carries).
  void Save(OBJECT_INFO_SAVE record);
  // The first object with this id in the current context, or null.
  void* GetObject(GLOABL_OBJECT_ID id) const;
  // Frees every object of the context and forgets it; the last remaining context becomes current.
  void FreeAll(void* context);

  void* GetCurrentContext() const { return m_pCurrentContext; }
  size_t GetObjectCount() const { return m_vectorObjects.size(); }
  size_t GetContextCount() const { return m_vectorContexts.size(); }

 private:
  std::vector<OBJECT_INFO_SAVE> m_vectorObjects;
  std::vector<void*> m_vectorContexts;
  void* m_pCurrentContext = nullptr;
};
