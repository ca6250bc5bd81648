/*
 * Derives unused file names from the clock and deletes the files made under them.
 */
#include "editor/TemporaryDocuments.h"

#include <sys/stat.h>

#include <cstdio>

#include "document/FileHelpers.h"
#include "editor/ManageFile.h"

std::string newTemporaryDocumentPath() {
    // The last time handed out: names of this run only go forwards, so they never repeat.
    static double last = 0;
    std::string folder = ManageFile::getTempPath();
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    double seconds = ManageFile::getTimeSince1970();
    for (;;) {
        // If stat finds the name taken, the loop returns here with seconds equal to last, so the
        // next try is a microsecond later: 5.000000 becomes 5.000001.
        if (seconds < last + 1e-6) seconds = last + 1e-6;
        last = seconds;
        char name[64];
        std::snprintf(name, sizeof name, "/%f.qvdb", seconds);
        const std::string path = folder + name;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return path;
    }
}

void removeTemporaryDocument(const std::string& path) {
    if (path.empty()) return;
    RemoveFile(path.c_str());
    RemoveFile((path + "-journal").c_str());
}
