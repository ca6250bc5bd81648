#include "app/WorkingCopyRecord.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "kits/fileio/AtomicWrite.h"

namespace app {

namespace {
constexpr char kHeader[] = "quellane-working-copy 2";
constexpr char kOlderHeader[] = "quellane-working-copy 1";
}  // namespace

std::string WorkingCopyRecord::pathFor(const std::string& workingCopy) { return workingCopy + ".state"; }

bool WorkingCopyRecord::read(const std::string& file) {
  std::ifstream in(file);
  std::string header, stampLine, document, save, id;
  if (!std::getline(in, header) || (header != kHeader && header != kOlderHeader) || !std::getline(in, stampLine))
    return false;
  long long first = 0, size = 0;
  char rest = 0;
  if (std::sscanf(stampLine.c_str(), "%lld %lld%c", &first, &size, &rest) != 2) return false;
  if (!std::getline(in, document) || !std::getline(in, save)) return false;
  const bool older = header == kOlderHeader;
  if (!older && (!std::getline(in, id) || id.find_first_not_of("0123456789abcdef") != std::string::npos)) return false;
  documentPath = older ? std::string() : document;
  savePath = older ? std::string() : save;
  identity = older ? std::string() : id;
  stamp[0] = older ? -1 : first;
  stamp[1] = older ? -1 : size;
  return true;
}

bool WorkingCopyRecord::write(const std::string& file) const {
  // A path the line format cannot hold is not recorded: the work then comes back unnamed, never misnamed.
  auto line = [](const std::string& path) { return path.find('\n') == std::string::npos ? path : std::string(); };
  std::ostringstream out;
  out << kHeader << '\n' << stamp[0] << ' ' << stamp[1] << '\n' << line(documentPath) << '\n' << line(savePath)
      << '\n' << line(identity) << '\n';
  const std::string text = out.str();
  return fileio::writeFileAtomically(file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace app
