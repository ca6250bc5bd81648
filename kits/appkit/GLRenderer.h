#pragma once
// Whether the program's GL views will render in software, asked before the toolkit starts (GDK takes its
// drawing flags then) but on GDK's own display, already open. Cheap where it can be: an X server without
// direct rendering (no DRI2 or DRI3: Xvfb, Xvnc) can only give GLX contexts that Mesa renders in software,
// which its extension list tells in a round trip; elsewhere a headless context names its renderer, at the cost
// of loading the driver.

struct _GdkDisplay;

namespace appkit {

// display: GDK's display (null: none open, the headless context alone is asked).
bool glRendersInSoftware(::_GdkDisplay* display);

}  // namespace appkit
