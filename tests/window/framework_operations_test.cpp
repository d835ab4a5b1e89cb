/*
 * Tests FrameworkOperations, which takes an operation named by module and operation plus JSON
 * arguments and answers through a callback with a CommandReply. The reply carries ok and a JSON
 * text. FakeHost counts window calls, records dialog and confirm requests and answers them at once
 * with canned values. It also maps host paths to Windows paths: C: lies under /machine/drive_c and
 * everything else is on Z:. The fixture's call splits "module|operation", runs handle and checks
 * that the callback fired exactly once before returning.
 */
#include "window/framework_operations.h"

#include <gtest/gtest.h>

#include <set>

namespace rovendal::window {
namespace {

// Records what the operations asked of the window and answers dialogs as the test says.
class FakeHost : public FrameworkHost {
 public:
  int shown = 0;
  int focused = 0;
  std::vector<FileDialogRequest> dialogs;
  // Handed to done unchanged, so an empty vector stands for a cancelled dialog.
  std::vector<std::string> dialog_answer;  // host paths; empty = cancelled
  std::vector<ConfirmRequest> questions;
  bool confirm_answer = false;
  std::vector<std::string> opened;
  std::set<std::string> folders = {"/machine/drive_c/Users/ana/Desktop"};

  void show_window() override { ++shown; }
  void focus_window() override { ++focused; }
  bool window_visible() override { return true; }
  bool window_focused() override { return false; }
  // Answers synchronously inside handle, which the fixture relies on when it checks for a reply
  // right after handle returns.
  void choose_files(const FileDialogRequest& request,
                    std::function<void(std::vector<std::string>)> done) override {
    dialogs.push_back(request);
    done(dialog_answer);
  }
  void confirm(const ConfirmRequest& request, std::function<void(bool)> done) override {
    questions.push_back(request);
    done(confirm_answer);
  }
  // The emulated machine in miniature: C: under /machine/drive_c, everything else on Z:.
  std::string windows_path_of(const std::string& host_path) override {
    // For example, "/machine/drive_c/Users/x" gives rest "/Users/x", then "C:/Users/x", then
    // "C:\Users\x". "/tmp/a" gives "Z:\tmp\a".
    const std::string drive = "/machine/drive_c";
    std::string rest =
        host_path.starts_with(drive + "/") ? host_path.substr(drive.size()) : host_path;
    // The prefix test includes the trailing slash, so the bare drive folder itself, or a sibling
    // such as "/machine/drive_cx", maps under Z:.
    std::string path = (host_path.starts_with(drive + "/") ? "C:" : "Z:") + rest;
    for (char& c : path)
      c = c == '/' ? '\\' : c;
    return path;
  }
  // Only C: paths map back: "C:\Users\x" loses its "C:" and becomes "/machine/drive_c/Users/x".
  // Any other drive gives nullopt.
  std::optional<std::string> host_path_of(const std::string& windows_path) override {
    if (!windows_path.starts_with("C:\\"))
      return std::nullopt;
    std::string path = "/machine/drive_c" + windows_path.substr(2);
    for (char& c : path)
      c = c == '\\' ? '/' : c;
    return path;
  }
  // Only paths listed in folders count as folders, and the set starts with just the desktop
  // folder.
  bool is_host_folder(const std::string& host_path) override { return folders.count(host_path); }
  Result<std::string> desktop_folder() override { return std::string("C:\\Users\\ana\\Desktop"); }
  Result<void> open_in_browser(const std::string& url) override {
    opened.push_back(url);
    return success();
  }
};

class Operations : public ::testing::Test {
 protected:
  FakeHost host;
  FrameworkOperations operations{host};

  // Splits at the first '|' into module and operation. The lambda fails the test if a second reply
  // arrives, and value_or returns an empty reply when none came, so the test can go on and report
  // the failure.
  shell::CommandReply call(const std::string& name, const std::string& args = "{}") {
    std::size_t bar = name.find('|');
    std::optional<shell::CommandReply> answer;
    operations.handle({name.substr(0, bar), name.substr(bar + 1)}, args,
                      [&](shell::CommandReply reply) {
                        EXPECT_FALSE(answer.has_value()) << "answered twice";
                        answer = std::move(reply);
                      });
    EXPECT_TRUE(answer.has_value()) << name << " never answered";
    return answer.value_or(shell::CommandReply{});
  }
};

// The refusal must come before any host call, so the counters and the recorded dialog and question
// lists stay at zero.
TEST_F(Operations, RefusesOperationsOutsideTheGrantWithoutTouchingTheWindow) {
  for (const char* name : {"window|hide", "window|close", "window|minimize", "window|maximize",
                           "window|start_dragging", "dialog|message", "dialog|ask"}) {
    shell::CommandReply reply = call(name, R"({"label":"main"})");
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_NE(reply.json.find("not allowed"), std::string::npos) << reply.json;
  }
  EXPECT_EQ(host.shown + host.focused, 0);
  EXPECT_TRUE(host.dialogs.empty());
  EXPECT_TRUE(host.questions.empty());
}

// A label other than main is refused, so shown stays at 1 after the second show request.
TEST_F(Operations, ShowsAndFocusesOnlyTheMainWindow) {
  EXPECT_EQ(call("window|show", R"({"label":"main"})").json, "null");
  EXPECT_EQ(call("window|set_focus", R"({"label":"main"})").json, "null");
  EXPECT_FALSE(call("window|show", R"({"label":"other"})").ok);
  EXPECT_EQ(host.shown, 1);
  EXPECT_EQ(host.focused, 1);
}

// A foreign label still yields a JSON string reply, "window not found: other"; only the JSON text
// is compared, not ok.
TEST_F(Operations, AnswersTheMainWindowsQueries) {
  const std::pair<const char*, const char*> cases[] = {
      {"window|is_visible", "true"},
      {"window|is_focused", "false"},
      {"window|title", R"("Rovendal Manager")"},
      {"window|inner_size", R"({"height":650,"width":1000})"},
  };
  for (const auto& [name, answer] : cases) {
    EXPECT_EQ(call(name, R"({"label":"main"})").json, answer) << name;
    EXPECT_EQ(call(name, R"({"label":"other"})").json, R"("window not found: other")") << name;
  }
  EXPECT_EQ(call("window|title").json, R"("Rovendal Manager")");  // "main" when no label is given
}

// The refused address never reaches the host: opened holds only the allowed one.
TEST_F(Operations, OpensOnlyTheProductSite) {
  EXPECT_EQ(call("opener|open_url", R"({"url":"https://rovendal.app/"})").json, "null");
  shell::CommandReply refused = call("opener|open_url", R"({"url":"https://evil.example/"})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(host.opened, std::vector<std::string>{"https://rovendal.app/"});
}

// directory:true selects open_folder. The chosen host path is converted with windows_path_of.
// Backslashes are doubled because the reply is JSON.
TEST_F(Operations, FileDialogsAnswerWindowsPathsOrNull) {
  host.dialog_answer = {"/machine/drive_c/Users/ana/Desktop/ETS2"};
  shell::CommandReply chosen =
      call("dialog|open", R"({"directory":true,"multiple":false,"title":"Game folder"})");
  EXPECT_EQ(chosen.json, R"("C:\\Users\\ana\\Desktop\\ETS2")");
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].kind, FileDialogRequest::Kind::open_folder);
  EXPECT_EQ(host.dialogs[0].title, "Game folder");

  // A path outside /machine/drive_c comes back on Z:, and filters pass through to the request
  // unchanged.
  host.dialog_answer = {"/tmp/game.log.txt"};  // outside the machine's drives
  EXPECT_EQ(call("dialog|open", R"({"filters":[{"name":"Log","extensions":["txt"]}]})").json,
            R"("Z:\\tmp\\game.log.txt")");
  EXPECT_EQ(host.dialogs[1].kind, FileDialogRequest::Kind::open_file);
  ASSERT_EQ(host.dialogs[1].filters.size(), 1u);
  EXPECT_EQ(host.dialogs[1].filters[0].extensions, std::vector<std::string>{"txt"});

  // A cancelled dialog answers JSON null.
  host.dialog_answer = {};
  EXPECT_EQ(call("dialog|open", "{}").json, "null");
}

// defaultPath is split in two: its folder is converted back through host_path_of into
// start_folder, and its last part becomes file_name. The file the user picks is returned in
// Windows form.
TEST_F(Operations, SaveDialogStartsInTheDefaultFolderWithTheProposedName) {
  host.dialog_answer = {"/machine/drive_c/Users/ana/Desktop/report.zip"};
  shell::CommandReply reply =
      call("dialog|save", R"({"defaultPath":"C:\\Users\\ana\\Desktop\\rovendal-diagnostics.zip"})");
  EXPECT_EQ(reply.json, R"("C:\\Users\\ana\\Desktop\\report.zip")");
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].kind, FileDialogRequest::Kind::save_file);
  EXPECT_EQ(host.dialogs[0].start_folder, "/machine/drive_c/Users/ana/Desktop");
  EXPECT_EQ(host.dialogs[0].file_name, "rovendal-diagnostics.zip");
}

// The host's yes/no becomes JSON true/false, and message and kind pass through. A confirm without
// a title gets the window title.
TEST_F(Operations, ConfirmAnswersTrueOnlyForYes) {
  host.confirm_answer = true;
  EXPECT_EQ(call("dialog|confirm", R"({"message":"Remove?","title":"T","kind":"warning"})").json,
            "true");
  host.confirm_answer = false;
  EXPECT_EQ(call("dialog|confirm", R"({"message":"Remove?"})").json, "false");
  ASSERT_EQ(host.questions.size(), 2u);
  EXPECT_EQ(host.questions[0].message, "Remove?");
  EXPECT_EQ(host.questions[0].kind, "warning");
  EXPECT_EQ(host.questions[1].title, "Rovendal Manager");
}

// Desktop resolves through desktop_folder, while any other directory name is refused. join glues
// parts with a backslash.
TEST_F(Operations, PathsResolveTheDesktopAndJoinTheWindowsWay) {
  EXPECT_EQ(call("path|resolve_directory", R"({"directory":"Desktop"})").json,
            R"("C:\\Users\\ana\\Desktop")");
  EXPECT_FALSE(call("path|resolve_directory", R"({"directory":"Home"})").ok);
  EXPECT_EQ(call("path|join", R"({"paths":["C:\\Users\\ana\\Desktop","pkg.zip"]})").json,
            R"("C:\\Users\\ana\\Desktop\\pkg.zip")");
}

// A part with a drive letter or a UNC prefix replaces everything before it. A part starting with
// one backslash keeps only the earlier drive. Empty parts are skipped, a trailing separator is not
// doubled, and no parts give an empty string.
TEST(JoinWindowsPath, FollowsWindowsRules) {
  struct Case {
    std::vector<std::string> parts;
    std::string joined;
  };
  const Case cases[] = {
      {{"C:\\a", "b"}, "C:\\a\\b"},
      {{"C:\\a\\", "b"}, "C:\\a\\b"},
      {{"C:\\a", "D:\\x"}, "D:\\x"},
      {{"C:\\a", "\\x"}, "C:\\x"},
      {{"C:\\a", "\\\\server\\share"}, "\\\\server\\share"},
      {{"C:\\a", "", "b"}, "C:\\a\\b"},
      {{"a", "b", "c.txt"}, "a\\b\\c.txt"},
      {{}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(join_windows_path(c.parts), c.joined);
}

// Two listens must get different ids. Unlisten answers null.
TEST_F(Operations, ListenHandsOutDistinctIds) {
  shell::CommandReply first = call("event|listen", R"({"event":"install_progress"})");
  shell::CommandReply second = call("event|listen", R"({"event":"steam-sign-in-url"})");
  EXPECT_TRUE(first.ok);
  EXPECT_NE(first.json, second.json);
  EXPECT_EQ(call("event|unlisten", R"({"event":"install_progress","id":1})").json, "null");
}

}  // namespace
}  // namespace rovendal::window
