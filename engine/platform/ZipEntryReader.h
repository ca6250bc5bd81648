#pragma once
// Reading one entry of an open zip archive whole: the file utilities and ZipFile share it.

#include <unzip.h>

namespace stage2d {

// Opens the archive's current entry and reads its size bytes (array delete frees them); null unless every
// byte the directory promises arrives and the entry passes its CRC check on closing.
unsigned char* readCurrentZipEntry(unzFile zip, unsigned long size);

}  // namespace stage2d
