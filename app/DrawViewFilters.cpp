// Image filters on the drawing view's active layer: the image-filters bar edits one filter at a time (the
// layer's last), and learns its parameters from a dictionary posted here.
#include <cstdio>

#include "app/DrawView.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCString.h"

namespace app {

using namespace stage2d;

namespace {

constexpr char kFilterBar[] = "notificationSetImageFilterBar";
constexpr char kNoFilter[] = "Null";

void PostFilterBar(CCDictionary* dict) {
  CCNotificationCenter::sharedNotificationCenter()->postNotification(kFilterBar, dict);
}

// What the bar shows for a layer without a filter to edit.
void PostNoFilter() {
  CCDictionary* dict = CCDictionary::create();
  dict->setObject(CCInteger::create(-1), "index");
  PostFilterBar(dict);
}

std::string ParamKey(int p, const char* suffix) {
  char key[64];
  std::snprintf(key, sizeof key, "paramIndex%d%s", p, suffix);
  return key;
}

}  // namespace

void DrawView::refreshImageFiltersBar() {
  if (!m_hDocument) return;
  const int layer = DWD_Layer_GetActive(m_hDocument);
  const int n = DWD_Layer_GetImageFiltersCount(m_hDocument, layer);
  if (n <= 0) {
    PostNoFilter();
    return;
  }
  char name[512] = "";
  DWD_Layer_GetFilterName(m_hDocument, layer, n - 1, name);
  layerGetFilterParam(name, n - 1);
  m_currentFilterIndex = n - 1;
}

void DrawView::layerChangeFilter(const std::string& name) {
  if (!m_hDocument) return;
  const int layer = DWD_Layer_GetActive(m_hDocument);
  const int n = DWD_Layer_GetImageFiltersCount(m_hDocument, layer);
  m_currentFilterIndex = n - 1;
  if (name == kNoFilter) {
    if (n <= 0) return;
    DWD_Layer_RemoveImageFilter(m_hDocument, layer, n - 1);
    DWD_StartRefreshingActiveLayer(m_hDocument);
    m_currentFilterIndex = -1;
    PostNoFilter();
    return;
  }
  int row = -1;
  if (DWD_GetAlgorithmFromName(name.c_str(), row) < 0) {
    // Not a filter the document knows: the layer keeps its filters, and the bar shows none.
    PostNoFilter();
    return;
  }
  int found = -1;
  for (int f = 0; f < n && found < 0; ++f) {
    char present[512] = "";
    DWD_Layer_GetFilterName(m_hDocument, layer, f, present);
    if (name == present) found = f;
  }
  if (found >= 0) {
    m_currentFilterIndex = found;
  } else {
    // The bar edits one filter at a time: a new name takes the last filter's place.
    if (n >= 1) DWD_Layer_RemoveImageFilter(m_hDocument, layer, n - 1);
    DWD_Layer_AddImageFilter(m_hDocument, layer, name.c_str());
    m_currentFilterIndex = DWD_Layer_GetImageFiltersCount(m_hDocument, layer) - 1;
    DWD_StartRefreshingActiveLayer(m_hDocument);
  }
  layerGetFilterParam(name, m_currentFilterIndex);
}

void DrawView::layerGetFilterParam(const std::string& name, int filter) {
  if (!m_hDocument) return;
  int row = -1;
  if (DWD_GetAlgorithmFromName(name.c_str(), row) < 0) {
    PostNoFilter();
    return;
  }
  const int layer = DWD_Layer_GetActive(m_hDocument);
  CCDictionary* dict = CCDictionary::create();
  const int k = DWD_GetParamCount(row);
  for (int p = 0; p < k; ++p) {
    const UNI_VARIABLE info = DWD_GetParamInfo(row, p);
    const VARIABLE_VALUE value = DWD_Layer_GetFilterParam(m_hDocument, layer, filter, p);
    switch (info.nType) {
      case QV_PARAM_FLOAT:
        dict->setObject(CCFloat::create(value.fValue), ParamKey(p, ""));
        break;
      case QV_PARAM_COLOR4:
      case QV_PARAM_COLOR3: {
        const unsigned int packed = static_cast<unsigned int>(value.nValue);
        dict->setObject(CCInteger::create(int(packed & 0xFF)), ParamKey(p, "Red"));
        dict->setObject(CCInteger::create(int((packed >> 8) & 0xFF)), ParamKey(p, "Green"));
        dict->setObject(CCInteger::create(int((packed >> 16) & 0xFF)), ParamKey(p, "Blue"));
        break;
      }
      default:
        break;  // integers and texts: the bar shows their names only
    }
    dict->setObject(CCString::create(info.szName), ParamKey(p, "Name"));
  }
  dict->setObject(CCInteger::create(row), "index");
  PostFilterBar(dict);
}

int DrawView::layerSetFilterParam(int p, VARIABLE_VALUE value, bool record) {
  if (!m_hDocument) return 0;
  DWD_Layer_SetFilterParam(m_hDocument, DWD_Layer_GetActive(m_hDocument), m_currentFilterIndex, p, value, record);
  DWD_StartRefreshingActiveLayer(m_hDocument);
  return 0;
}

}  // namespace app
