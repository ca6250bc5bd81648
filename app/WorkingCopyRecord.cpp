#include "app/WorkingCopyRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "kits/fileio/AtomicWrite.h"

namespace app {

namespace {
constexpr char kHeader[] = "quellane-working-copy 2";
constexpr char kOlderHeader[] = "quellane-working-copy 1";
// The longest record rewritten in place: within one page, which the record's file holds already.
constexpr size_t kInPlaceLimit = 4096;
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
  std::string newer, lost;
  newerDocument = !older && std::getline(in, newer) ? newer : std::string();
  unwritten = 0;
  if (!older && std::getline(in, lost) && std::sscanf(lost.c_str(), "unwritten %d%c", &unwritten, &rest) != 1)
    unwritten = 0;
  return true;
}

bool WorkingCopyRecord::write(const std::string& file) const {
  // A path the line format cannot hold is not recorded: the work then comes back unnamed, never misnamed.
  auto line = [](const std::string& path) { return path.find('\n') == std::string::npos ? path : std::string(); };
  std::ostringstream out;
  out << kHeader << '\n' << stamp[0] << ' ' << stamp[1] << '\n' << line(documentPath) << '\n' << line(savePath)
      << '\n' << line(identity) << '\n' << line(newerDocument) << '\n' << "unwritten " << unwritten << '\n';
  const std::string text = out.str();
  if (fileio::writeFileAtomically(file, reinterpret_cast<const uint8_t*>(text.data()), text.size())) return true;
  // A full disk has no room for the file written aside, but the record's own block takes a record: it is
  // rewritten in place, in one write within a page, so that a process killed meanwhile still leaves the old
  // record or the new one.
  if (text.size() > kInPlaceLimit) return false;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
                       ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && ::fsync(fd) == 0;
  ::close(fd);
  return written;
}

}  // namespace app
