// The canvas background: the picture under every layer, and its zoom ratio.
#include "app/DrawView.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCString.h"

using namespace stage2d;

namespace app {

void DrawView::setBackgroundImage(const char* name, bool fromBundle, bool tile) {
  if (!m_hDocument || !name) return;
  // A background the document refused is not announced: the layer panel keeps showing the one in force.
  if (DWD_SetBackground(m_hDocument, name, fromBundle, tile) != 0) return;
  m_backgroundName = name;
  CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationSetBackgroundCell",
                                                                     CCString::create(name));
}

float DrawView::getBackgroundRatio() { return m_hDocument ? DWD_GetBackgroundRatio(m_hDocument) : 1.0f; }

void DrawView::setBackgroundRatio(float ratio, bool record) {
  if (!m_hDocument) return;
  DWD_SetBackgroundRatio(m_hDocument, ratio, record);
}

}  // namespace app
