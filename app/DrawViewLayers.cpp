// The layer list (the layer panel's table: topmost layer first, each row a thumbnail and a visibility
// button) and the layer operations of the drawing view.
#include <algorithm>
#include <vector>

#include "app/DrawView.h"
#include "editor/Bridges.h"
#include "editor/CITableViewCell.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/platform/CCCommon.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace app {

namespace {


// The children of a row.
constexpr int kTagVisibleButton = 456;
// These tags are how tableCellAtIndex finds the children again in a reused cell, so each must stay
// distinct within a row.
constexpr int kTagTextIcon = 12345;
constexpr int kTagPicture = 123456;
constexpr char kThumbFrame[] = "Layer_cell_thumbNail.png";
constexpr char kTextIcon[] = "layer_cell_thumbNali_text.png";

// A button image stretched from the whole image.
CCScale9Sprite* WholeImage(const char* file) {
  CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
  // A missing image gives a blank sprite instead of a read of a null texture's size.
  if (!texture) return CCScale9Sprite::create();
  const CCSize s = texture->getContentSize();
  const CCRect whole(0, 0, s.width, s.height);
  // The same rectangle serves as the region to cut and as the stretchable centre, which leaves no
  // fixed borders.
  return CCScale9Sprite::create(file, whole, whole);
}

// The visibility button's images: those of the active row stand out.
void SetButtonImages(CCControlButton* button, bool active) {
  // The control state carries the layer's visibility: the normal state holds the visible image and
  // the highlighted state the invisible one, so setHighlighted alone switches between them.
  button->setBackgroundSpriteForState(WholeImage(active ? "layer_cell_visible_selected.png" : "layer_cell_visible.png"),
                                      CCControlStateNormal);
  button->setBackgroundSpriteForState(
      WholeImage(active ? "layer_cell_invisible_selected.png" : "layer_cell_invisible.png"), CCControlStateHighlighted);
  button->setPreferredSize(CCSize(18, 12));
}

// Scales a sprite so that it shows at width x height, whatever its texture's size.
void FitSprite(CCSprite* sprite, float width, float height) {
  const CCSize s = sprite->getContentSize();
  // An empty sprite keeps its scale, since the divisions below would have a zero divisor.
  if (s.width <= 0 || s.height <= 0) return;
  // Each axis scales on its own, so proportions are not kept: a 100 x 50 sprite fitted to 50 x 50
  // gets scales 0.5 and 1.
  sprite->setScaleX(width / s.width);
  sprite->setScaleY(height / s.height);
}

}  // namespace

// ---- the table's data source and delegate ----

CCSize DrawView::cellSizeForTable(CCTableView*) { return m_tableCellSize; }

unsigned int DrawView::numberOfCellsInTableView(CCTableView*) {
  if (!m_hDocument) return 0;
  m_layerCount = DWD_Layer_GetCount(m_hDocument);
  // A negative count must become 0 before the cast, or it would wrap to a huge number of rows.
  return static_cast<unsigned int>(std::max(0, m_layerCount));
}

// Fills a recycled or new cell for one row. The children are built once per cell; whatever depends
// on the layer is set after that block, on each call, because a recycled cell still shows its
// previous layer.
CCTableViewCell* DrawView::tableCellAtIndex(CCTableView* table, unsigned int row) {
  const float W = m_tableCellSize.width, H = m_tableCellSize.height;
  const int count = m_hDocument ? DWD_Layer_GetCount(m_hDocument) : 0;
  // Rows count from the top and orders from the bottom: with 5 layers, row 0 is order 4 and row 4
  // is order 0. Without a document this is negative and id is -1.
  const int order = count - 1 - static_cast<int>(row);
  const int id = m_hDocument ? DWD_Layer_GetIDWithOrder(m_hDocument, order) : -1;

  auto* cell = dynamic_cast<CITableViewCell*>(table ? table->dequeueCell() : nullptr);
  if (!cell) {
    cell = CITableViewCell::create();
    cell->setCellDragEnabled(true);
    cell->setContentSize(CCSize(W, H));

    CCControlButton* button = CCControlButton::create(WholeImage("layer_cell_visible.png"));
    SetButtonImages(button, false);
    // Lower priority values receive touches first, so a negative one puts the button ahead of
    // handlers at the default 0.
    button->setTouchPriority(-10);
    button->setTag(kTagVisibleButton);
    button->setPosition(CCPoint(28, H / 2));
    button->addTargetWithActionForControlEvents(this, cccontrol_selector(DrawView::onLayerVisible),
                                                CCControlEventTouchUpInside);
    cell->addChild(button, 1);

    const CCPoint centre(W / 2 - 5, H / 2);
    CCSprite* frame = CCSprite::create(kThumbFrame);
    float frameWidth = 0;
    if (frame) {
      frame->setPosition(centre);
      const float h = frame->getContentSize().height;
      // One scale for both axes makes the frame 10 units shorter than the row. With H = 60, an 80
      // x 100 frame gets scale 0.5 and frameWidth 40, and the picture below is fitted to 36 x 46.
      if (h > 0) frame->setScale((H - 10) / h);
      frameWidth = frame->getContentSize().width * frame->getScale();
      cell->addChild(frame, 1);
    }
    if (CCSprite* icon = CCSprite::create(kTextIcon)) {
      icon->setTag(kTagTextIcon);
      icon->setPosition(centre);
      cell->addChild(icon, 1);
    }
    // The text icon's image is a placeholder here: it gives the picture a size to scale, and that
    // scaled size is the box later thumbnails are fitted into.
    if (CCSprite* picture = CCSprite::create(kTextIcon)) {
      picture->setTag(kTagPicture);
      picture->setPosition(centre);
      // With the flip, the first row of the thumbnail data is drawn at the bottom of the picture.
      picture->setFlipY(true);
      FitSprite(picture, frameWidth - 4, H - 14);
      cell->addChild(picture, 1);
    }
  }
  // onLayerVisible reads this order back through the button's parent. A cell whose layer has
  // changed order must pass through here again, or its button would act on another layer.
  cell->setTag(order);
  if (!m_hDocument || id < 0) return cell;

  const int type = DWD_Layer_GetType(m_hDocument, id);
  auto* icon = dynamic_cast<CCSprite*>(cell->getChildByTag(kTagTextIcon));
  auto* picture = dynamic_cast<CCSprite*>(cell->getChildByTag(kTagPicture));
  if (picture && icon) {
    // Keep the picture's place in the frame whatever size the new thumbnail has.
    const float boxWidth = picture->getContentSize().width * picture->getScaleX();
    // Size times scale is the box on screen, and it must be read before the texture changes. A 90
    // x 60 picture at scales 0.4 and 0.5 fills 36 x 30; a 120 x 60 thumbnail then gets 0.3 and 0.5
    // and fills the same box, so it does not drift over repeated reloads.
    const float boxHeight = picture->getContentSize().height * picture->getScaleY();
    bool shown = false;
    if (type != QV_LAYER_TEXT) {
      // The centre of the thumbnail: the part of the layer the view shows.
      const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
      int tw = 0, th = 0;
      DWD_Layer_GetThumbSize(m_hDocument, id, &tw, &th);
      if (tw > 0 && th > 0) {
        // Four bytes per pixel; the cast comes first so that the whole product is computed as
        // size_t.
        std::vector<unsigned char> thumb(static_cast<size_t>(tw) * th * 4);
        DWD_Layer_GetThumbData(m_hDocument, id, thumb.data());
        // The crop keeps the share of the display size that the visible area covers. A thumbnail
        // 200 wide with 1024 visible of 2048 gives cw = 100 and left = 50. The minimum keeps the
        // crop inside the thumbnail when the visible area is larger than the display.
        const int cw = std::min(tw, static_cast<int>(tw * (visible.width / displayWidth())));
        const int ch = std::min(th, static_cast<int>(th * (visible.height / displayHeight())));
        if (cw > 0 && ch > 0) {
          const int top = (th - ch) / 2, left = (tw - cw) / 2;
          std::vector<unsigned char> block(static_cast<size_t>(cw) * ch * 4);
          for (int y = 0; y < ch; ++y) {
            // The source steps by full thumbnail rows of tw pixels, while the block is packed at
            // cw pixels per row, as the texture upload below expects.
            std::copy_n(&thumb[(static_cast<size_t>(top + y) * tw + left) * 4], static_cast<size_t>(cw) * 4,
                        &block[static_cast<size_t>(y) * cw * 4]);
          }
          auto* texture = new CCTexture2D();
          if (texture->initWithData(block.data(), kCCTexture2DPixelFormat_RGBA8888, static_cast<unsigned>(cw),
                                    static_cast<unsigned>(ch), CCSize(static_cast<float>(cw), static_cast<float>(ch)))) {
            picture->setTexture(texture);
            // Setting the texture does not resize the sprite; the rectangle does, and FitSprite
            // needs the new content size to work out the scales.
            picture->setTextureRect(CCRect(0, 0, static_cast<float>(cw), static_cast<float>(ch)));
            FitSprite(picture, boxWidth, boxHeight);
            shown = true;
          }
          // Drops the reference taken by new, whether or not the upload succeeded; on success the
          // sprite holds its own.
          texture->release();
        }
      }
    }
    // A text layer shows the icon and other types the picture. If no thumbnail could be made for
    // such a layer, both stay hidden, which also hides the picture left from the cell's previous
    // layer.
    icon->setVisible(type == QV_LAYER_TEXT);
    picture->setVisible(shown);
  }

  auto* button = dynamic_cast<CCControlButton*>(cell->getChildByTag(kTagVisibleButton));
  const bool active = id == DWD_Layer_GetActive(m_hDocument);
  if (button) {
    // Set on each pass, because the row may have gained or lost the active layer since the cell
    // was last filled.
    SetButtonImages(button, active);
    button->setHighlighted(!DWD_Layer_IsVisible(m_hDocument, id));
  }
  cell->setHighlight(active);
  if (active) {
    // The tool follows the kind of layer the user picked.
    DrawViewParent* parent = parentView();
    // Reloading the active row can therefore switch the tool. Only these mismatches do so: a text
    // layer under Draw or Eraser, and a paint layer under Text; in other states the tool is left
    // alone.
    if (parent && type == QV_LAYER_TEXT && (m_state == kDauberyStateDraw || m_state == kDauberyStateEraser)) {
      parent->toolText();
    } else if (parent && type == QV_LAYER_PAINT && m_state == kDauberyStateText) {
      parent->toolBrush();
    }
  }
  return cell;
}

void DrawView::onLayerVisible(CCObject* sender, unsigned int) {
  auto* button = dynamic_cast<CCControlButton*>(sender);
  if (!button || !button->getParent() || !m_hDocument) return;
  const int id = DWD_Layer_GetIDWithOrder(m_hDocument, button->getParent()->getTag());
  if (id < 0) return;
  // Read before the switch, so the old value also answers whether the layer is hidden now: a layer
  // that was visible ends up hidden and its button highlighted.
  const bool visible = DWD_Layer_IsVisible(m_hDocument, id);
  DWD_Layer_SetVisible(m_hDocument, id, !visible);
  // Highlighted means hidden.
  button->setHighlighted(visible);
}

void DrawView::tableCellTouched(CCTableView*, CCTableViewCell* cell) {
  if (!cell || !m_hDocument) return;
  // Refused before anything changes, so the pending transform keeps its active layer.
  if (m_bTransformPending) {
    bridge::alertApplyTransform();
    return;
  }
  refreshLayerCache();
  const int n = m_layerCount;
  // The old row has to be worked out before the active layer changes. With 4 layers and active
  // order 1 it is row 2; touching row 0 activates order 3, and rows 2 and 0 are reloaded.
  const int oldRow = n - 1 - m_activeLayerOrder;
  const int order = n - 1 - static_cast<int>(cell->getIdx());
  DWD_Layer_SetActive(m_hDocument, DWD_Layer_GetIDWithOrder(m_hDocument, order));
  refreshLayerCache();
  cbLayerswitched();
  // The old row loses its highlight, the new one gains it.
  CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
  centre->postNotification("notificationTableViewReloadCell", CCInteger::create(oldRow));
  centre->postNotification("notificationTableViewReloadCell", CCInteger::create(n - 1 - m_activeLayerOrder));
  // The filter bar shows the active layer's last filter, so it has to be read again for the new
  // layer.
  if (m_state == kDauberyStateImage) refreshImageFiltersBar();
}

void DrawView::tableCellMoved(int from, int to) {
  CCLog("%d,%d", from, to);
  if (!m_hDocument) return;
  const int n = DWD_Layer_GetCount(m_hDocument);
  // A row let go outside the list (to = -1) stays where it was.
  if (from < 0 || from >= n || to < 0 || to >= n) return;
  // Both rows are turned into orders: with 4 layers, moving row 0 to row 2 takes the layer at
  // order 3 to order 1.
  DWD_Layer_ChangeOrder(m_hDocument, DWD_Layer_GetIDWithOrder(m_hDocument, n - 1 - from), n - 1 - to);
  refreshLayerCache();
  DWD_StartRefreshing(m_hDocument);
}

void DrawView::scrollViewDidScroll(CCScrollView*) {}
void DrawView::scrollViewDidZoom(CCScrollView*) {}

// ---- layer operations ----

int DrawView::getLayerCount() {
  if (!m_hDocument) return 0;
  m_layerCount = DWD_Layer_GetCount(m_hDocument);
  return m_layerCount;
}

int DrawView::getActiveLayerOrder() {
  if (!m_hDocument) return -1;
  refreshLayerCache();
  return m_activeLayerOrder;
}

void DrawView::addLayer() {
  if (!m_hDocument) return;
  if (m_bTransformPending) {
    bridge::alertApplyTransform();
    return;
  }
  // Refreshed before the insertion so that the new layer goes directly above the current active
  // one, and again afterwards because the insertion changes the count and the orders.
  refreshLayerCache();
  DWD_Layer_Add(m_hDocument, m_activeLayerOrder + 1);
  refreshLayerCache();
  cbLayerswitched();
}

void DrawView::addLayer2() {
  if (!m_hDocument) return;
  // Posted before the layer is added, so observers called from here still find the old layer count
  // in the document.
  CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationTableViewAddLayer");
  refreshLayerCache();
  DWD_Layer_Add2(m_hDocument, m_activeLayerOrder + 1, QV_LAYER_TEXT);
  refreshLayerCache();
}

void DrawView::deleteLayer() {
  if (!m_hDocument) return;
  // The last layer stays.
  if (DWD_Layer_GetCount(m_hDocument) >= 2) DWD_Layer_Delete(m_hDocument, DWD_Layer_GetActive(m_hDocument), false);
  // Runs even when the single remaining layer was kept, so the callback below does not mean that a
  // layer was deleted.
  refreshLayerCache();
  cbLayerswitched();
}

void DrawView::clearLayer() {
  if (!m_hDocument) return;
  const int active = DWD_Layer_GetActive(m_hDocument);
  const int type = DWD_Layer_GetType(m_hDocument, active);
  // Text layers lose their text and paint layers their pixels; any other type is left as it is,
  // though the refresh and the callback still follow.
  if (type == QV_LAYER_TEXT) {
    DWD_LayerText_SetText(m_hDocument, active, "");
  } else if (type == QV_LAYER_PAINT) {
    DWD_Layer_Clear(m_hDocument, active);
  }
  DWD_StartRefreshingActiveLayer(m_hDocument);
  cbLayerswitched();
}

void DrawView::LayerPos_EnableAutoSlectLayer(bool on) { m_bAutoSelectLayer = on; }

void DrawView::LayerPos_SetAlpha(int alpha, bool record) {
  if (!m_hDocument) return;
  const int active = DWD_Layer_GetActive(m_hDocument);
  if (active != -1) DWD_Layer_SetAlpha(m_hDocument, active, alpha, record);
}

int DrawView::LayerPos_GetAlpha() {
  if (!m_hDocument) return -1;
  const int active = DWD_Layer_GetActive(m_hDocument);
  // A result of -1 means no document or no active layer, so callers must not take it for an alpha
  // value.
  return active == -1 ? -1 : DWD_Layer_GetAlpha(m_hDocument, active);
}

void DrawView::LayerPos_refreshBarInfo(int layerId) {
  if (!m_hDocument) return;
  CCDictionary* info = CCDictionary::create();
  // Reads the alpha of the layer passed in, which need not be the active one.
  info->setObject(CCInteger::create(DWD_Layer_GetAlpha(m_hDocument, layerId)), "Alpha");
  CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationLayerPosSetLayerAlpha", info);
}

void DrawView::setLayerPreviewOffset(int x, int y) {
  if (!m_hDocument) return;
  const int active = DWD_Layer_GetActive(m_hDocument);
  // The preview passes the offset on without starting a refresh here; setLayerOffset sets the
  // offset and starts one.
  if (active != -1) DWD_Layer_PreviewMovingOffset(m_hDocument, active, x, y);
}

void DrawView::setLayerOffset(int x, int y) {
  if (!m_hDocument) return;
  const int active = DWD_Layer_GetActive(m_hDocument);
  if (active == -1) return;
  DWD_Layer_SetOffset(m_hDocument, active, x, y);
  DWD_StartRefreshingActiveLayer(m_hDocument);
}

}  // namespace app
