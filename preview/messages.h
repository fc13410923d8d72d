// Every text celtopng prints, in one place. Messages go to standard error as
// "celtopng: NAME: what is wrong" (or "celtopng: what is wrong" for the
// command line); the usage text of --help goes to standard output.
#ifndef KISS_PREVIEW_MESSAGES_H_
#define KISS_PREVIEW_MESSAGES_H_

namespace kiss::preview {

inline constexpr char kProgramName[] = "celtopng";
// Ends its own line, unlike the error texts below, which carry no newline.
inline constexpr char kTryHelp[] = "Try 'celtopng --help'.\n";

// One string, joined from the lines by the compiler. The scale range, defaults and exit statuses
// are repeated in words here, so a change to one of them needs a change to this text; the range 1
// to 16 also stands in kBadScale.
inline constexpr char kUsage[] =
    "Usage: celtopng [OPTION]... FILE...\n"
    "Draw KiSS cells through their palettes into a PNG file, or onto the terminal.\n"
    "\n"
    "FILE: palette files (.KCF) and cell files (.CEL) in drawing order; a palette\n"
    "applies to the cells after it, up to the next palette. Given palettes only,\n"
    "draws their colours as swatches. Given a configuration (.CNF) as the only\n"
    "FILE, draws one of its sets as a viewer shows it.\n"
    "\n"
    "  -o, --output=FILE      the PNG to write ('-' for standard output); default:\n"
    "                         NAME-preview.png beside the configuration, else the\n"
    "                         first cell, else the first palette, NAME its base name\n"
    "  -s, --set=N            draw with palette set N, or the configuration's set N\n"
    "                         (default 0)\n"
    "  -b, --background=COLOUR  RRGGBB or #RRGGBB: fill what no cell covers, so\n"
    "                         that the PNG is opaque (default: transparent)\n"
    "  -z, --scale=N          draw every pixel as N x N pixels, 1 to 16 (default 1)\n"
    "  -t, --terminal         draw on standard output in terminal colours\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be used or written, 2 for a\n"
    "usage error.\n";

// Command-line errors (exit status 2), each followed by kTryHelp.
inline constexpr char kUnknownOption[] = "unknown option '%s'";
inline constexpr char kAmbiguousOption[] = "option '%s' is ambiguous";
inline constexpr char kMissingValue[] = "option '%s' needs a value";
// Supplies the two dashes itself, so its argument is the bare name; in the texts above the
// argument is shown just as it is passed.
inline constexpr char kUnwantedValue[] = "option '--%s' takes no value";
inline constexpr char kBadSet[] = "invalid set '%s': a whole number, 0 or more";
inline constexpr char kBadScale[] = "invalid scale '%s': a whole number from 1 to 16";
inline constexpr char kBadBackground[] = "invalid background colour '%s': RRGGBB or #RRGGBB in hex";
inline constexpr char kBadOutput[] = "invalid output '%s': a file name, or - for standard output";
inline constexpr char kNoFile[] = "no FILE given";
inline constexpr char kTerminalAndOutput[] = "--terminal draws on standard output; it takes no --output";
// ReadInputStream sets `usage` along with this text and the next, as the order or choice of FILEs
// is wrong rather than a file's content.
inline constexpr char kCellBeforePalette[] = "a cell before any palette; name its palette first";
inline constexpr char kConfigurationNotAlone[] = "a configuration is drawn on its own; give it as the only FILE";

// Files that cannot be used (exit status 1).
inline constexpr char kNoSuchFile[] = "no such file";
inline constexpr char kIsDirectory[] = "is a directory";
inline constexpr char kNotRegularFile[] = "not a regular file";
// OpenFailure falls back to this when the entry is a regular file that would not open, or its kind
// is unknown.
inline constexpr char kCannotRead[] = "cannot be read";
// Found only on closing, as a failed read and the end of the file both return 0 bytes.
inline constexpr char kReadError[] = "read error";
// Two hex digits at least, so a mark of 5 prints as 0x05.
inline constexpr char kOtherKind[] = "a KiSS file of another kind: byte 4 is 0x%02X, not 0x10 (palette) or 0x20 (cell)";
inline constexpr char kNoKind[] =
    "a KiSS file of %llu bytes, with no byte 4 to tell a palette (0x10) from a cell (0x20)";
// Arguments must match the conversions in width: byte counts are cast to unsigned long long for
// %llu. The header length varies, 32 bytes with the KiSS magic and 4 without.
inline constexpr char kCellShort[] = "cell is %llu bytes, shorter than its %u-byte header";
inline constexpr char kCellDepth[] = "cell has %u bits per pixel, not 4 or 8";
// The first number is the size known beforehand or, failing that, the count of bytes read; the
// second comes from the header.
inline constexpr char kCellSize[] = "cell is %llu bytes, its header says %llu";
inline constexpr char kPaletteShort[] = "palette is %llu bytes, shorter than its 32-byte header";
inline constexpr char kPaletteDepth[] = "palette has %u bits per colour, not 12 or 24";
inline constexpr char kPaletteColors[] = "palette has %u colours per set, not 16 or 256";
inline constexpr char kPaletteNoSet[] = "palette has no set";
inline constexpr char kPaletteSize[] = "palette is %llu bytes, its header says %llu";
// For 0, 31 or 33 bytes. A multiple of 32 that is too large gets the next text instead, as 352
// does with its 11 sets.
inline constexpr char kHeaderlessSize[] = "headerless palette is %llu bytes, not a non-zero multiple of 32";
// The 10 and the 32 are written out, so they must be kept equal to kMaxHeaderlessSets and
// kHeaderlessSetBytes.
inline constexpr char kHeaderlessSets[] = "headerless palette is %llu bytes, more than its 10 sets of 32 bytes";
inline constexpr char kBmpPicture[] = "a BMP picture, not a cell: make a cell with zarn";
inline constexpr char kPngPicture[] = "a PNG picture, not a cell: save it as a BMP and make a cell with zarn";
// The last number is the set count less 1. ReadPalette refuses a palette with no set, so this
// cannot wrap below 0.
inline constexpr char kNoSuchSet[] = "there is no set %u; the palette's sets are 0 to %u";
// An 8-bit cell can hold indexes up to 255 while its palette has 16 colours; ReadCell and CheckSet
// do not compare the two.
inline constexpr char kIndexTooHigh[] =
    "pixel (%u, %u) has index %u, not below the %u colours per set of its palette %s";
// PictureFits sets no lower limit, so an empty 0 x 0 cell is read without complaint and needs a
// text of its own.
inline constexpr char kNoPixels[] = "the picture has no pixels (%lld x %lld)";
// Shows the sides after scaling. The limits repeat kMaxSide and kMaxPixels (2^28 is 268435456) and
// must change with them.
inline constexpr char kTooLarge[] =
    "the picture would be %lld x %lld pixels; at most 32768 wide and high and 268435456 in all";
// The '%' is not doubled, so this must be used as plain text and not as a format.
inline constexpr char kNoPaletteLine[] = "no '%' line; the screen takes colour 0 of palette 0";
inline constexpr char kNoDollSet[] = "there is no set %u; the configuration's sets are 0 to %u";
inline constexpr char kNoColorSet[] = "palette %u (%s) has %u colour sets, none for colour set %u";
inline constexpr char kPaletteNotCell[] = "a palette, not a cell";
inline constexpr char kCellNotPalette[] = "a cell, not a palette";
inline constexpr char kConfigurationNotCell[] = "a configuration, not a cell";
// Separate from kBmpPicture because the advice differs: a palette is made with quim, a cell with
// zarn.
inline constexpr char kBmpNotPalette[] = "a BMP picture, not a palette: make a palette with quim";
inline constexpr char kPngNotPalette[] = "a PNG picture, not a palette: save it as a BMP and make a palette with quim";
inline constexpr char kOutputIsInput[] = "is one of the files to draw; choose another name with -o";
inline constexpr char kOutOfMemory[] = "not enough memory for the picture";

// Write failures (exit status 1).
inline constexpr char kStandardOutput[] = "standard output";
inline constexpr char kCannotCreate[] = "cannot be created";
inline constexpr char kWriteFailed[] = "write failed; an existing file is unchanged";
// Makes no promise about an existing file, as kWriteFailed does: bytes already sent to standard
// output cannot be taken back.
inline constexpr char kStandardOutputFailed[] = "write failed";

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_MESSAGES_H_
