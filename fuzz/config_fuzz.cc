// Fuzzes the configuration reader with the input as a configuration file.
// What must hold: a fault is named with a line of the file (or 0, for the
// file as a whole) and a message; a configuration read has every number
// within its limits and every palette number naming a palette, and what the
// writer makes of it reads back as the same configuration.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "formats/doll_config.h"

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "config_fuzz: %s\n", what);
  std::abort();
}

bool SameConfig(const kiss::DollConfig& a, const kiss::DollConfig& b) {
  if (a.width != b.width || a.height != b.height || a.border != b.border || a.palettes.size() != b.palettes.size() ||
      a.cells.size() != b.cells.size() || a.sets.size() != b.sets.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.palettes.size(); ++i) {
    if (a.palettes[i].file != b.palettes[i].file) return false;
  }
  for (std::size_t i = 0; i < a.cells.size(); ++i) {
    const kiss::ConfigCell& x = a.cells[i];
    const kiss::ConfigCell& y = b.cells[i];
    if (x.object != y.object || x.fix != y.fix || x.file != y.file || x.palette != y.palette || x.sets != y.sets) {
      return false;
    }
  }
  for (std::size_t k = 0; k < a.sets.size(); ++k) {
    if (a.sets[k].colorSet != b.sets[k].colorSet) return false;
    const auto& p = a.sets[k].positions;
    const auto& q = b.sets[k].positions;
    for (std::size_t i = 0; i < std::max(p.size(), q.size()); ++i) {
      const bool inP = i < p.size() && p[i];
      const bool inQ = i < q.size() && q[i];
      if (inP != inQ || (inP && (p[i]->x != q[i]->x || p[i]->y != q[i]->y))) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  kiss::DollConfig config;
  kiss::ConfigError error;
  if (!kiss::ParseDollConfig(bytes, config, error)) {
    std::size_t lines = 1;
    for (const std::uint8_t byte : bytes) lines += byte == '\n';
    Check(error.line >= 0 && static_cast<std::size_t>(error.line) <= lines, "fault on a line past the file");
    Check(!error.what.empty(), "fault without a message");
    return 0;
  }
  Check(config.width >= 1 && config.width <= kiss::kConfigMaxScreenSide, "width past its limits");
  Check(config.height >= 1 && config.height <= kiss::kConfigMaxScreenSide, "height past its limits");
  Check(config.palettes.size() <= kiss::kConfigMaxPalettes, "too many palettes");
  Check(!config.sets.empty() && config.sets.size() <= kiss::kConfigMaxSets, "no set or too many sets");
  for (const kiss::ConfigCell& cell : config.cells) {
    Check(cell.object < kiss::kConfigMaxObjects, "object past its limit");
    Check(cell.palette < config.palettes.size(), "palette number naming no palette");
    Check((cell.sets & ~kiss::kConfigAllSets) == 0, "set past its limit");
  }
  for (const kiss::ConfigSet& set : config.sets) {
    Check(set.colorSet < kiss::kConfigMaxSets, "colour set past its limit");
    Check(set.positions.size() <= kiss::kConfigMaxObjects, "positions past the objects");
  }
  kiss::DollConfig back;
  Check(kiss::ParseDollConfig(kiss::WriteDollConfig(config), back, error), "written configuration not read back");
  Check(SameConfig(config, back), "written configuration read back otherwise");
  return 0;
}
