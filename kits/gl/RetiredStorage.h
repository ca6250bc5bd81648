#ifndef QUELLANE_KITS_GL_RETIRED_STORAGE_H
#define QUELLANE_KITS_GL_RETIRED_STORAGE_H

namespace glkit {

// Makes the current context's driver give back the storage of objects already deleted. Mesa's software
// renderer keeps every texture and renderbuffer a batch of commands drew with until it reuses that batch for
// new work, and it reuses the first idle one: after a burst of frames the later batches, and the deleted
// view-sized textures they hold, stay until the next burst, which never comes while the program rests. A run of
// tiny flushed clears, quicker to send than to draw, walks through them all. A few milliseconds; the bindings,
// clear colour, scissor test and colour mask are as they were after it. Called with the context current
// once things have settled (a window's size change done), not at every frame; nothing without a current EGL
// context (the software renderer's contexts here are EGL ones; a GPU's window context needs none of this).
void releaseRetiredStorage();

}  // namespace glkit

#endif
