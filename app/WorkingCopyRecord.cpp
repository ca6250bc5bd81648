#include "app/WorkingCopyRecord.h"

#include <cstdio>
#include <fstream>

namespace app {

namespace {
constexpr char kHeader[] = "quellane-working-copy 1";
}  // namespace

std::string WorkingCopyRecord::pathFor(const std::string& workingCopy) { return workingCopy + ".state"; }

bool WorkingCopyRecord::read(const std::string& file) {
  std::ifstream in(file);
  std::string header, stampLine, document, save;
  if (!std::getline(in, header) || header != kHeader || !std::getline(in, stampLine)) return false;
  long long time = 0, size = 0;
  char rest = 0;
  if (std::sscanf(stampLine.c_str(), "%lld %lld%c", &time, &size, &rest) != 2) return false;
  if (!std::getline(in, document) || !std::getline(in, save)) return false;
  documentPath = document;
  savePath = save;
  stamp[0] = time;
  stamp[1] = size;
  return true;
}

bool WorkingCopyRecord::write(const std::string& file) const {
  // A path the line format cannot hold is not recorded: the work then comes back unnamed, never misnamed.
  auto line = [](const std::string& path) { return path.find('\n') == std::string::npos ? path : std::string(); };
  const std::string aside = file + ".new";
  {
    std::ofstream out(aside, std::ios::trunc);
    out << kHeader << '\n' << stamp[0] << ' ' << stamp[1] << '\n' << line(documentPath) << '\n' << line(savePath) << '\n';
    out.flush();
    if (!out) {
      std::remove(aside.c_str());
      return false;
    }
  }
  if (std::rename(aside.c_str(), file.c_str()) != 0) {
    std::remove(aside.c_str());
    return false;
  }
  return true;
}

}  // namespace app
