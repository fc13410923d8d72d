// A run reads each directory's names at most once, however many names it
// looks up there and however many other files the directory holds: a name
// there as given is looked at by itself, and the names read for one that is
// not are kept for the rest of the run. Each program runs through its own
// entry, RunProgramMain and all, in a child process that then reports how
// often it read a directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "cellconv/conversion.h"
#include "common/dir_search.h"
#include "common/program_main.h"
#include "palconv/dialogue.h"
#include "tests/faults/fault_test_util.h"

namespace kiss::faults {
namespace {

struct Counted {
  int status = -1;       // the run's exit status
  long long reads = -1;  // the directory reads it made
};

// Runs `entry` as `program` with `args` in `dir`, its standard input the
// file `input`, its output thrown away.
Counted RunCounted(const char* program, ProgramEntry entry, std::vector<std::string> args, const ScopedTempDir& dir,
                   const std::string& input) {
  WriteFile(dir / ".input", input);
  int report[2];
  EXPECT_EQ(::pipe(report), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    const int in = ::open((dir / ".input").c_str(), O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(120);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int status = RunProgramMain(program, static_cast<int>(args.size()), argv.data(), entry);
    const long long reads = static_cast<long long>(DirectoryReadsForTesting());
    if (::write(report[1], &reads, sizeof reads) != sizeof reads) ::_exit(121);
    ::_exit(status);
  }
  ::close(report[1]);
  Counted counted;
  EXPECT_EQ(::read(report[0], &counted.reads, sizeof counted.reads), static_cast<ssize_t>(sizeof counted.reads));
  ::close(report[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  if (WIFEXITED(status)) counted.status = WEXITSTATUS(status);
  return counted;
}

// Fills `dir` with files that are none of the run's, so that a run that
// read the directory for every name would read a long one many times.
void AddOtherFiles(const ScopedTempDir& dir) {
  for (int i = 0; i < 2000; ++i) WriteFile(dir / ("other" + std::to_string(i) + ".txt"), "");
}

TEST(DirectoryReadsTest, QuimReadsTheDirectoryOnceForTenPictures) {
  ScopedTempDir dir;
  AddOtherFiles(dir);
  std::string input = "doll\n";
  for (int i = 0; i < 10; ++i) {
    // Stored in small letters, typed names are looked up in capitals: none
    // is there as given.
    WriteFile(dir / ("p" + std::to_string(i) + ".bmp"), kPicture);
    input += "p" + std::to_string(i) + "\n";
  }
  const Counted run = RunCounted("quim", palconv::Main, {}, dir, input);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.reads, 1);
  EXPECT_EQ(ReadFile(dir / "DOLL.KCF").size(), 32u + 10 * 16 * 2);

  // Over the palette it made: the overwrite question's test and the
  // replacement find it as given, the pictures share one reading.
  const Counted again = RunCounted("quim", palconv::Main, {}, dir, "Doll\ny\np0\np1\n\n");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.reads, 1);
  EXPECT_EQ(ReadFile(dir / "DOLL.KCF").size(), 32u + 2 * 16 * 2);
}

TEST(DirectoryReadsTest, ZarnReadsTheDirectoryAtMostOnce) {
  struct Case {
    const char* label;
    const char* picture;  // the stored name of the picture zarn is given as "pic"
    const char* cell;     // the stored name of a cell already there, or null
    long long reads;
  };
  const Case cases[] = {
      {"picture and cell in other letters", "PIC.bmp", "PIC.cel", 1},
      {"a new cell", "pic.BMP", nullptr, 1},
      {"every name there as given", "pic.BMP", "pic.CEL", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    AddOtherFiles(dir);
    WriteFile(dir / c.picture, kPicture);
    if (c.cell != nullptr) WriteFile(dir / c.cell, "old");
    // The row store, where there is one, is there as given too.
    if (c.reads == 0) WriteFile(dir / "pic.TMP", "");
    const Counted run = RunCounted("zarn", cellconv::Main, {"pic"}, dir, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_LE(run.reads, c.reads);
    const std::string cell = c.cell != nullptr ? c.cell : "pic.CEL";
    EXPECT_EQ(ReadFile(dir / cell).size(), 33u);
  }
}

}  // namespace
}  // namespace kiss::faults
