#pragma once

#include <cstdio>
#include <string>

namespace rovendal::machine_tool {

// Where a command writes and what it reads, so tests can capture it.
struct ToolIo {
  std::FILE* in = stdin;
  std::FILE* out = stdout;
  std::FILE* err = stderr;

  void print(const std::string& text) const { std::fputs(text.c_str(), out); }
  void error(const std::string& text) const { std::fputs(text.c_str(), err); }
};

}  // namespace rovendal::machine_tool
