// Names the programs would create that are taken by something other than a
// file: a directory, a FIFO or a symbolic link that leads nowhere. The
// create fails with the open error, at once (a FIFO never makes a program
// wait for a reader or writer), and what stands under the name is left
// alone. None of them is an ordinary file either, so it never draws quim's
// overwrite question nor counts as a match for tesh, and a name that differs
// from it only in case is looked up past it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/faults/fault_test_util.h"

namespace kiss::faults {
namespace {

enum class Kind { kDirectory, kFifo, kDanglingLink };

void Take(const std::string& path, Kind kind) {
  switch (kind) {
    case Kind::kDirectory: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; break;
    case Kind::kFifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; break;
    case Kind::kDanglingLink: ASSERT_EQ(::symlink("gone", path.c_str()), 0) << path; break;
  }
}

// True when `path` is still the entry of `kind` that Take made.
bool StillTaken(const std::string& path, Kind kind) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return false;
  switch (kind) {
    case Kind::kDirectory: return S_ISDIR(info.st_mode);
    case Kind::kFifo: return S_ISFIFO(info.st_mode);
    case Kind::kDanglingLink: return S_ISLNK(info.st_mode);
  }
  return false;
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kDirectory: return "directory";
    case Kind::kFifo: return "FIFO";
    case Kind::kDanglingLink: return "dangling link";
  }
  return "";
}

// A FIFO or a dangling link named like the cell cannot be opened; a FIFO
// named like a work file is no concern of the run's, which opens nothing but
// the picture and the cell.
TEST(TakenNamesTest, ZarnCellOrWorkFileNameTakenByAFifoOrADanglingLink) {
  KISS_SKIP_UNDER_WINE("FIFOs and links have no Windows counterpart that wine shows");
  struct Case {
    const char* taken;
    Kind kind;
    std::string out;
    int status;
    Names left;
  };
  const std::string cellRefused = Heading(kGs4) + "File 'pic.CEL' open error\n" + zarn::kAbort;
  const Case cases[] = {
      {"pic.CEL", Kind::kFifo, cellRefused, 255, {"pic.CEL", "pic.bmp"}},
      {"pic.CEL", Kind::kDanglingLink, cellRefused, 255, {"pic.CEL", "pic.bmp"}},
      {"pic.TMP", Kind::kFifo, Heading(kGs4) + zarn::kComplete, 0, {"pic.CEL", "pic.TMP", "pic.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.taken) + " " + KindName(c.kind));
    ScopedTempDir dir;
    WriteFile(dir / "pic.bmp", kPicture);
    Take(dir / c.taken, c.kind);
    const RunResult r = RunZarn(dir, {"pic"});
    EXPECT_EQ(r.out, c.out) << r;
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_EQ(ListDir(dir.path()), c.left);
    EXPECT_TRUE(StillTaken(dir / c.taken, c.kind));
  }
}

TEST(TakenNamesTest, QuimPaletteNameTakenByADirectoryAFifoOrADanglingLink) {
  KISS_SKIP_UNDER_WINE("FIFOs and links have no Windows counterpart that wine shows");
  const std::string asked =
      kBanner + kDestinationPrompt + SourcePrompt(0) + Report("P.BMP") + ModeLine(16, kMode12) + SourcePrompt(1);
  for (const Kind kind : {Kind::kDirectory, Kind::kFifo, Kind::kDanglingLink}) {
    SCOPED_TRACE(KindName(kind));
    {
      // The name as built is taken: the palette cannot be created.
      ScopedTempDir dir;
      WriteFile(dir / "p.bmp", kPicture);
      Take(dir / "DOLL.KCF", kind);
      const RunResult r = RunQuim(dir, {}, "doll\np\n\n");
      EXPECT_EQ(r.out, asked + "File 'DOLL.KCF' open error\n" + quim::kAbort + quim::kUsage) << r;
      EXPECT_EQ(r.exitStatus, 255);
      EXPECT_EQ(ListDir(dir.path()), (Names{"DOLL.KCF", "p.bmp"}));
      EXPECT_TRUE(StillTaken(dir / "DOLL.KCF", kind));
    }
    // A name that differs only in case, taken by something that is no
    // ordinary file, is not the palette's: it is written beside it.
    ScopedTempDir dir;
    WriteFile(dir / "p.bmp", kPicture);
    Take(dir / "doll.kcf", kind);
    const RunResult r = RunQuim(dir, {}, "doll\np\n\n");
    EXPECT_EQ(r.out, asked + Summary("DOLL.KCF", 1)) << r;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(ListDir(dir.path()), (Names{"DOLL.KCF", "doll.kcf", "p.bmp"}));
    EXPECT_EQ(ReadFile(dir / "DOLL.KCF").size(), 64u);
  }
}

TEST(TakenNamesTest, QuimReplacesThePaletteBesideADirectoryOfItsBuiltName) {
  KISS_SKIP_UNDER_WINE("a Windows directory holds one entry of a name in any case; these entries differ only in case");
  // The built name DOLL.KCF is a directory, the palette doll.kcf an
  // ordinary file: the file is the one asked about and replaced.
  ScopedTempDir dir;
  WriteFile(dir / "p.bmp", kPicture);
  WriteFile(dir / "doll.kcf", std::string(10, 'o'));
  Take(dir / "DOLL.KCF", Kind::kDirectory);
  const RunResult r = RunQuim(dir, {}, "doll\ny\np\n\n");
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + Overwrite("DOLL.KCF") + SourcePrompt(0) + Report("P.BMP") +
                       ModeLine(16, kMode12) + SourcePrompt(1) + Summary("DOLL.KCF", 1))
      << r;
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(ListDir(dir.path()), (Names{"DOLL.KCF", "doll.kcf", "p.bmp"}));
  EXPECT_EQ(ReadFile(dir / "doll.kcf").size(), 64u);
  struct stat info;
  ASSERT_EQ(::stat((dir / "DOLL.KCF").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST(TakenNamesTest, TeshSeesNoCellOrPaletteInADirectoryOrAFifo) {
  KISS_SKIP_UNDER_WINE("FIFOs have no Windows counterpart that wine shows");
  ScopedTempDir dir;
  Take(dir / "a.cel", Kind::kDirectory);
  Take(dir / "b.kcf", Kind::kFifo);
  const std::pair<const char*, const char*> cases[] = {{"*.*", "*.*"}, {"a.cel", "A.CEL"}, {"b.kcf", "B.KCF"}};
  for (const auto& [pattern, echoed] : cases) {
    SCOPED_TRACE(pattern);
    const RunResult r = RunTesh(dir, {pattern});
    EXPECT_EQ(r.out, tesh::NotFound(echoed)) << r;
    EXPECT_EQ(r.exitStatus, 255);
  }
  EXPECT_EQ(ListDir(dir.path()), (Names{"a.cel", "b.kcf"}));
}

}  // namespace
}  // namespace kiss::faults
