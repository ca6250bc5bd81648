#pragma once
// Reading a trace the program wrote (kits/appkit/Trace.h: "<microseconds> <name> [<number>]" a line).

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The times of the marks "name" and "name <number>"; name may hold the number itself ("end 7").
inline std::vector<long long> traceMarks(const std::string& path, const std::string& name) {
  std::vector<long long> at;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    long long us = 0;
    std::string mark;
    if (!(s >> us)) continue;
    std::getline(s >> std::ws, mark);
    if (mark == name || mark.rfind(name + " ", 0) == 0) at.push_back(us);
  }
  return at;
}

}  // namespace testsupport
