/*
 * Turns configuration bytes into a DollConfig and back into text. Reading cuts the bytes into
 * numbered lines and hands each to one Parser, which picks a handler by the first byte; the
 * handlers take words from a Fields cursor and add to the shared config. The first failure stores
 * its line and message in the shared error and stops the reading. Finish must come after the last
 * line, since a cell may name a palette that is listed later. Writing needs no parser state and
 * emits the lines in a fixed order.
 */
#include "formats/doll_config.h"

#include <algorithm>
#include <string_view>

namespace kiss {
namespace {

constexpr std::uint8_t kEndOfText = 0x1A;
constexpr std::uint32_t kMaxColorSet = 9;
constexpr std::uint32_t kMaxSetDigit = 9;
// Shapes the written text only; the reader takes any number of positions on a line up to the
// object limit.
constexpr std::size_t kPositionsPerLine = 10;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The fields of a line: blank-separated words up to the first ';', which
// no DOS file name holds.
class Fields {
 public:
  // Without a ';' find gives npos, and substr then keeps the whole text. The view does not own its
  // characters, so the text must outlive the cursor.
  explicit Fields(std::string_view text) : text_(text.substr(0, text.find(';'))) {}

  // The next word, or an empty view at the end of the fields.
  std::string_view Next() {
    SkipBlanks();
    const std::size_t start = position_;
    while (position_ < text_.size() && !IsBlank(text_[position_])) ++position_;
    // At the end of the text start equals the size, which substr allows, and the result is empty.
    // Only blanks end a word, so "a.cel*1" is a single word and a '*' or ':' field needs a blank
    // before it.
    return text_.substr(start, position_ - start);
  }

  // Takes `c` when it stands next, blanks skipped.
  bool Take(char c) {
    SkipBlanks();
    // On a mismatch the character stays for the next call; only the blanks before it are gone.
    if (position_ >= text_.size() || text_[position_] != c) return false;
    ++position_;
    return true;
  }

  bool AtEnd() {
    SkipBlanks();
    return position_ >= text_.size();
  }

 private:
  void SkipBlanks() {
    while (position_ < text_.size() && IsBlank(text_[position_])) ++position_;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

// A decimal number of `text` as a whole, optionally signed; false when it
// is not one or lies outside [low, high].
bool ReadNumber(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value) {
  bool negative = false;
  // A sign is taken only where the range reaches below 0. With low at 0 the '-' stays in the text
  // and fails the digit test below.
  if (!text.empty() && (text[0] == '-' || text[0] == '+') && low < 0) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Eighteen digits stay below 10^18, so the sum below cannot overflow 64 bits. Leading zeros
  // count towards the 18, the sign does not.
  if (text.empty() || text.size() > 18) return false;
  std::int64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
  }
  // Stored before the range test, so after a false return `value` may hold a number outside the
  // range; callers must not use it.
  value = negative ? -magnitude : magnitude;
  return value >= low && value <= high;
}

std::string Quoted(std::string_view text) { return std::string("'").append(text).append("'"); }

// Keeps what has to last from line to line: the current line number for messages and whether a
// screen line was seen. The open set is simply the last one in the config. The config and the
// error belong to the caller and must outlive the parser.
class Parser {
 public:
  Parser(DollConfig& config, ConfigError& error) : config_(config), error_(error) {}

  bool Line(std::string_view text, int number) {
    line_ = number;
    if (text.empty()) return true;
    Fields fields(text.substr(1));
    switch (text[0]) {
      case '(': return ScreenLine(text.substr(1));
      case '[': return BorderLine(fields);
      case '%': return PaletteLine(fields);
      case '#': return CellLine(fields);
      case '$': return SetLine(fields);
      case ' ':
      case '\t':
        if (config_.sets.empty()) return true;
        // The leading blank is part of the fields here, not a line mark, so the whole text is
        // passed. The positions go on after those the set already has.
        return Positions(Fields(text), config_.sets.back());
      default: return true;  // comments, the memory size and any other line
    }
  }

  // The checks that need the whole file.
  bool Finish() {
    // This also catches a cell without "*PAL" when there are no palettes at all, since its palette
    // is 0. Cells are in file order, so the first bad one is reported.
    for (const ConfigCell& cell : config_.cells) {
      if (cell.palette >= config_.palettes.size()) {
        line_ = cell.line;
        return Fail("no palette " + std::to_string(cell.palette));
      }
    }
    if (config_.sets.empty()) {
      line_ = 0;
      return Fail("no '$' line");
    }
    return true;
  }

 private:
  bool Fail(std::string what) {
    // Uses the current line_, so a check made after the last line has to set line_ first.
    error_ = {line_, std::move(what)};
    return false;
  }

  bool Number(std::string_view text, std::int64_t low, std::int64_t high, const char* what, std::int64_t& value) {
    if (ReadNumber(text, low, high, value)) return true;
    std::int64_t any = 0;
    // A second try with a very wide range tells the two faults apart: "16" for a palette is a
    // number past its limits, "x" is malformed. The negative low bound also lets "-1" be read as a
    // number. More than 18 digits count as malformed.
    if (ReadNumber(text, INT64_MIN / 2, INT64_MAX / 2, any)) {
      return Fail(std::string(what) + " " + std::string(text) + " is past its limits " + std::to_string(low) + " to " +
                  std::to_string(high));
    }
    return Fail(std::string("malformed ") + what + " " + Quoted(text));
  }

  // "W,H)" after the '('; only the first screen line counts.
  bool ScreenLine(std::string_view text) {
    if (screenSeen_) return true;
    // Set before the line is checked, so later screen lines are skipped without a look at their
    // contents.
    screenSeen_ = true;
    Fields fields(text);
    std::string_view word = fields.Next();
    // Both sides must be in one word: "(640, 400)" gives the word "640," and fails with an empty
    // height.
    const std::size_t comma = word.find(',');
    if (comma == std::string_view::npos) return Fail("malformed screen size " + Quoted(word) + ": (W,H) wanted");
    std::string_view height = word.substr(comma + 1);
    if (!height.empty() && height.back() == ')') height.remove_suffix(1);
    std::int64_t w = 0;
    std::int64_t h = 0;
    if (!Number(word.substr(0, comma), 1, kConfigMaxScreenSide, "screen width", w) ||
        !Number(height, 1, kConfigMaxScreenSide, "screen height", h)) {
      return false;
    }
    if (!fields.AtEnd()) return Fail("unexpected " + Quoted(fields.Next()) + " after the screen size");
    config_.width = static_cast<std::uint32_t>(w);
    config_.height = static_cast<std::uint32_t>(h);
    return true;
  }

  bool BorderLine(Fields& fields) {
    std::int64_t value = 0;
    if (!Number(fields.Next(), 0, 255, "border colour", value)) return false;
    // Each border line overwrites the one before, so the last one counts.
    config_.border = static_cast<std::uint32_t>(value);
    return Rest(fields);
  }

  bool PaletteLine(Fields& fields) {
    const std::string_view name = fields.Next();
    if (name.empty()) return Fail("no palette file named");
    if (config_.palettes.size() == kConfigMaxPalettes) {
      return Fail("a palette past the " + std::to_string(kConfigMaxPalettes) + " a configuration may have");
    }
    config_.palettes.push_back({std::string(name), line_});
    return Rest(fields);
  }

  // "OBJ[.FIX] NAME [*PAL] [:S S ...]"
  bool CellLine(Fields& fields) {
    ConfigCell cell;
    cell.line = line_;
    const std::string_view head = fields.Next();
    const std::size_t dot = head.find('.');
    std::int64_t value = 0;
    // For "1.20" the dot is at 1, giving object "1" and fix "20". Without a dot substr(0, npos) is
    // the whole word. "1." fails, because its fix value is empty.
    if (!Number(head.substr(0, dot), 0, kConfigMaxObjects - 1, "object number", value)) return false;
    cell.object = static_cast<std::uint32_t>(value);
    if (dot != std::string_view::npos) {
      if (!Number(head.substr(dot + 1), 0, UINT32_MAX, "fix value", value)) return false;
      cell.fix = static_cast<std::uint32_t>(value);
    }
    const std::string_view name = fields.Next();
    if (name.empty()) return Fail("no cell file named");
    cell.file = name;
    if (fields.Take('*')) {
      if (!Number(fields.Next(), 0, kConfigMaxPalettes - 1, "palette number", value)) return false;
      cell.palette = static_cast<std::uint32_t>(value);
    }
    if (fields.Take(':')) {
      // The default is every set, so the mask is cleared before digits are added; a ':' alone
      // leaves it at 0.
      cell.sets = 0;
      while (!fields.AtEnd()) {
        if (!Number(fields.Next(), 0, kMaxSetDigit, "set", value)) return false;
        // ":0 2" gives 1 | 4 = 5. A repeated digit sets the same bit again and changes nothing.
        cell.sets = static_cast<std::uint16_t>(cell.sets | 1u << value);
      }
    }
    config_.cells.push_back(std::move(cell));
    return Rest(fields);
  }

  // "G X,Y X,Y ..."
  bool SetLine(Fields& fields) {
    if (config_.sets.size() == kConfigMaxSets) {
      return Fail("a set past the " + std::to_string(kConfigMaxSets) + " a configuration may have");
    }
    std::int64_t value = 0;
    if (!Number(fields.Next(), 0, kMaxColorSet, "colour set", value)) return false;
    ConfigSet set;
    set.colorSet = static_cast<std::uint32_t>(value);
    set.line = line_;
    // Stored before its positions are read, so that this line and the continuation lines after it
    // fill the same element.
    config_.sets.push_back(std::move(set));
    return Positions(fields, config_.sets.back());
  }

  bool Positions(Fields fields, ConfigSet& set) {
    for (std::string_view word = fields.Next(); !word.empty(); word = fields.Next()) {
      // Counts the entries of the whole set, continuation lines and '*' included, not those of
      // this line.
      if (set.positions.size() == kConfigMaxObjects) {
        return Fail("a position past object " + std::to_string(kConfigMaxObjects - 1));
      }
      if (word == "*") {
        // An empty entry holds the place, because the index in the vector is the object number.
        set.positions.emplace_back();
        continue;
      }
      const std::size_t comma = word.find(',');
      if (comma == std::string_view::npos) return Fail("malformed position " + Quoted(word) + ": X,Y or * wanted");
      std::int64_t x = 0;
      std::int64_t y = 0;
      if (!Number(word.substr(0, comma), INT32_MIN, INT32_MAX, "position", x) ||
          !Number(word.substr(comma + 1), INT32_MIN, INT32_MAX, "position", y)) {
        return false;
      }
      set.positions.push_back(ConfigPosition{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    }
    return true;
  }

  bool Rest(Fields& fields) {
    if (fields.AtEnd()) return true;
    return Fail("unexpected " + Quoted(fields.Next()));
  }

  DollConfig& config_;
  ConfigError& error_;
  int line_ = 0;
  bool screenSeen_ = false;
};

void Append(std::vector<std::uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back('\r');
  out.push_back('\n');
}

}  // namespace

bool ParseDollConfig(std::span<const std::uint8_t> bytes, DollConfig& config, ConfigError& error) {
  // Both outputs start afresh, so nothing of an earlier call remains. After a failure the config
  // keeps what was read before the fault.
  config = DollConfig{};
  error = ConfigError{};
  const auto end = std::find(bytes.begin(), bytes.end(), kEndOfText);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<std::size_t>(end - bytes.begin()));
  Parser parser(config, error);
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    std::string_view line = text.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!parser.Line(line, ++number)) return false;
    // Steps over the LF. A final LF puts start at the size and ends the loop, so it adds no empty
    // line; a last line without one is still read.
    start = stop + 1;
  }
  return parser.Finish();
}

std::vector<std::uint8_t> WriteDollConfig(const DollConfig& config) {
  std::vector<std::uint8_t> out;
  Append(out, "(" + std::to_string(config.width) + "," + std::to_string(config.height) + ")");
  Append(out, "[" + std::to_string(config.border));
  for (const ConfigPalette& palette : config.palettes) Append(out, "%" + palette.file);
  for (const ConfigCell& cell : config.cells) {
    std::string line = "#" + std::to_string(cell.object);
    // Tests whether a fix value is present, not whether it is nonzero, so a fix of 0 is written as
    // ".0".
    if (cell.fix) line += "." + std::to_string(*cell.fix);
    line += " " + cell.file + " *" + std::to_string(cell.palette);
    if (cell.sets != kConfigAllSets) {
      line += " :";
      const char* separator = "";
      for (std::uint32_t k = 0; k < kConfigMaxSets; ++k) {
        // For the mask 0b1000000011 this writes " :0 1 9". A mask of 0 leaves " :" alone, which
        // reads back as no set.
        if ((cell.sets & 1u << k) == 0) continue;
        line.append(separator).append(std::to_string(k));
        separator = " ";
      }
    }
    Append(out, line);
  }
  for (const ConfigSet& set : config.sets) {
    std::size_t count = set.positions.size();
    while (count > 0 && !set.positions[count - 1]) --count;
    std::string line = std::string("$").append(std::to_string(set.colorSet));
    for (std::size_t i = 0; i < count; ++i) {
      // Breaks before entries 10, 20 and so on, never after the last, so no empty line follows.
      // Every entry starts with a space, which is also what marks the new line as a continuation.
      if (i > 0 && i % kPositionsPerLine == 0) {
        Append(out, line);
        line.clear();
      }
      const std::optional<ConfigPosition>& position = set.positions[i];
      if (position) {
        line.append(" ").append(std::to_string(position->x)).append(",").append(std::to_string(position->y));
      } else {
        line += " *";
      }
    }
    Append(out, line);
  }
  return out;
}

}  // namespace kiss
