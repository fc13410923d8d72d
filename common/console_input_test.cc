// Line and key input over a pipe: what a redirected or piped dialogue sees.
#include "common/console_input.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <string>
#include <vector>

namespace kiss {
namespace {

// A reader over a pipe that already holds `data` and is closed for writing.
class PipeInput {
 public:
  explicit PipeInput(const std::string& data) {
    int fds[2];
#ifdef _WIN32
    EXPECT_EQ(::_pipe(fds, 65536, _O_BINARY), 0);
    EXPECT_EQ(::_write(fds[1], data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
    ::_close(fds[1]);
#else
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fds[1]);
#endif
    fd_ = fds[0];
    input_ = std::make_unique<ConsoleInput>(fd_);
  }
#ifdef _WIN32
  ~PipeInput() { ::_close(fd_); }
#else
  ~PipeInput() { ::close(fd_); }
#endif
  ConsoleInput& operator*() { return *input_; }
  ConsoleInput* operator->() { return input_.get(); }

 private:
  int fd_ = -1;
  std::unique_ptr<ConsoleInput> input_;
};

// Reads lines until the end of the input, which must leave `line` empty.
std::vector<std::string> ReadAllLines(ConsoleInput& input) {
  std::vector<std::string> lines;
  std::string line;
  while (input.ReadLine(line)) lines.push_back(line);
  EXPECT_TRUE(line.empty());
  return lines;
}

TEST(ConsoleInputTest, LinesDropCarriageReturnsAndKeepAnUnterminatedTail) {
  PipeInput input("doll\r\n\nb:\\pics\\girl\r\nlast");
  EXPECT_EQ(ReadAllLines(*input), (std::vector<std::string>{"doll", "", "b:\\pics\\girl", "last"}));
  std::string line = "stale";
  EXPECT_FALSE(input->ReadLine(line)) << "end of input stays the end";
  EXPECT_EQ(line, "");
}

TEST(ConsoleInputTest, LongLineIsCutAndItsRestThrownAway) {
  const std::string longLine(10000, 'a');
  PipeInput input(std::string(253, 'x') + "yz\n" + longLine + "\nnext\n");
  EXPECT_EQ(ReadAllLines(*input),
            (std::vector<std::string>{std::string(253, 'x') + "y", std::string(254, 'a'), "next"}));
}

TEST(ConsoleInputTest, ZeroByteEndsTheTextButNotTheLine) {
  PipeInput input(std::string("ab\0cd\nef\n", 9));
  EXPECT_EQ(ReadAllLines(*input), (std::vector<std::string>{"ab", "ef"}));
}

TEST(ConsoleInputTest, EmptyInputGivesNoLine) {
  PipeInput input("");
  EXPECT_TRUE(ReadAllLines(*input).empty());
}

// From a pipe or a file the answer is the next whole line, read as a typed
// name is: yes when its first byte other than a space or a tab is y or Y.
TEST(ConsoleInputTest, PipedAnswerIsTheNextWholeLine) {
  struct Case {
    std::string input;
    int answer;
    std::string nextLine;  // "<none>" when no line follows
  };
  const Case cases[] = {
      {"y\ngirl\n", kAnswerYes, "girl"},
      {"Yes please\ngirl\n", kAnswerYes, "girl"},
      {" \t y\r\ngirl\n", kAnswerYes, "girl"},  // blanks before it, a CR after it
      {"Y", kAnswerYes, "<none>"},              // a last line without a line feed
      {"N\ngirl\n", kAnswerNo, "girl"},
      {"no\n", kAnswerNo, "<none>"},
      {"body\ny\n", kAnswerNo, "y"},    // the y inside a name answers nothing
      {"\nbody\n", kAnswerNo, "body"},  // an empty line is no
      {"xy\n", kAnswerNo, "<none>"},
      {"", kAnswerNo, "<none>"},                                 // the end of the input counts as no
      {std::string(254, ' ') + "y\nnext\n", kAnswerNo, "next"},  // past the cut of a line
      {std::string(253, ' ') + "y\nnext\n", kAnswerYes, "next"},
      {"\r\ny\n", kAnswerNo, "y"},  // a CR is dropped, not a blank
      // 0xD9 becomes y only if more than bit 0x20 were folded.
      {"\xD9\nok\n", kAnswerNo, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    PipeInput input(c.input);
    EXPECT_EQ(input->AskYesNo(), c.answer);
    std::string line;
    EXPECT_EQ(input->ReadLine(line) ? line : "<none>", c.nextLine);
  }
}

}  // namespace
}  // namespace kiss
