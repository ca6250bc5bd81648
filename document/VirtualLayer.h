#pragma once
// The base of the document's four layer kinds (paint 0, text 1, image 2, selection 3): the fields of the
// layer's row in the Layer table, stored at once by every setter; the view rectangles and the refresh status
// through which the canvas reloads layers for a view; a 256 x 256 thumbnail; the layer's image filters with
// their serial string; the preview offset and transform; the selection mask that limits strokes.
//
// Threads: everything runs on the main thread (the GL context's), except what a subclass says. The refresh
// status and the active flag are atomics because a paint layer's refresh thread reads and writes them.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "document/AffineTransform.h"
#include "document/Database.h"
#include "document/DocumentTypes.h"
#include "document/ImageFilterInfo.h"

class CDisplayTexture;
class CImageFilter;
class CSelectionLayer;

// notify(layer id, a, b, context): (0, 2) a refresh thread waits after a batch, (0, 100) it queued everything,
// (2, 2) the main thread took a completed refresh.
typedef int (*LayerNotifyCallback)(int layer, int a, int b, void* context);

// Refresh status values.
enum { LAYER_NEEDS_REFRESH = 0, LAYER_REFRESH_STARTED = 1, LAYER_REFRESHED = 4 };
// UpdateInfoToTexture answers: already refreshed; the refresh completed in this call.
enum { LAYER_ALREADY_REFRESHED = -1, LAYER_REFRESH_COMPLETED = 5 };

// One frame's share of a refresh: cells are drawn until the deadline (at least one per call, so that a refresh
// always progresses); drawn counts the calls that may have drawn into the target.
struct RefreshFrameBudget {
  std::chrono::steady_clock::time_point deadline;
  int drawn = 0;
};

class CVirtualLayer {
 public:
  CVirtualLayer(qv_layer_info* row, DW_VIEW_RECT view, CDatabase* database, LayerNotifyCallback notify, void* context,
                int unused);
  virtual ~CVirtualLayer();
  CVirtualLayer(const CVirtualLayer&) = delete;
  CVirtualLayer& operator=(const CVirtualLayer&) = delete;

  virtual DW_RECT GetBoundRect() = 0;
  virtual bool SetRecord(bool record);
  virtual int Clear(CDisplayTexture* target, int stroke) = 0;
  virtual DW_VIEW_RECT GetViewPos();
  virtual int SetViewPos(DW_VIEW_RECT view);
  virtual int GetLayerID();
  virtual int SetActive(bool active);
  virtual bool bActived();
  virtual int SetOrderPara(double order);
  virtual double GetOrderPara();
  virtual int SetVisible(bool visible);
  virtual bool bVisible();
  virtual int SetAlpha(int alpha, bool record);
  virtual int GetAlpha();
  virtual int GetLastSavedAlpha();
  virtual int SetMethodToCombine(int method);
  virtual int GetMothodToCombine();
  virtual int MoveOffsetPos(int x, int y);
  virtual int GetOffsetPos(int& x, int& y);
  virtual int GetThumbSize(int& width, int& height);
  // The thumbnail's 256 x 256 RGBA pixels, bottom row first (262,144 bytes).
  virtual int GetThumbBuffer(unsigned char* buffer);
  virtual int SetNeedRefresh();
  virtual int StartRefresh(bool flag);
  virtual int UpdateInfoToTexture(CDisplayTexture* target, bool flag);
  // UpdateInfoToTexture within a frame's budget; a layer that draws its picture in one piece draws it whole.
  virtual int UpdateInfoToTextureWithin(CDisplayTexture* target, RefreshFrameBudget& budget);
  // True when the refresh draws cells that carry the layer's filter and opacity (they may go straight into a
  // position texture); false when the target's copy must apply them.
  virtual bool DrawsCellsWithTheirFilter() const { return false; }
  virtual int DrawingTempSignToTexture(CDisplayTexture* target);
  // Asks a running refresh to stop and returns at once; the layer then needs a refresh (status 0).
  virtual int PostCancelRefreshing();
  // Stops a running refresh, waits for it and leaves the layer refreshed (status 4).
  virtual int CancelRefreshing();
  // Stops a running refresh and waits for its thread to leave; a layer that was not refreshed keeps needing
  // one (status 0). The canvas does this before it paints the layer.
  virtual int StopRefreshing();
  virtual int WaitForRefreshed(CDisplayTexture* target);
  virtual int RefreshInThread();
  virtual int GetStatus();
  virtual int GetLayerType();
  virtual DW_RECT GetLayerLimited();
  virtual int SetLayerLimited(DW_RECT limit);
  virtual int ApplyTransform(CDisplayTexture* target, QVAffineTransform& t, int stroke);

  // ---- image filters ----
  int GetImageFiltersCount();
  int AddImageFilter(const std::string& name);
  int RemoveImageFilter(int index);
  std::string GetFilterName(int index);
  int SetFilterParam(int filter, int param, VARIABLE_VALUE value, bool record);
  VARIABLE_VALUE GetFilterParam(int filter, int param);
  std::string GetImgFiltersSerialString();
  std::string GetLastSavedImgFiltersSerialString();
  int SetImageFiltersFromSerialString(const std::string& text);

  // ---- preview (shown by the canvas, not recorded) ----
  int PreviewMovingOffset(int x, int y);
  int GetPreviewMovingOffset(int& x, int& y);
  int PreviewMovingTransform(QVAffineTransform& t);
  int GetPreviewMovingTransform(QVAffineTransform& t);
  int CancelPreviewTransform();

  int SetMask(CSelectionLayer* mask);
  CSelectionLayer* GetMask() const { return m_pMask; }

  // Stores the layer's row: the result of CDatabase::UpdateOrCreateLayer.
  int SaveLayerInfo();

 protected:
  // The first image filter, or null for the texture's default filter.
  CImageFilter* FirstImageFilter();
  void Notify(int a, int b);

  CDatabase* const m_pDatabase;
  const int m_nLayerID;
  const int m_nLayerType;
  double m_dOrder;
  int m_bVisible;
  int m_nAlpha;
  int m_nLastSavedAlpha;
  int m_nMethod;
  std::atomic<int> m_bActive;
  int m_nOffsetX;
  int m_nOffsetY;
  DW_RECT m_rectLimit;
  bool m_bRecord = true;
  std::unique_ptr<CDisplayTexture> m_pThumbnail;
  DW_VIEW_RECT m_rectView;         // the view the drawn content is laid out for
  DW_VIEW_RECT m_rectRefreshView;  // the view the next or running refresh fills
  const LayerNotifyCallback m_notify;
  void* const m_pNotifyContext;
  std::atomic<int> m_nRefreshStatus{LAYER_REFRESHED};
  int m_nPreviousRefreshStatus = LAYER_REFRESHED;
  // Owned: display textures drop a layer's filter after each copy, so none outlives its layer in use.
  std::vector<std::unique_ptr<CImageFilter>> m_filters;
  std::string m_strSavedFilters;
  bool m_bPreviewOffset = false;
  float m_fPreviewX = 0, m_fPreviewY = 0;
  bool m_bPreviewTransform = false;
  QVAffineTransform m_previewTransform{};
  CSelectionLayer* m_pMask = nullptr;
};
