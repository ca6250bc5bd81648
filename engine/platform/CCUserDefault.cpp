#include "engine/platform/CCUserDefault.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/platform/CCFileUtils.h"
#include "kits/appkit/Folders.h"
#include "kits/appkit/UserDefaults.h"
#include "kits/fileio/RegularFile.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace stage2d {

CCUserDefault* CCUserDefault::m_spUserDefault = nullptr;
std::string CCUserDefault::m_sFilePath;
bool CCUserDefault::m_sbIsFilePathInitialized = false;

namespace {

appkit::UserDefaults& store() { return appkit::UserDefaults::standard(); }

// The legacy element of a key, with the document it lives in (*doc, owned by the caller when set).
XMLElement* getXMLNodeForKey(const char* pKey, XMLDocument** doc) {
  *doc = nullptr;
  if (!pKey || !CCUserDefault::isXMLFileExist()) return nullptr;
  auto* xml = new XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE);
  unsigned long size = 0;
  unsigned char* data =
      CCFileUtils::sharedFileUtils()->getFileData(CCUserDefault::getXMLFilePath().c_str(), "rb", &size);
  if (!data) {
    fprintf(stderr, "can not read xml file\n");
    delete xml;
    return nullptr;
  }
  xml->Parse(reinterpret_cast<const char*>(data), size);
  delete[] data;
  XMLElement* root = xml->RootElement();
  if (!root) {
    fprintf(stderr, "read root node error\n");
    delete xml;
    return nullptr;
  }
  if (!root->FirstChildElement()) {
    // Every key has moved over: the file has served its purpose.
    remove(CCUserDefault::getXMLFilePath().c_str());
    delete xml;
    return nullptr;
  }
  for (XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (e->Value() && strcmp(e->Value(), pKey) == 0) {
      *doc = xml;
      return e;
    }
  }
  delete xml;
  return nullptr;
}

// Takes the element out of its document, saves the document over the legacy file and destroys it.
void deleteNode(XMLDocument* doc, XMLElement* node) {
  if (!doc) return;
  if (node) {
    doc->DeleteNode(node);
    doc->SaveFile(CCUserDefault::getXMLFilePath().c_str(), false);
  }
  delete doc;
}

void deleteNodeByKey(const char* pKey) {
  XMLDocument* doc = nullptr;
  XMLElement* node = getXMLNodeForKey(pKey, &doc);
  deleteNode(doc, node);
}

// The text of a legacy element that has a value; null otherwise (an element without one is removed).
const char* legacyText(XMLElement* node, XMLDocument* doc, bool* handled) {
  *handled = false;
  if (!node) {
    delete doc;
    return nullptr;
  }
  if (!node->FirstChild()) {
    deleteNode(doc, node);
    return nullptr;
  }
  *handled = true;
  const char* text = node->FirstChild()->Value();
  return text ? text : "";
}

}  // namespace

CCUserDefault::~CCUserDefault() { m_spUserDefault = nullptr; }

CCUserDefault* CCUserDefault::sharedUserDefault() {
  initXMLFilePath();
  if (!m_spUserDefault) m_spUserDefault = new CCUserDefault();
  return m_spUserDefault;
}

void CCUserDefault::purgeSharedUserDefault() {
  // The singleton holds no state of its own; destroying it (rather than only forgetting it) keeps the
  // director's purge from leaking one object per purge.
  delete m_spUserDefault;
  m_spUserDefault = nullptr;
}

void CCUserDefault::initXMLFilePath() {
  if (m_sbIsFilePathInitialized) return;
  // The program's own Caches folder, never the shared one: the file of another program of the same engine
  // must not be read, rewritten or removed.
  m_sFilePath = appkit::cachesDirectory() + "/UserDefault.xml";
  m_sbIsFilePathInitialized = true;
}

const std::string& CCUserDefault::getXMLFilePath() { return m_sFilePath; }

bool CCUserDefault::isXMLFileExist() { return fileio::isRegularFile(m_sFilePath.c_str()); }

bool CCUserDefault::createXMLFile() { return false; }

void CCUserDefault::flush() { store().synchronize(); }

template <typename T, typename Parse, typename Setter>
bool CCUserDefault::takeLegacyValue(const char* pKey, Parse parse, Setter setter, T* value) {
  XMLDocument* doc = nullptr;
  XMLElement* node = getXMLNodeForKey(pKey, &doc);
  bool handled = false;
  const char* text = legacyText(node, doc, &handled);
  if (!handled) return false;
  *value = parse(text);
  // The setter removes the legacy key once the value is on disk in the new file.
  (this->*setter)(pKey, *value);
  delete doc;
  return true;
}

bool CCUserDefault::getBoolForKey(const char* pKey) { return getBoolForKey(pKey, false); }

bool CCUserDefault::getBoolForKey(const char* pKey, bool defaultValue) {
  bool value;
  if (takeLegacyValue(
          pKey, [](const char* text) { return strcmp(text, "true") == 0; }, &CCUserDefault::setBoolForKey, &value))
    return value;
  if (!pKey || !store().hasKey(pKey)) return defaultValue;
  return store().boolForKey(pKey, defaultValue);
}

int CCUserDefault::getIntegerForKey(const char* pKey) { return getIntegerForKey(pKey, 0); }

int CCUserDefault::getIntegerForKey(const char* pKey, int defaultValue) {
  int value;
  if (takeLegacyValue(pKey, [](const char* text) { return atoi(text); }, &CCUserDefault::setIntegerForKey, &value))
    return value;
  if (!pKey || !store().hasKey(pKey)) return defaultValue;
  return static_cast<int>(store().integerForKey(pKey, defaultValue));
}

float CCUserDefault::getFloatForKey(const char* pKey) { return getFloatForKey(pKey, 0.0f); }

float CCUserDefault::getFloatForKey(const char* pKey, float defaultValue) {
  float value;
  auto parse = [](const char* text) { return static_cast<float>(atof(text)); };
  if (takeLegacyValue(pKey, parse, &CCUserDefault::setFloatForKey, &value))
    return value;
  if (!pKey || !store().hasKey(pKey)) return defaultValue;
  return store().floatForKey(pKey, defaultValue);
}

double CCUserDefault::getDoubleForKey(const char* pKey) { return getDoubleForKey(pKey, 0.0); }

double CCUserDefault::getDoubleForKey(const char* pKey, double defaultValue) {
  double value;
  if (takeLegacyValue(pKey, [](const char* text) { return atof(text); }, &CCUserDefault::setDoubleForKey, &value))
    return value;
  if (!pKey || !store().hasKey(pKey)) return defaultValue;
  return store().doubleForKey(pKey, defaultValue);
}

std::string CCUserDefault::getStringForKey(const char* pKey) { return getStringForKey(pKey, ""); }

std::string CCUserDefault::getStringForKey(const char* pKey, const std::string& defaultValue) {
  std::string value;
  if (takeLegacyValue(pKey, [](const char* text) { return text; }, &CCUserDefault::setStringForKey, &value))
    return value;
  if (!pKey) return defaultValue;
  return store().stringForKey(pKey).value_or(defaultValue);
}

void CCUserDefault::setBoolForKey(const char* pKey, bool value) {
  if (!pKey) return;
  // A legacy key is removed only after the new file holds the value: a failed write loses nothing.
  if (store().setBool(pKey, value)) deleteNodeByKey(pKey);
}

void CCUserDefault::setIntegerForKey(const char* pKey, int value) {
  if (!pKey) return;
  // A legacy key is removed only after the new file holds the value: a failed write loses nothing.
  if (store().setInteger(pKey, value)) deleteNodeByKey(pKey);
}

void CCUserDefault::setFloatForKey(const char* pKey, float value) {
  if (!pKey) return;
  // A legacy key is removed only after the new file holds the value: a failed write loses nothing.
  if (store().setFloat(pKey, value)) deleteNodeByKey(pKey);
}

void CCUserDefault::setDoubleForKey(const char* pKey, double value) {
  if (!pKey) return;
  // A legacy key is removed only after the new file holds the value: a failed write loses nothing.
  if (store().setDouble(pKey, value)) deleteNodeByKey(pKey);
}

void CCUserDefault::setStringForKey(const char* pKey, const std::string& value) {
  if (!pKey) return;
  // A legacy key is removed only after the new file holds the value: a failed write loses nothing.
  if (store().setString(pKey, value)) deleteNodeByKey(pKey);
}

}  // namespace stage2d
