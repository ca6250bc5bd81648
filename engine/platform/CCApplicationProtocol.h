#pragma once

namespace stage2d {

enum ccLanguageCode {
  kLanguageEnglish = 0,
  kLanguageChinese,
  kLanguageFrench,
  kLanguageItalian,
  kLanguageGerman,
  kLanguageSpanish,
  kLanguageRussian,
  kLanguageKorean,
  kLanguageJapanese,
  kLanguageHungarian,
  kLanguagePortuguese,
  kLanguageArabic,
};

// The launch cycle the program's application delegate supplies.
class CCApplicationProtocol {
 public:
  virtual ~CCApplicationProtocol() = default;
  // Sets up the director and the GL view and runs the first scene; true lets run() start the frame timer.
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
  virtual void setAnimationInterval(double interval) = 0;
  virtual ccLanguageCode getCurrentLanguage() = 0;
  virtual int getTargetPlatform() = 0;
};

}  // namespace stage2d
