// mkdoll: from an artist's drawing layers to a whole KiSS doll in one run.
//
// The layers (PNG or BMP, one canvas size, bottom first) share one palette,
// NAME.kcf: colour 0 is the backdrop, and the layers' opaque colours follow,
// exactly when they fit, else quantised (see quantiser.h). Each layer with an
// opaque pixel becomes a cell cut to those pixels, its top-left as its
// offset; NAME.cnf puts every cell on the canvas, the top layer in front;
// NAME-preview.png shows the configuration as celtopng draws it. Every
// layer is read and checked before the first file is written, and the files
// go to hidden files beside their names first, so a failed run leaves the
// output directory as it was.
#ifndef KISS_MKDOLL_MKDOLL_H_
#define KISS_MKDOLL_MKDOLL_H_

#include <span>
#include <string_view>

namespace kiss::mkdoll {

// The program: the arguments after its name; returns the exit status (0;
// 1 for a failed run; 2 for a usage error).
int Main(std::span<const std::string_view> args);

}  // namespace kiss::mkdoll

#endif  // KISS_MKDOLL_MKDOLL_H_
