/*
 * Parses an XML property list into a tree of engine containers using GMarkup callbacks that share
 * one Parser. Opening a container pushes a frame; closing it pops the frame and stores the
 * finished object in its parent or as the root. Leaves gather their text between start and end
 * tags and become CCString objects. The two public readers accept the tree only if its root has
 * the type they promise.
 */
#include "engine/platform/CCPropertyList.h"

#include <glib.h>

#include <cstring>
#include <vector>

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCString.h"
#include "kits/fileio/RegularFile.h"

namespace stage2d {

namespace {

// Containers nested deeper than this are refused: releasing a deeper tree would recurse beyond the stack.
constexpr size_t kMaxNesting = 512;

// One open container of the parse.
struct Frame {
  // One of dict and array is set; the frame holds that container's only reference until its end
  // tag.
  CCDictionary* dict = nullptr;
  CCArray* array = nullptr;
  // The key waits here for the next value; hasKey tells an absent key from an empty one.
  std::string pendingKey;
  bool hasKey = false;
};

struct Parser {
  std::vector<Frame> stack;
  CCObject* root = nullptr;
  std::string text;
  bool collecting = false;
  int skipDepth = 0;  // inside a value we skip (date, data)
  bool failed = false;

  // Cleans up after a failed parse: containers still open are not yet in their parents, so each
  // frame is released on its own.
  ~Parser() {
    for (Frame& f : stack) {
      if (f.dict) f.dict->release();
      if (f.array) f.array->release();
    }
    if (root) root->release();
  }

  // Stores a new object (reference count 1) into the current container, or as the root.
  void store(CCObject* obj) {
    if (stack.empty()) {
      // With several top-level values the last one wins.
      if (root) root->release();
      root = obj;
      return;
    }
    Frame& f = stack.back();
    if (f.dict) {
      // A dictionary value without a key is not inserted, so the release below drops it.
      if (f.hasKey) f.dict->setObject(obj, f.pendingKey);
      f.hasKey = false;
    } else if (f.array) {
      f.array->addObject(obj);
    }
    obj->release();  // the container holds the only reference
  }
};

std::string numberText(const std::string& tag, const std::string& raw) {
  std::string t = raw;
  g_strstrip(t.data());
  // g_strstrip edits the characters in place but leaves the string's length alone; reassigning
  // from c_str() cuts it at the new end, so " 42 " shrinks from four characters to two.
  t = t.c_str();
  if (tag == "integer") {
    // Parsing normalises the text: "007" becomes "7", and text that starts with no number becomes
    // "0".
    gint64 v = g_ascii_strtoll(t.c_str(), nullptr, 10);
    return std::to_string(v);
  }
  // The g_ascii functions keep the point as decimal separator whatever the locale.
  double d = g_ascii_strtod(t.c_str(), nullptr);
  char buf[G_ASCII_DTOSTR_BUF_SIZE];
  return g_ascii_dtostr(buf, sizeof buf, d);
}

void onStart(GMarkupParseContext*, const gchar* name, const gchar**, const gchar**, gpointer data, GError** error) {
  auto* p = static_cast<Parser*>(data);
  if (p->skipDepth > 0) {
    // Counts elements nested in a skipped one, so that only the matching end tag brings the depth
    // back to 0.
    ++p->skipDepth;
    return;
  }
  if (!strcmp(name, "plist")) return;
  // The size is tested before the push, so 512 open containers are allowed and the next is
  // refused. The error stops the parse, and readPropertyList returns null.
  if ((!strcmp(name, "dict") || !strcmp(name, "array")) && p->stack.size() >= kMaxNesting) {
    g_set_error(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, "containers nested too deeply");
    return;
  }
  if (!strcmp(name, "dict")) {
    Frame f;
    f.dict = new CCDictionary();
    p->stack.push_back(f);
  } else if (!strcmp(name, "array")) {
    Frame f;
    f.array = new CCArray();
    f.array->init();
    p->stack.push_back(f);
  } else if (!strcmp(name, "key") || !strcmp(name, "string") || !strcmp(name, "integer") ||
             !strcmp(name, "real")) {
    p->text.clear();
    p->collecting = true;
  } else if (!strcmp(name, "true") || !strcmp(name, "false")) {
    // handled at the end tag
  } else {
    // date, data and anything unknown: skipped, and a pending key with it
    p->skipDepth = 1;
  }
}

void onEnd(GMarkupParseContext*, const gchar* name, gpointer data, GError**) {
  auto* p = static_cast<Parser*>(data);
  if (p->skipDepth > 0) {
    // The key belonged to the skipped value; clearing it keeps a later value from being stored
    // under it.
    if (--p->skipDepth == 0 && !p->stack.empty()) p->stack.back().hasKey = false;
    return;
  }
  if (!strcmp(name, "plist")) return;
  if (!strcmp(name, "dict") || !strcmp(name, "array")) {
    if (p->stack.empty()) return;
    Frame f = p->stack.back();
    p->stack.pop_back();
    // The frame is popped first, so store sees the parent on top, or an empty stack for the root.
    p->store(f.dict ? static_cast<CCObject*>(f.dict) : f.array);
    return;
  }
  if (!strcmp(name, "key")) {
    p->collecting = false;
    if (!p->stack.empty() && p->stack.back().dict) {
      p->stack.back().pendingKey = p->text;
      p->stack.back().hasKey = true;
    }
    return;
  }
  std::string value;
  if (!strcmp(name, "string")) {
    value = p->text;
  } else if (!strcmp(name, "integer") || !strcmp(name, "real")) {
    value = numberText(name, p->text);
  } else if (!strcmp(name, "true")) {
    value = "1";
  } else if (!strcmp(name, "false")) {
    value = "0";
  } else {
    return;
  }
  p->collecting = false;
  p->store(new CCString(value));
}

void onText(GMarkupParseContext*, const gchar* text, gsize len, gpointer data, GError**) {
  auto* p = static_cast<Parser*>(data);
  // Appends because one element's text can arrive in pieces, for example around a comment.
  if (p->collecting && p->skipDepth == 0) p->text.append(text, len);
}

CCObject* readPropertyList(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (path.empty() || !fileio::isRegularFile(path.c_str()) ||
      !g_file_get_contents(path.c_str(), &contents, &length, nullptr))
    return nullptr;
  Parser parser;
  GMarkupParser callbacks = {onStart, onEnd, onText, nullptr, nullptr};
  GMarkupParseContext* ctx = g_markup_parse_context_new(&callbacks, G_MARKUP_IGNORE_QUALIFIED, &parser, nullptr);
  // GMarkup does not read a DOCTYPE line; start at the plist element.
  const char* start = strstr(contents, "<plist");
  // The length is what remains after the skipped prefix: with 500 bytes and the element at offset
  // 120, 380 are parsed.
  bool ok = start && g_markup_parse_context_parse(ctx, start, static_cast<gssize>(length - (start - contents)),
                                                  nullptr) &&
            g_markup_parse_context_end_parse(ctx, nullptr);
  g_markup_parse_context_free(ctx);
  g_free(contents);
  if (!ok || !parser.stack.empty()) return nullptr;
  CCObject* root = parser.root;
  // Detached so that the Parser destructor does not release the tree; its reference passes to the
  // caller.
  parser.root = nullptr;
  return root;
}

}  // namespace

CCDictionary* readPropertyListDictionary(const std::string& path) {
  CCObject* obj = readPropertyList(path);
  if (auto* dict = dynamic_cast<CCDictionary*>(obj)) return dict;
  // A root of the wrong type is still owned here and must be released, or the whole tree would
  // leak.
  if (obj) obj->release();
  return nullptr;
}

CCArray* readPropertyListArray(const std::string& path) {
  CCObject* obj = readPropertyList(path);
  if (auto* array = dynamic_cast<CCArray*>(obj)) return array;
  if (obj) obj->release();
  return nullptr;
}

}  // namespace stage2d
