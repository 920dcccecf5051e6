// The main of an area's test program: runs the one test named by the first argument.
#include "support/test_main.h"

#include <cstdio>
#include <map>
#include <string>

namespace zelmo::test {
namespace {

std::map<std::string, TestMain>& tests() {
  static std::map<std::string, TestMain> filed;
  return filed;
}

std::string& running() {
  static std::string name;
  return name;
}

}  // namespace

bool registerTest(const char* sourceFile, TestMain main) {
  std::string name(sourceFile);
  if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  tests()[name] = main;
  return true;
}

QString runningTest() { return QString::fromStdString(running()); }

}  // namespace zelmo::test

int main(int argc, char** argv) {
  using namespace zelmo::test;
  if (argc >= 2) {
    if (const auto found = tests().find(argv[1]); found != tests().end()) {
      running() = found->first;
      // The test sees its program's name and its own options, as a program of its own would.
      argv[1] = argv[0];
      return found->second(argc - 1, argv + 1);
    }
  }
  std::fprintf(stderr, "usage: %s <test> [Qt Test options]\nthe tests of this program:\n", argv[0]);
  for (const auto& [name, main] : tests()) std::fprintf(stderr, "  %s\n", name.c_str());
  return 2;
}
