/*
 * Registers the program's application object and passes platform settings on to the engine.
 * Constructing the object makes it the shared one; run() then calls its launch operation and, on
 * success, starts the shared director caller, which also receives the frame interval. The user's
 * locale is reduced to a language code, and the resource root joins the shared file utilities'
 * search paths.
 */
#include "engine/platform/CCApplication.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

#include "engine/platform/CCDirectorCaller.h"
#include "engine/platform/CCFileUtils.h"

namespace stage2d {

CCApplication* CCApplication::sm_pSharedApplication = nullptr;

CCApplication::CCApplication() { sm_pSharedApplication = this; }

CCApplication::~CCApplication() {
  // A later instance may have taken the slot, so an older one going away must not clear it.
  if (sm_pSharedApplication == this) sm_pSharedApplication = nullptr;
}

CCApplication* CCApplication::sharedApplication() { return sm_pSharedApplication; }

int CCApplication::run() {
  if (!applicationDidFinishLaunching()) return 0;
  CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
  return 0;
}

void CCApplication::setAnimationInterval(double interval) {
  CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

// Matches the language part exactly, case included: "pt_BR" is cut to "pt" and gives Portuguese,
// while "C" matches no entry and falls through to English.
ccLanguageCode CCApplication::languageCodeForLocale(const std::string& locale) {
  // The language is the part before the first region, script, encoding or modifier separator.
  const std::string lang = locale.substr(0, locale.find_first_of("_-.@"));
  static const struct {
    const char* code;
    ccLanguageCode value;
  } table[] = {{"zh", kLanguageChinese}, {"en", kLanguageEnglish},    {"fr", kLanguageFrench},
               {"it", kLanguageItalian}, {"de", kLanguageGerman},     {"es", kLanguageSpanish},
               {"ru", kLanguageRussian}, {"ko", kLanguageKorean},     {"ja", kLanguageJapanese},
               {"hu", kLanguageHungarian}, {"pt", kLanguagePortuguese}, {"ar", kLanguageArabic}};
  for (const auto& entry : table) {
    if (lang == entry.code) return entry.value;
  }
  return kLanguageEnglish;
}

ccLanguageCode CCApplication::getCurrentLanguage() {
  // The user's first preferred language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, in that order).
  const gchar* const* names = g_get_language_names();
  if (!names || !names[0]) return kLanguageEnglish;
  return languageCodeForLocale(names[0]);
}

int CCApplication::getTargetPlatform() { return kTargetPlatformDesktop; }

void CCApplication::setResourceRootPath(const std::string& rootResDir) {
  m_resourceRootPath = rootResDir;
  // An empty root stays empty instead of becoming "/", the root of the file system.
  if (!m_resourceRootPath.empty() && m_resourceRootPath.back() != '/') m_resourceRootPath += '/';
  CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
  std::vector<std::string> searchPaths = fileUtils->getSearchPaths();
  // The new root goes ahead of the paths already set, which stay in the list, earlier roots
  // included.
  searchPaths.insert(searchPaths.begin(), m_resourceRootPath);
  fileUtils->setSearchPaths(searchPaths);
}

const std::string& CCApplication::getResourceRootPath() { return m_resourceRootPath; }

void CCApplication::setStartupScriptFilename(const std::string& startupScriptFile) {
  m_startupScriptFilename = startupScriptFile;
  // A name given as "scripts\main.lua" is kept as "scripts/main.lua".
  std::replace(m_startupScriptFilename.begin(), m_startupScriptFilename.end(), '\\', '/');
}

const std::string& CCApplication::getStartupScriptFilename() { return m_startupScriptFilename; }

}  // namespace stage2d
