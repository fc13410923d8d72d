// celtopng: draws KiSS cells through their palettes, one cell or a whole
// doll at the cells' offsets, into a PNG file or onto the terminal; given
// palettes only, draws their colours as swatches; given a configuration,
// draws one of its sets as a viewer shows it.
#ifndef KISS_PREVIEW_CELTOPNG_H_
#define KISS_PREVIEW_CELTOPNG_H_

#include <span>
#include <string>
#include <string_view>

namespace kiss::preview {

// The program's entry: the arguments after the program name. Returns the
// exit status: 0 when the picture was drawn, 1 when a file could not be
// used or written (nothing is then written), 2 for a usage error.
int Main(std::span<const std::string_view> args);

// The PNG name made from an input's name, beside it: its extension, if
// any, replaced by "-preview.png" (p/body.CEL gives p/body-preview.png), so
// that a picture of the same name beside it is never replaced.
std::string DefaultOutputName(const std::string& inputPath);

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_CELTOPNG_H_
