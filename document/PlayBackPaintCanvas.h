#pragma once
// A paint canvas that replays a recorded document event by event. The canvas works on its own working document
// and reads the recording through a second database; every replayed event goes through the canvas operation
// that recorded it, so the working document grows into an editable copy of the recording up to the point
// reached (undo, redo and reopening work on it as on any document).
//
// Replay modes: fast (false) shows a stroke at once from the recording's cells and skips its points; live
// (true) repaints every stroke point through the brush engine with the recorded brush.
//
// Threads: main thread only, like the canvas; the waits after layer operations drive the refresh until it
// completes.

#include <map>
#include <memory>
#include <string>

#include "document/PaintCanvas.h"

class CPlayBackPaintCanvas : public CPaintCanvas {
 public:
  // Opens (creating when missing) the working document at workingPath, empties it, and opens the recording at
  // recordedPath for reading. Check IsOpen(): a recording that is missing or no document leaves it closed.
  CPlayBackPaintCanvas(const char* workingPath, const char* recordedPath, DW_RECT view, CanvasNotifyCallback notify);
  ~CPlayBackPaintCanvas() override;

  // Replays the next event: its stroke id, -1 (no active layer, no replay brush, no event left) or -2 (the
  // active layer cannot take a stroke).
  int ProcessEvent(bool live);
  // -1 when every event has been replayed; else replays the next and returns the new event index.
  int PlayBackNextEvent(bool live);
  // Forward: replays in fast mode up to the index (a stroke is replayed whole). Backward: starts again from an
  // empty working document and replays forward.
  void PlayBackSeekTo(int index);
  int PlayBackNext(int) { return 0; }
  // Starts the replay again from the recording's first event; the index of the first event, or -1.
  int PlayAgain();
  int GetMaxStroke();
  int GetMaxEventIndex();
  int GetPlayEventIndex() const { return m_nPlayEventIndex; }
  // Hands the replay over to editing: the view, the replay brush's entry name (at most 511 bytes and a NUL)
  // and its five parameters (-5 not set); ends a stroke left open; selection-layer operation off.
  int Edit(const char* path, int* left, int* top, int* width, int* height, char* brushName, float* brushParams);

  // View following: moves the view so that the recorded stroke lies inside it; true when it moved.
  bool StrokeRequireMoving(int stroke);
  // Moves the view so that every cell of the map lies at least four cells inside it; empties the map.
  bool IsRequireMoving(std::map<STROKE_POS, void*, stroke_cmp>& cells);
  // Replays in fast mode up to the last event of the recorded stroke.
  int ProcessNoStrokeEvent(int stroke);

 private:
  // Destroys every layer and empties the working document (cells, events, layer rows), counters back to the
  // start, background removed.
  void ResetWorking();
  // The first layer as the recording's first event made it (a layer add), or a paint layer with id 1, and the
  // selection mask; the play index is 1 when the first event stands for that layer, else 0.
  void AddFirstLayers();
  void DestroyLayers();
  // Waits until the refresh a layer operation started has completed (or can progress no further).
  void WaitShown();
  // Copies the recording's cells of a stroke into the layer the working canvas paints (a stroke of its own when
  // none is open); false when no layer can take them.
  bool CopyRecordedStroke(int stroke);
  // The class of the recorded event after `index`, or -1.
  int NextClass(int index);
  bool ReplayStrokePoint(const myeventinfo& event, bool live, int* result);
  void ReplayLayerEvent(const myeventinfo& event);

  void* m_hPlayBrush = nullptr;
  char m_szPlayBrushName[512] = {};
  float m_fPlayBrushParams[5] = {-5.0f, -5.0f, -5.0f, -5.0f, -5.0f};
  int m_nPlayEventIndex = 0;
  std::unique_ptr<CDatabase> m_pRecordDatabase;
  // The recorded stroke whose bracket is open in the working canvas, and whether its cells were replayed.
  int m_nBracketStroke = -1;
  bool m_bBracketFilled = false;
};
