/*
 * Runs the installer in --ipc-stdio mode as a Linux child. Calls go down one pipe to its standard
 * input, its standard output comes back through another pipe, and its standard error goes to an
 * unlinked temporary file. read_line_before gathers output into whole lines, and take_line files
 * each one as an event or a reply. The waiting calls search those queues first and read more
 * output only when nothing matches, all against one deadline. finish closes the input, drains the
 * output and reaps the program, and the destructor uses the recorded exit code to decide whether
 * to kill it.
 */
#include "support/ipc_stdio_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "support/child_process.h"

namespace rovendal::test_support {

namespace {

using SteadyClock = std::chrono::steady_clock;

// For example, an exit with code 3 gives 3, and an end by SIGKILL (9) gives 137.
int exit_code_of(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

IpcStdioSession::IpcStdioSession(const std::map<std::string, std::string>& environment) {
  int to_child[2], from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
    std::abort();
  std::FILE* errors = std::tmpfile();
  if (errors == nullptr)
    std::abort();
  // The duplicate keeps the unlinked temporary file open after fclose, and the child later takes
  // it as its standard error.
  error_file_ = ::dup(::fileno(errors));
  std::fclose(errors);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(to_child[0], 0);
    ::dup2(from_child[1], 1);
    ::dup2(error_file_, 2);
    change_child_environment(environment);
    ::execl(ROVENDAL_INSTALLER_PATH, ROVENDAL_INSTALLER_PATH, "--ipc-stdio",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  input_ = to_child[1];
  output_ = from_child[0];
}

IpcStdioSession::~IpcStdioSession() {
  if (input_ >= 0)
    ::close(input_);
  // Only finish sets the exit code, so a session that was not finished has its program killed and
  // reaped here.
  if (pid_ > 0 && !exit_code_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(output_);
  ::close(error_file_);
}

void IpcStdioSession::send_line(const std::string& line) {
  const std::string text = line + "\n";
  // A program that has already ended reads nothing more; its end shows in the replies.
  const auto ignored = ::signal(SIGPIPE, SIG_IGN);
  (void)!::write(input_, text.data(), text.size());
  ::signal(SIGPIPE, ignored);
}

void IpcStdioSession::send(int id, const std::string& command, const nlohmann::json& args) {
  send_line(nlohmann::json{{"id", id}, {"cmd", command}, {"args", args}}.dump());
}

int IpcStdioSession::send(const std::string& command, const nlohmann::json& args) {
  // Pre-increments, so the first id is 1001 and no id repeats within the session.
  send(++last_id_, command, args);
  return last_id_;
}

template <typename Find>
nlohmann::json IpcStdioSession::wait_for(Find found, std::chrono::milliseconds bound,
                                         const std::string& what) {
  const SteadyClock::time_point deadline = SteadyClock::now() + bound;
  while (true) {
    // Items read earlier are checked before any reading, so a reply or event already queued
    // returns at once; a test failure is added only when the deadline passed, not when the output
    // ended.
    if (std::optional<nlohmann::json> value = found())
      return *value;
    if (!read_line_before(deadline)) {
      if (!output_ended_)
        ADD_FAILURE() << "no " << what << " within " << bound.count() << " ms";
      return nullptr;
    }
  }
}

nlohmann::json IpcStdioSession::reply(int id, std::chrono::milliseconds bound) {
  return wait_for(
      [this, id]() -> std::optional<nlohmann::json> {
        // Replies to other ids stay queued, in order, for later calls.
        for (auto at = replies_.begin(); at != replies_.end(); ++at) {
          if ((*at)["id"] == id) {
            nlohmann::json reply = std::move(*at);
            replies_.erase(at);
            return reply;
          }
        }
        return std::nullopt;
      },
      bound, "reply to " + std::to_string(id));
}

nlohmann::json IpcStdioSession::next_reply(std::chrono::milliseconds bound) {
  return wait_for(
      [this]() -> std::optional<nlohmann::json> {
        if (replies_.empty())
          return std::nullopt;
        nlohmann::json reply = std::move(replies_.front());
        replies_.pop_front();
        return reply;
      },
      bound, "reply");
}

nlohmann::json IpcStdioSession::call(const std::string& command, const nlohmann::json& args,
                                     std::chrono::milliseconds bound) {
  return reply(send(command, args), bound);
}

nlohmann::json IpcStdioSession::next_event(const std::string& name,
                                           std::chrono::milliseconds bound) {
  return wait_for(
      [this, &name]() -> std::optional<nlohmann::json> {
        for (auto at = events_.begin(); at != events_.end(); ++at) {
          if ((*at)["event"] == name) {
            nlohmann::json payload = std::move((*at)["payload"]);
            events_.erase(at);
            return payload;
          }
        }
        return std::nullopt;
      },
      bound, "event " + name);
}

std::optional<int> IpcStdioSession::finish(std::chrono::milliseconds bound) {
  if (input_ >= 0) {
    ::close(input_);
    input_ = -1;
  }
  const SteadyClock::time_point deadline = SteadyClock::now() + bound;
  // Draining the output first lets a program that writes much at its end finish writing instead of
  // blocking on a full pipe.
  while (read_line_before(deadline)) {
  }
  while (!exit_code_) {
    int status = 0;
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      exit_code_ = exit_code_of(status);
    } else if (SteadyClock::now() >= deadline) {
      // The killed program's status is still recorded, so the destructor does not kill it again,
      // but the answer stays empty.
      ADD_FAILURE() << "the program has not ended within " << bound.count() << " ms";
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      exit_code_ = exit_code_of(status);
      return std::nullopt;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return exit_code_;
}

std::string IpcStdioSession::standard_error() const {
  std::string text;
  char buffer[4096];
  // pread reads from offset 0 regardless of the shared offset the child writes at, so each call
  // returns everything written so far.
  for (off_t offset = 0;;) {
    const ssize_t count = ::pread(error_file_, buffer, sizeof buffer, offset);
    if (count <= 0)
      return text;
    text.append(buffer, static_cast<std::size_t>(count));
    offset += count;
  }
}

bool IpcStdioSession::read_line_before(SteadyClock::time_point deadline) {
  while (true) {
    // A line already whole in pending_ is taken before any read; for example, a read of "a\nb"
    // takes "a" now and keeps "b" until its line feed comes.
    if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
      take_line(pending_.substr(0, end));
      pending_.erase(0, end + 1);
      return true;
    }
    if (output_ended_)
      return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    pollfd entry{output_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
      return false;
    char buffer[4096];
    const ssize_t count = ::read(output_, buffer, sizeof buffer);
    if (count <= 0) {
      output_ended_ = true;
      if (!pending_.empty()) {  // a last line without its line feed
        take_line(pending_);
        pending_.clear();
        return true;
      }
      return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(count));
  }
}

void IpcStdioSession::take_line(const std::string& line) {
  lines_.push_back(line);
  // Parsing without exceptions turns a line that is not JSON into a value that is not an object,
  // so that line stays only in lines_.
  nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
  if (!value.is_object())
    return;
  // An object with an event key counts as an event even when it also has an id.
  if (value.contains("event")) {
    events_.push_back(std::move(value));
  } else if (value.contains("id")) {
    if (value["id"].is_number_integer())
      replies_by_id_[value["id"].get<int>()] = value;
    replies_.push_back(std::move(value));
  }
}

}  // namespace rovendal::test_support
