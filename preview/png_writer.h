// PNG output of a picture: 8 bits a channel, RGBA or RGB as the picture is.
#ifndef KISS_PREVIEW_PNG_WRITER_H_
#define KISS_PREVIEW_PNG_WRITER_H_

#include "common/host_file.h"
#include "preview/drawing.h"

namespace kiss::preview {

// Encodes `picture` as PNG and writes it to `file`, then closes the file.
// Returns false when encoding ran out of memory or any write or the close
// failed (a kReplace file is then abandoned, leaving the old one).
bool WritePng(const Picture& picture, File& file);

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_PNG_WRITER_H_
