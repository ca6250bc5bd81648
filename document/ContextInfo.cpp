#include "document/ContextInfo.h"

#include <algorithm>
#include <cstdio>

CQVContextInfo* CQVContextInfo::GetCQVContextInfo() {
  // Never destroyed: the objects need a current GL context to be freed, which process exit does not give.
  static CQVContextInfo* instance = new CQVContextInfo;
  return instance;
}

CQVContextInfo::~CQVContextInfo() {
  for (const OBJECT_INFO_SAVE& record : m_vectorObjects) {
    if (record.pfnFree) record.pfnFree(record.pObject);
  }
}

void CQVContextInfo::SetCurrentContext(void* context) {
  if (std::find(m_vectorContexts.begin(), m_vectorContexts.end(), context) == m_vectorContexts.end()) {
    m_vectorContexts.push_back(context);
  }
  m_pCurrentContext = context;
}

void CQVContextInfo::Save(OBJECT_INFO_SAVE record) {
  record.pContext = m_pCurrentContext;
  m_vectorObjects.push_back(record);
}

void* CQVContextInfo::GetObject(GLOABL_OBJECT_ID id) const {
  for (const OBJECT_INFO_SAVE& record : m_vectorObjects) {
    if (record.nID == id && record.pContext == m_pCurrentContext) return record.pObject;
  }
  return nullptr;
}

void CQVContextInfo::FreeAll(void* context) {
  // One at a time from the start: a free function may register or look up other objects.
  for (;;) {
    auto it = std::find_if(m_vectorObjects.begin(), m_vectorObjects.end(),
                           [context](const OBJECT_INFO_SAVE& record) { return record.pContext == context; });
    if (it == m_vectorObjects.end()) break;
    OBJECT_INFO_SAVE record = *it;
    m_vectorObjects.erase(it);
    if (record.pfnFree) record.pfnFree(record.pObject);
  }
  auto listed = std::find(m_vectorContexts.begin(), m_vectorContexts.end(), context);
  if (listed != m_vectorContexts.end()) m_vectorContexts.erase(listed);
  m_pCurrentContext = m_vectorContexts.empty() ? nullptr : m_vectorContexts.back();
  if (!m_vectorObjects.empty()) std::printf("waring! there is other object in CQVContextInfo.\n");
}
