// Configuration files (.CNF): which cells make up a doll, the palette each
// uses, where every object stands in each of up to ten sets, and which cell is
// in front.
//
// The file is bytes in lines ending with LF or CR LF; a 0x1A byte ends it. A
// line is known by its first byte:
//   ;  a comment (";@..." lines too)
//   =  the memory size (ignored)
//   (  the screen size "(W,H)", each 1 to 16384; default 448 x 320; only the
//      first such line counts
//   [  the border colour "[N" (kept, not drawn; default 0)
//   %  a palette file "%NAME": palettes are numbered 0, 1, ... in the order
//      of their lines, at most 16
//   #  a cell "#OBJ[.FIX] NAME [*PAL] [:S S ...]": object OBJ (0 to 1023), an
//      optional fix value, the cell file, *PAL its palette (default 0), and
//      after ':' the set digits 0 to 9 it belongs to (default: all)
//   $  a set "$G X,Y X,Y ...": the k-th '$' line is set k (at most 10); G (0
//      to 9) is the colour set of the palettes in set k, then one position
//      per object number from 0 upward, '*' for an object absent from the
//      set; objects past the positions given are absent
// A line beginning with a space or a tab continues the last '$' line read
// (comment lines may stand between); before any '$' line it is ignored. Any
// other line is ignored. Blanks (spaces, tabs) separate fields; a ';' after
// the fields starts a comment.
//
// Details this reader settles: a ';' starts the comment wherever it stands
// after the first byte (no DOS file name holds one); a field past those a
// line takes is an error; "*PAL" and ":" may stand apart from what
// follows them ("* 1", ": 0 1"); a ':' with no digits after it puts the cell
// in no set; the border colour is 0 to 255 and the last '[' line counts; a
// fix value is 0 to 4294967295; a position "X,Y" is two signed 32-bit
// numbers with no blank between; the closing ')' of the screen size may be
// left out; after a 0x1A byte nothing is read. Errors: a malformed number, a
// number past its limits, a 17th '%' line, an 11th '$' line, a 1025th
// position, a '#' or '%' line with no file name, "*PAL" naming no palette
// (wherever its '%' line stands), no '$' line at all (line 0).
#ifndef KISS_FORMATS_DOLL_CONFIG_H_
#define KISS_FORMATS_DOLL_CONFIG_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kiss {

inline constexpr std::uint32_t kConfigMaxScreenSide = 16384;
inline constexpr std::uint32_t kConfigDefaultWidth = 448;
inline constexpr std::uint32_t kConfigDefaultHeight = 320;
inline constexpr std::size_t kConfigMaxPalettes = 16;
inline constexpr std::uint32_t kConfigMaxObjects = 1024;  // object numbers 0 to 1023
inline constexpr std::size_t kConfigMaxSets = 10;
inline constexpr std::uint16_t kConfigAllSets = 0x3FF;  // bit k: set k

struct ConfigPalette {
  std::string file;  // as written in the line
  int line = 0;      // where the line stands, counted from 1
};

struct ConfigCell {
  std::uint32_t object = 0;
  std::optional<std::uint32_t> fix;
  std::string file;  // as written in the line
  std::uint32_t palette = 0;
  std::uint16_t sets = kConfigAllSets;
  int line = 0;
};

struct ConfigPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct ConfigSet {
  std::uint32_t colorSet = 0;  // G
  // By object number; an object past the end, or without a value, is absent.
  std::vector<std::optional<ConfigPosition>> positions;
  int line = 0;
};

struct DollConfig {
  std::uint32_t width = kConfigDefaultWidth;
  std::uint32_t height = kConfigDefaultHeight;
  std::uint32_t border = 0;
  std::vector<ConfigPalette> palettes;
  std::vector<ConfigCell> cells;  // in file order: the first is in front
  std::vector<ConfigSet> sets;    // set k at index k
};

// What is wrong with a configuration, and on which line (0: the file as a
// whole, as for "no '$' line").
struct ConfigError {
  int line = 0;
  std::string what;
};

// Reads a configuration from its bytes. Returns false with `error` filled at
// the first fault.
bool ParseDollConfig(std::span<const std::uint8_t> bytes, DollConfig& config, ConfigError& error);

// The bytes of `config` as the suite writes a configuration: "(W,H)", "[N",
// the '%' lines, the '#' lines front first ("#OBJ[.FIX] NAME *PAL", then
// " :S S ..." unless the cell is in every set), the '$' lines (absent
// objects at the end left out, ten positions a line, the rest on lines
// beginning with a space); CR LF line ends. The `line` fields are not
// written. File names are written as they are: they must hold no blank,
// ';', line end or 0x1A to be read back.
std::vector<std::uint8_t> WriteDollConfig(const DollConfig& config);

}  // namespace kiss

#endif  // KISS_FORMATS_DOLL_CONFIG_H_
