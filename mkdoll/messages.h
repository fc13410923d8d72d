// Every text mkdoll prints, in one place. Messages go to standard error as
// "mkdoll: NAME: what is wrong" (or "mkdoll: what is wrong" for the command
// line); the report and the usage text of --help go to standard output.
#ifndef KISS_MKDOLL_MESSAGES_H_
#define KISS_MKDOLL_MESSAGES_H_

namespace kiss::mkdoll {

inline constexpr char kProgramName[] = "mkdoll";
inline constexpr char kTryHelp[] = "Try 'mkdoll --help'.\n";

inline constexpr char kUsage[] =
    "Usage: mkdoll [OPTION]... LAYER...\n"
    "Make a KiSS doll from drawing layers: one shared palette, a cell for each\n"
    "layer, the configuration and a preview.\n"
    "\n"
    "LAYER: PNG or BMP pictures of one canvas size, bottom first (later on top).\n"
    "A pixel of alpha below one half is transparent.\n"
    "\n"
    "  -o, --output=DIR       where the files go (default .; made if missing)\n"
    "  -n, --name=NAME        the doll's name, 1 to 8 letters, digits, _ or -\n"
    "                         (default doll): NAME.kcf, NAME.cnf, NAME-preview.png\n"
    "  -c, --colors=N         16 or 256 colours (default: 16 when the layers hold\n"
    "                         at most 15 opaque colours, else 256)\n"
    "  -b, --backdrop=COLOUR  colour 0, the viewer's backdrop, RRGGBB or #RRGGBB\n"
    "                         (default #ffffff)\n"
    "      --matte=COLOUR     blend partly transparent pixels over COLOUR\n"
    "      --dither           Floyd-Steinberg error diffusion when colours are\n"
    "                         quantised\n"
    "      --no-preview       write no NAME-preview.png\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when a layer cannot be used or a file cannot\n"
    "be written (nothing is then written), 2 for a usage error.\n";

// Command-line errors (exit status 2), each followed by kTryHelp.
inline constexpr char kUnknownOption[] = "unknown option '%s'";
inline constexpr char kAmbiguousOption[] = "option '%s' is ambiguous";
inline constexpr char kMissingValue[] = "option '%s' needs a value";
inline constexpr char kUnwantedValue[] = "option '--%s' takes no value";
inline constexpr char kBadColors[] = "invalid colours '%s': 16 or 256";
inline constexpr char kBadColour[] = "invalid colour '%s': RRGGBB or #RRGGBB in hex";
inline constexpr char kBadName[] = "invalid name '%s': 1 to 8 letters, digits, _ or -";
inline constexpr char kBadOutput[] = "invalid output directory '%s'";
inline constexpr char kNoLayer[] = "no LAYER given";
inline constexpr char kTooManyLayers[] = "%llu layers; a doll has at most 1024 objects, one a layer";

// Layers that cannot be used (exit status 1).
inline constexpr char kNoSuchFile[] = "no such file";
inline constexpr char kCannotRead[] = "cannot be read";
inline constexpr char kCanvasTooLarge[] =
    "the canvas is %u x %u pixels; at most 16384 wide and high and 67108864 in all";
inline constexpr char kOtherSize[] = "%u x %u pixels, not the %u x %u of %s";
inline constexpr char kEmptyLayer[] = "warning: no opaque pixel; no cell made";
inline constexpr char kAllEmpty[] = "no layer has an opaque pixel";
inline constexpr char kOutOfMemory[] = "not enough memory for the layers";

// Output (exit status 1).
inline constexpr char kStandardOutput[] = "standard output";
inline constexpr char kNotADirectory[] = "not a directory";
inline constexpr char kCannotCreate[] = "cannot be created";
inline constexpr char kWriteFailed[] = "write failed; the files already there are unchanged";
inline constexpr char kPreviewFailed[] = "the preview could not be drawn: %s";
inline constexpr char kStandardOutputFailed[] = "write failed";

// The report on standard output.
// A cell: width, height, x and y offset, colours used.
inline constexpr char kCellLine[] = "%s: %u x %u at %u,%u, %u %s\n";
inline constexpr char kColour[] = "colour";
inline constexpr char kColours[] = "colours";
// The palette: its colours per set, then the layers' colours it holds.
inline constexpr char kExactPalette[] = "%s: %u colours, the layers' %llu exactly\n";
inline constexpr char kQuantisedPalette[] =
    "%s: %u colours, the layers' %llu quantised to %llu; error in Oklab: mean %.4f, worst %.4f\n";

}  // namespace kiss::mkdoll

#endif  // KISS_MKDOLL_MESSAGES_H_
