/*
 * Opens, reads and closes the entry in one go, closing it even when the allocation fails; an empty
 * entry still gets a one-byte buffer, so null means failure.
 */
#include "engine/platform/ZipEntryReader.h"

#include <new>

namespace stage2d {

unsigned char* readCurrentZipEntry(unzFile zip, unsigned long size) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return nullptr;
  unsigned char* buffer = new (std::nothrow) unsigned char[size > 0 ? size : 1];
  const int got = buffer ? unzReadCurrentFile(zip, buffer, static_cast<unsigned>(size)) : -1;
  const int closed = unzCloseCurrentFile(zip);
  if (!buffer || got < 0 || static_cast<unsigned long>(got) != size || closed != UNZ_OK) {
    delete[] buffer;
    return nullptr;
  }
  return buffer;
}

}  // namespace stage2d
