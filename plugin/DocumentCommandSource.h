#pragma once
// The worker's view of the document: on the main thread, whenever a command is queued, it copies out what the
// chain will read (the photo layer's rectangle, the two mark layers inside it, the marker rectangle and the
// blur mode), so that the worker never calls the document itself.

#include "plugin/CommandInputs.h"
#include "plugin/ScribbleState.h"

namespace plugin {

class DocumentCommandSource : public CommandSource {
 public:
  explicit DocumentCommandSource(const ScribbleState& state) : state_(state) {}
  CommandInputs captureInputs(int code) override;

 private:
  const ScribbleState& state_;
};

}  // namespace plugin
