/*
 * Asks statvfs about the path and, while that fails, about ever shorter beginnings of it, until
 * one answers or "/" or "." has failed too.
 */
#include "kits/fileio/FreeRoom.h"

#include <sys/statvfs.h>

namespace fileio {

FreeRoom freeRoomAt(const std::string& path) {
  FreeRoom room;
  std::string place = path.empty() ? std::string(".") : path;
  for (;;) {
    struct statvfs st {};
    if (statvfs(place.c_str(), &st) == 0) {
      room.known = true;
      room.bytes = static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
      room.inodesLimited = st.f_files != 0;
      room.inodes = static_cast<unsigned long long>(st.f_favail);
      return room;
    }
    // "a/b" is followed by "a" and then "."; "/a/b" by "/a" and then "/".
    const size_t slash = place.find_last_of('/');
    if (slash == std::string::npos) {
      if (place == ".") return room;
      place = ".";
    } else if (slash == 0) {
      if (place == "/") return room;
      place = "/";
    } else {
      place.erase(slash);
    }
  }
}

bool hasNoRoomAt(const std::string& path) {
  const FreeRoom room = freeRoomAt(path);
  // Unknown room does not count as full, nor do zero inodes where none are counted.
  return room.known && (room.bytes == 0 || (room.inodesLimited && room.inodes == 0));
}

}  // namespace fileio
