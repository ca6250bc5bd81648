#pragma once
// What the canvas shows under its layers: a plain colour, or an image drawn once (scaled and centred on the
// canvas origin) or repeated as tiles over the visible canvas rectangle. Either is drawn straight into the
// target at every frame, with the pixels a frame buffer of the display's size would hold: no such frame buffer,
// as large as the view, is kept unless one is asked for (GetFrameBuffer), and then it follows every change.
// The canvas draws the background first in every frame. Its settings come back from the document's events of
// classes 12 (image) and 14 (ratio).
// GL context current for every operation.

#include <cstddef>
#include <string>

#include "document/DocumentTypes.h"

class CDatabase;
class CDisplayTexture;
class CTexture2D;

class CMovingBackgroundTexture {
 public:
  // The largest side of a loaded image; larger images are scaled down to it, keeping their proportions.
  static constexpr int kMaxImageSide = 2048;

  // A frame buffer of width x height showing `visible` (canvas pixels), with the newest recorded ratio and
  // image of the document (database may be null: none). `stroke` -1 takes events of any stroke.
  CMovingBackgroundTexture(CDatabase* database, int width, int height, DW_RECT visible, int stroke);
  virtual ~CMovingBackgroundTexture();
  CMovingBackgroundTexture(const CMovingBackgroundTexture&) = delete;
  CMovingBackgroundTexture& operator=(const CMovingBackgroundTexture&) = delete;

  // Loads the named image (file path, or bundle resource when fromBundle; "null" removes the image) and
  // redraws: 0, or -1 when it cannot be read, the background then staying as it was.
  int SetBackground(char* name, bool fromBundle, bool tile);
  // With pixels (width x height RGBA, bottom row first): the new image at this ratio, redrawn; null pixels
  // remove the image and clear to the background colour. 0, or -1 when no texture can be made of them.
  int SetBackground(unsigned char* pixels, int width, int height, bool tile, float ratio);
  // Clears the frame buffer to the colour; an image is not redrawn.
  int SetBackgroundColor(int red, int green, int blue, int alpha);
  int SetBackgroundRatio(float ratio);
  float GetBackgroundRaito() const { return m_fRatio; }
  void SetBackgroundSavedRatio(float ratio) { m_fSavedRatio = ratio; }
  float GetBackgroundSavedRatio() const { return m_fSavedRatio; }
  void SetRectMovingTo(DW_RECT visible);
  // The display's new size, showing `visible`: 0, or -1 when a frame buffer is kept and GL cannot make one of
  // that size (the old one then stays).
  int Resize(int width, int height, DW_RECT visible);
  // Sets the tile flag only (no redraw).
  bool EnableTile(bool tile);

  // The frame buffer at its own size, centred on the view rectangle (y from the top).
  void Display(int x, int y, int width, int height);
  // The frame buffer's part between a and b (its pixels, y from the top) drawn into the view from c to d.
  void Display2(qvpoint a, qvpoint b, qvpoint c, qvpoint d);
  // Copies the whole frame buffer into target.
  int DisplayToFBOTexture(CDisplayTexture* target);

  // Into the frame buffer (made when there is none): the image once, scaled by the ratio and centred on the
  // canvas origin, over white.
  void DisplayToFBO();
  // Into the frame buffer (made when there is none): the image as tiles over the visible rectangle, on the
  // background colour, in one draw.
  void DisplayTile();
  // The tiles that cover `rect`: first column and row, then the column and row spans.
  void ConvertRectToCellRect(DW_RECT& rect, DW_RECT& tiles);
  // Where tile (tileX, tileY) lands in the frame buffer (y from the top) when it shows `rect`.
  void GetCellPos(int tileX, int tileY, DW_RECT rect, float& x, float& y, float& width, float& height);

  // A frame buffer of the display's size holding what is drawn, made when first asked for and kept from then
  // on (until the background becomes a plain colour).
  CDisplayTexture* GetFrameBuffer();
  // The bytes of the frame buffer held now (0 unless one was asked for).
  size_t FrameBufferBytes() const;
  CTexture2D* GetImageTexture() const { return m_pImageTexture; }
  const std::string& GetBackgroundName() const { return m_strBackground; }
  bool IsTile() const { return m_bTile; }
  bool IsFromBundle() const { return m_bFromBundle; }
  int GetImageWidth() const { return m_nImageWidth; }
  int GetImageHeight() const { return m_nImageHeight; }
  DW_RECT GetVisibleRect() const { return m_rectVisible; }

 private:
  // The tile's size in canvas pixels: the image's size times the ratio, at least one pixel.
  int TileWidth() const;
  int TileHeight() const;
  // The part of the image texture that holds the image (across, up).
  float ExtentX() const;
  float ExtentY() const;
  // Where the image lies in the display's pixels (y from the top) and the part of its texture over that area,
  // several times over when tiled; false when none of it shows (no image, an empty visible rectangle).
  struct ImagePlacement {
    float x, y, width, height, s, t;
    bool tiled;
  };
  bool Placement(ImagePlacement* placement);
  // The colour under the image.
  const unsigned char* UnderImage() const;
  // The kept frame buffer, when there is one, follows a change of the background.
  void Redraw();
  // Draws the image into the frame buffer, replacing what it covers.
  void DrawImageIntoFrameBuffer(const ImagePlacement& placement);
  // The background drawn into the current target, blended: the display's region from (ax, ay) to (bx, by), its
  // pixels y from the top, onto the target's rectangle (x, y, w, h), y from the top of a target surfaceHeight
  // high.
  void DrawInto(float ax, float ay, float bx, float by, float x, float y, float w, float h, float surfaceHeight);
  // The background is one colour: the frame buffer goes.
  void ShowSolid(const unsigned char colour[4]);
  // The frame buffer, made (of the plain colour shown) when there is none.
  CDisplayTexture* FrameBuffer();

  unsigned char m_colorBackground[4] = {255, 255, 255, 255};
  std::string m_strBackground;
  int m_nImageWidth = 0;
  int m_nImageHeight = 0;
  bool m_bImageOpaque = false;  // every pixel of the image: nothing shows through it
  bool m_bTile = false;
  bool m_bFromBundle = false;
  DW_RECT m_rectVisible = {0, 0, 0, 0};
  int m_nWidth = 0;  // the display's size: the frame buffer's, or the area the plain colour fills
  int m_nHeight = 0;
  unsigned char m_colorSolid[4] = {255, 255, 255, 255};  // what is shown while there is no frame buffer
  CDisplayTexture* m_pFrameBuffer = nullptr;
  CTexture2D* m_pImageTexture = nullptr;
  float m_fRatio = 1.0f;
  float m_fSavedRatio = 1.0f;
};
