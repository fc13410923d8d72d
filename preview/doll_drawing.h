// Drawing a doll from its configuration file, as a KiSS viewer shows it.
#ifndef KISS_PREVIEW_DOLL_DRAWING_H_
#define KISS_PREVIEW_DOLL_DRAWING_H_

#include <cstdint>
#include <string>

#include "common/host_file.h"
#include "preview/inputs.h"

namespace kiss::preview {

// Reads the configuration at host path `configPath` and every file it names
// (found beside it, letters without regard to case), draws set `set` on the
// configuration's screen and writes it as a PNG to `out`, which it closes.
// Returns false with `problem` filled ("doll.cnf:12: no palette 2" as
// celtopng reports it) when the configuration or a file it names cannot be
// used, or the PNG could not be written.
bool DrawDollToPng(const std::string& configPath, std::uint32_t set, File& out, Problem& problem);

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_DOLL_DRAWING_H_
