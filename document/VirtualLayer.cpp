/*
 * Holds a layer's database row in memory, its list of image filters and the preview values shown
 * before a move is committed. The constructor copies the row and rebuilds the filters from the
 * last recorded event; afterwards the setters of stored fields write the whole row through
 * SaveLayerInfo, SetAlpha only when told to record. Refreshing is no more than a status here,
 * which SetViewPos resets and StartRefresh advances, while the drawing is left to overrides.
 * Filters are exchanged as text, and m_strSavedFilters remembers the last text that counts as
 * saved.
 */
#include "document/VirtualLayer.h"

#include <cstdio>
#include <cstring>

#include "document/DisplayTexture.h"
#include "document/ImageFilter.h"

namespace {
constexpr int kThumbSide = 256;
constexpr int kFilterListEventClass = 70;

_structAlgorithmItem AlgorithmOf(const CImageFilter& filter) {
  _structAlgorithmItem item;
  filter.GetAlgorithm(item);
  return item;
}

// Each parameter of the filter's own algorithm takes the item's value at the same index.
void SetFilterValues(CImageFilter& filter, const _structAlgorithmItem& item) {
  const size_t count = AlgorithmOf(filter).vectorParam.size();
  // The shorter list sets the limit: with 3 parameters and 2 values, indices 0 and 1 are set and
  // parameter 2 keeps what it had. Surplus values are ignored.
  for (size_t j = 0; j < count && j < item.vectorParam.size(); ++j) {
    filter.SetValue(static_cast<int>(j), item.vectorParam[j].value);
  }
}
}  // namespace

// The row is read at once and its fields copied, so it must not be null but is not needed
// afterwards. The database may be null: the layer then starts without filters and SaveLayerInfo
// returns -1.
CVirtualLayer::CVirtualLayer(qv_layer_info* row, DW_VIEW_RECT view, CDatabase* database, LayerNotifyCallback notify,
                             void* context, int)
    : m_pDatabase(database),
      m_nLayerID(row->layerID),
      m_nLayerType(row->layerType),
      m_dOrder(row->dOrder),
      m_bVisible(row->bVisible),
      m_nAlpha(row->nAlpha),
      m_nLastSavedAlpha(row->nAlpha),
      m_nMethod(row->nMethod),
      m_bActive(row->bActive),
      m_nOffsetX(row->nOffsetX),
      m_nOffsetY(row->nOffsetY),
      m_rectLimit{row->nLeft, row->nTop, row->nWidth, row->nHeight},
      m_rectView(view),
      m_rectRefreshView(view),
      m_notify(notify),
      m_pNotifyContext(context) {
  m_pThumbnail = std::make_unique<CDisplayTexture>(kThumbSide, kThumbSide);
  m_pThumbnail->ClearFBO(0, 0, 0, 0);

  myeventinfo event;
  // A missing database gives -1, which passes silently through both branches below; only results
  // under -1 are reported.
  const int found = m_pDatabase ? m_pDatabase->GetMaxEventFromClass(&event, kFilterListEventClass, m_nLayerID, -1) : -1;
  if (found == 0) {
    // The whole recorded list: bringing an empty list in line with it would add only its first filter.
    std::vector<_structAlgorithmItem> items;
    CDatabase::DecodeStringToAlgorithms(event.FileName, items);
    for (const _structAlgorithmItem& item : items) {
      auto filter = std::make_unique<CImageFilter>(0, item.nAlgorithm);
      // An algorithm that gives no valid filter is skipped, so m_filters can be shorter than the
      // decoded list and its indices can differ from the positions in the text.
      if (!filter->IsValid()) continue;
      SetFilterValues(*filter, item);
      m_filters.push_back(std::move(filter));
    }
    m_strSavedFilters = event.FileName;
  } else if (found < -1) {
    // The layer cannot learn its filters; it shows unfiltered rather than failing to open.
    std::fprintf(stderr, "layer %d: its filter list could not be read (%d); shown without filters\n", m_nLayerID,
                 found);
  }
}

// Defined here because the unique_ptr members need CDisplayTexture and CImageFilter as complete
// types to delete them, and the header only declares both.
CVirtualLayer::~CVirtualLayer() = default;

bool CVirtualLayer::SetRecord(bool record) {
  m_bRecord = record;
  return m_bRecord;
}

DW_VIEW_RECT CVirtualLayer::GetViewPos() { return m_rectView; }

// Both rectangles change together, so the next refresh fills the same view that GetViewPos
// reports.
int CVirtualLayer::SetViewPos(DW_VIEW_RECT view) {
  m_rectView = view;
  m_rectRefreshView = view;
  SetNeedRefresh();
  return 0;
}

int CVirtualLayer::GetLayerID() { return m_nLayerID; }

int CVirtualLayer::SetActive(bool active) {
  m_bActive = active ? 1 : 0;
  SaveLayerInfo();
  return 0;
}

bool CVirtualLayer::bActived() { return m_bActive != 0; }

int CVirtualLayer::SetOrderPara(double order) {
  m_dOrder = order;
  SaveLayerInfo();
  return 0;
}

double CVirtualLayer::GetOrderPara() { return m_dOrder; }

int CVirtualLayer::SetVisible(bool visible) {
  m_bVisible = visible ? 1 : 0;
  SaveLayerInfo();
  return 0;
}

bool CVirtualLayer::bVisible() { return m_bVisible != 0; }

// Without record this call writes no row and GetLastSavedAlpha keeps its value: after
// SetAlpha(200, true) and SetAlpha(120, false), GetAlpha gives 120 and GetLastSavedAlpha 200.
int CVirtualLayer::SetAlpha(int alpha, bool record) {
  m_nAlpha = alpha;
  if (record) {
    m_nLastSavedAlpha = alpha;
    SaveLayerInfo();
  }
  return 0;
}

int CVirtualLayer::GetAlpha() { return m_nAlpha; }
int CVirtualLayer::GetLastSavedAlpha() { return m_nLastSavedAlpha; }

int CVirtualLayer::SetMethodToCombine(int method) {
  m_nMethod = method;
  SaveLayerInfo();
  return 0;
}

int CVirtualLayer::GetMothodToCombine() { return m_nMethod; }

int CVirtualLayer::MoveOffsetPos(int x, int y) {
  m_nOffsetX = x;
  m_nOffsetY = y;
  SaveLayerInfo();
  // The committed offset replaces the previewed one; from here GetPreviewMovingOffset answers -1.
  // A previewed transform is not touched and needs CancelPreviewTransform.
  m_bPreviewOffset = false;
  return 0;
}

int CVirtualLayer::GetOffsetPos(int& x, int& y) {
  x = m_nOffsetX;
  y = m_nOffsetY;
  return 0;
}

int CVirtualLayer::GetThumbSize(int& width, int& height) {
  width = kThumbSide;
  height = kThumbSide;
  return 0;
}

int CVirtualLayer::GetThumbBuffer(unsigned char* buffer) {
  if (!buffer) return -1;
  return m_pThumbnail->GetPixelData(buffer, nullptr);
}

int CVirtualLayer::SetNeedRefresh() {
  m_nRefreshStatus = LAYER_NEEDS_REFRESH;
  return 0;
}

int CVirtualLayer::StartRefresh(bool) {
  // The cancel comes before the status is set, because an override that stops a running refresh
  // leaves status 4, which would otherwise overwrite the started state.
  CancelRefreshing();
  m_nPreviousRefreshStatus = m_nRefreshStatus;
  m_nRefreshStatus = LAYER_REFRESH_STARTED;
  return 0;
}

int CVirtualLayer::UpdateInfoToTextureWithin(CDisplayTexture* target, RefreshFrameBudget& budget) {
  const int result = UpdateInfoToTexture(target, true);
  // Every answer but "already refreshed" counts as a possible draw into the target, even if the
  // call only reported a status.
  if (result != LAYER_ALREADY_REFRESHED) ++budget.drawn;
  return result;
}

// The base has no picture of its own, so it answers with the bare status, and the hooks below
// succeed without changing it. A subclass that draws has to move the status on itself.
int CVirtualLayer::UpdateInfoToTexture(CDisplayTexture*, bool) { return m_nRefreshStatus; }
int CVirtualLayer::DrawingTempSignToTexture(CDisplayTexture*) { return 0; }
int CVirtualLayer::PostCancelRefreshing() { return 0; }
int CVirtualLayer::CancelRefreshing() { return 0; }
int CVirtualLayer::StopRefreshing() { return 0; }
int CVirtualLayer::WaitForRefreshed(CDisplayTexture*) { return 0; }
int CVirtualLayer::RefreshInThread() { return 0; }
int CVirtualLayer::GetStatus() { return m_nRefreshStatus; }
int CVirtualLayer::GetLayerType() { return m_nLayerType; }
DW_RECT CVirtualLayer::GetLayerLimited() { return m_rectLimit; }

int CVirtualLayer::SetLayerLimited(DW_RECT limit) {
  m_rectLimit = limit;
  SaveLayerInfo();
  return 0;
}

int CVirtualLayer::ApplyTransform(CDisplayTexture*, QVAffineTransform&, int) { return 0; }

// Builds the complete row from the members on each call, so a field added to the row must be
// copied here too or it is stored as zero. Any row written this way has bDelete 0.
int CVirtualLayer::SaveLayerInfo() {
  if (!m_pDatabase) return -1;
  qv_layer_info row{};
  row.layerID = m_nLayerID;
  row.layerType = m_nLayerType;
  row.dOrder = m_dOrder;
  row.bVisible = m_bVisible;
  row.nOffsetX = m_nOffsetX;
  row.nOffsetY = m_nOffsetY;
  row.nAlpha = m_nAlpha;
  row.nMethod = m_nMethod;
  row.bActive = m_bActive;
  row.bDelete = 0;
  row.nLeft = m_rectLimit.left;
  row.nTop = m_rectLimit.top;
  row.nWidth = m_rectLimit.width;
  row.nHeight = m_rectLimit.height;
  return m_pDatabase->UpdateOrCreateLayer(&row);
}

void CVirtualLayer::Notify(int a, int b) {
  if (m_notify) m_notify(m_nLayerID, a, b, m_pNotifyContext);
}

// ---- image filters ----

CImageFilter* CVirtualLayer::FirstImageFilter() { return m_filters.empty() ? nullptr : m_filters.front().get(); }

int CVirtualLayer::GetImageFiltersCount() { return static_cast<int>(m_filters.size()); }

int CVirtualLayer::AddImageFilter(const std::string& name) {
  auto filter = std::make_unique<CImageFilter>(0, name);
  if (!filter->IsValid()) return -1;
  filter->Use();
  m_filters.push_back(std::move(filter));
  m_strSavedFilters = GetImgFiltersSerialString();
  return 0;
}

// Leaves m_strSavedFilters as it was; SetImageFiltersFromSerialString takes the text anew after
// calling this.
int CVirtualLayer::RemoveImageFilter(int index) {
  if (index < 0 || index >= GetImageFiltersCount()) return -1;
  m_filters.erase(m_filters.begin() + index);
  return 0;
}

std::string CVirtualLayer::GetFilterName(int index) {
  if (index < 0 || index >= GetImageFiltersCount()) return "";
  return m_filters[static_cast<size_t>(index)]->GetFilterName();
}

int CVirtualLayer::SetFilterParam(int filter, int param, VARIABLE_VALUE value, bool record) {
  if (filter < 0 || filter >= GetImageFiltersCount()) return -1;
  m_filters[static_cast<size_t>(filter)]->SetValue(param, value);
  if (record) m_strSavedFilters = GetImgFiltersSerialString();
  return 0;
}

VARIABLE_VALUE CVirtualLayer::GetFilterParam(int filter, int param) {
  if (filter < 0 || filter >= GetImageFiltersCount()) {
    VARIABLE_VALUE zero;
    // An index outside the list gives a value with every byte zero, so the caller gets no sign of
    // the error beyond the zero itself.
    std::memset(&zero, 0, sizeof zero);
    return zero;
  }
  return m_filters[static_cast<size_t>(filter)]->GetValue(param);
}

std::string CVirtualLayer::GetImgFiltersSerialString() {
  std::vector<_structAlgorithmItem> items;
  for (const auto& filter : m_filters) items.push_back(AlgorithmOf(*filter));
  return CDatabase::SerialStringAlgorithms(items);
}

std::string CVirtualLayer::GetLastSavedImgFiltersSerialString() { return m_strSavedFilters; }

// Brings the list in line with the text by at most one insertion or removal per call, which fits
// stepping through single recorded changes. With equal lengths the values are copied index by
// index and the algorithms are not compared.
int CVirtualLayer::SetImageFiltersFromSerialString(const std::string& text) {
  std::vector<_structAlgorithmItem> items;
  CDatabase::DecodeStringToAlgorithms(text, items);
  const size_t n = items.size();
  const size_t m = m_filters.size();
  if (n == m) {
    for (size_t i = 0; i < m; ++i) SetFilterValues(*m_filters[i], items[i]);
  } else if (n > m) {
    // k stops at the first difference, or at m when the text only appends, so items[k] exists
    // because m < n. Filters A, B against the text A, C, B give k = 1, and C goes in between.
    size_t k = 0;
    while (k < m && IsAlgorithmEqual(AlgorithmOf(*m_filters[k]), items[k])) ++k;
    auto filter = std::make_unique<CImageFilter>(0, items[k].nAlgorithm);
    if (filter->IsValid()) {
      SetFilterValues(*filter, items[k]);
      m_filters.insert(m_filters.begin() + static_cast<long>(k), std::move(filter));
    }
  } else {
    // The mirror case: A, B, C against A, C stops at k = 1 and removes B. When the text is a plain
    // prefix, k ends at n, which is still a valid index because n < m.
    size_t k = 0;
    while (k < n && IsAlgorithmEqual(AlgorithmOf(*m_filters[k]), items[k])) ++k;
    RemoveImageFilter(static_cast<int>(k));
  }
  // Taken from the resulting filters rather than from the text, so it describes what the layer
  // really has, also when an invalid filter was not inserted.
  m_strSavedFilters = GetImgFiltersSerialString();
  return 0;
}

// ---- preview ----

int CVirtualLayer::PreviewMovingOffset(int x, int y) {
  m_bPreviewOffset = true;
  m_fPreviewX = static_cast<float>(x);
  m_fPreviewY = static_cast<float>(y);
  return 0;
}

int CVirtualLayer::GetPreviewMovingOffset(int& x, int& y) {
  // With no preview running, x and y stay untouched, so the caller must look at the result before
  // using them.
  if (!m_bPreviewOffset) return -1;
  x = static_cast<int>(m_fPreviewX);
  y = static_cast<int>(m_fPreviewY);
  return 0;
}

int CVirtualLayer::PreviewMovingTransform(QVAffineTransform& t) {
  m_bPreviewTransform = true;
  m_previewTransform = t;
  return 0;
}

int CVirtualLayer::GetPreviewMovingTransform(QVAffineTransform& t) {
  if (!m_bPreviewTransform) return -1;
  t = m_previewTransform;
  return 0;
}

int CVirtualLayer::CancelPreviewTransform() {
  m_bPreviewTransform = false;
  return 0;
}

int CVirtualLayer::SetMask(CSelectionLayer* mask) {
  // Only the pointer is kept and the layer does not delete it, so the mask must outlive its use
  // here or be replaced by null first.
  m_pMask = mask;
  return 0;
}
