#pragma once
// The engine's application object: the program's delegate derives from it; run() launches and starts the
// frame timer.

#include <string>

#include "engine/platform/CCApplicationProtocol.h"

namespace stage2d {

class CCApplication : public CCApplicationProtocol {
 public:
  // The code of this desktop platform.
  static constexpr int kTargetPlatformDesktop = 2;

  CCApplication();
  ~CCApplication() override;

  static CCApplication* sharedApplication();

  // Runs the launch operation; when it succeeds starts the frame timer. Never blocks; returns 0.
  int run();

  void setAnimationInterval(double interval) override;
  ccLanguageCode getCurrentLanguage() override;
  int getTargetPlatform() override;

  void setResourceRootPath(const std::string& rootResDir);
  const std::string& getResourceRootPath();
  void setStartupScriptFilename(const std::string& startupScriptFile);
  const std::string& getStartupScriptFilename();

  // The code for a locale identifier such as "en_GB.UTF-8", "zh-Hans" or "pt_BR"; 0 when unknown.
  static ccLanguageCode languageCodeForLocale(const std::string& locale);

 protected:
  static CCApplication* sm_pSharedApplication;
  std::string m_resourceRootPath;
  std::string m_startupScriptFilename;
};

}  // namespace stage2d
