#include "platform/windows_command_line.h"

#include "platform/processes.h"

namespace rovendal::platform {

namespace {

bool needs_quotes(std::string_view argument) {
  if (argument.empty())
    return true;
  for (char c : argument) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '"')
      return true;
  }
  return false;
}

// Backslashes are literal unless they precede a double quote; there each backslash is doubled
// and the quote itself escaped, and the ones before the closing quote are doubled.
void append_quoted(std::string& out, std::string_view argument) {
  out += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::string windows_command_line(const WinPath& program,
                                 const std::vector<std::string>& arguments) {
  // The program is always quoted: it is read up to the next quote, without escapes.
  std::string line = "\"" + program.text() + "\"";
  for (const std::string& argument : arguments) {
    line += ' ';
    if (needs_quotes(argument)) {
      append_quoted(line, argument);
    } else {
      line += argument;
    }
  }
  return line;
}

std::vector<std::string> parse_windows_command_line(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  // The program name: quoted up to the next quote, else up to the first blank.
  std::string program;
  if (i < line.size() && line[i] == '"') {
    ++i;
    while (i < line.size() && line[i] != '"')
      program += line[i++];
    if (i < line.size())
      ++i;
  } else {
    while (i < line.size() && !is_blank(line[i]))
      program += line[i++];
  }
  arguments.push_back(std::move(program));
  while (true) {
    while (i < line.size() && is_blank(line[i]))
      ++i;
    if (i >= line.size())
      break;
    std::string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || !is_blank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t backslashes = 0;
        while (i < line.size() && line[i] == '\\') {
          ++backslashes;
          ++i;
        }
        if (i < line.size() && line[i] == '"') {
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            argument += '"';
            ++i;
          }
        } else {
          argument.append(backslashes, '\\');
        }
        continue;
      }
      if (line[i] == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          argument += '"';  // "" inside quotes is a literal quote
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      argument += line[i++];
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::string request_command_line(const ProcessRequest& request) {
  if (!request.raw_arguments)
    return windows_command_line(request.program, request.arguments);
  std::string line = windows_command_line(request.program, {});
  if (!request.raw_arguments->empty())
    line += " " + *request.raw_arguments;
  return line;
}

}  // namespace rovendal::platform
