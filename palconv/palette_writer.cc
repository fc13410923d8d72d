#include "palconv/palette_writer.h"

#include <algorithm>

#include "common/console.h"
#include "common/host_file.h"
#include "formats/palette.h"
#include "palconv/messages.h"

namespace kiss::palconv {
namespace {

void AppendColor12(std::vector<std::uint8_t>& bytes, const std::uint8_t* rgb) {
  const auto color = EncodeColor12(rgb[0], rgb[1], rgb[2]);
  bytes.insert(bytes.end(), color.begin(), color.end());
}

}  // namespace

void ExchangeBackground(PaletteStore& store, std::int16_t backgroundIndex, int setCount) {
  // The reader has kept the index within the colour count; anything else
  // would reach past the set, so it changes nothing.
  if (backgroundIndex <= 0 || backgroundIndex >= store.colorCount) return;
  for (int set = 0; set < setCount; ++set) {
    const std::size_t first = static_cast<std::size_t>(set) * store.colorCount;
    std::swap_ranges(store.Entry(first), store.Entry(first) + 3,
                     store.Entry(first + static_cast<std::size_t>(backgroundIndex)));
  }
}

std::vector<std::uint8_t> EncodePaletteFile(const PaletteStore& store, std::int16_t outputMode, int setCount) {
  std::vector<std::uint8_t> bytes;
  const std::size_t entryCount = static_cast<std::size_t>(setCount) * store.colorCount;
  if (outputMode == 2) {
    // The v2.24 form always holds 160 colours; fewer sets are repeated from
    // set 0 on, so every copy carries the exchanged background. With no set
    // at all there is nothing to repeat, and no file of this form.
    if (entryCount == 0) return bytes;
    for (std::size_t i = 0; i < kV224PaletteColors; ++i) {
      AppendColor12(bytes, store.Entry(i % entryCount));
    }
    return bytes;
  }
  PaletteHeader header;
  header.bitsPerColor = outputMode == 8 ? 24 : 12;
  header.colorsPerSet = store.colorCount;
  header.setCount = static_cast<std::uint16_t>(setCount);
  const auto headerBytes = EncodePaletteHeader(header);
  bytes.assign(headerBytes.begin(), headerBytes.end());
  for (std::size_t i = 0; i < entryCount; ++i) {
    const std::uint8_t* rgb = store.Entry(i);
    if (outputMode == 8) {
      bytes.insert(bytes.end(), rgb, rgb + 3);
    } else {
      AppendColor12(bytes, rgb);
    }
  }
  return bytes;
}

int WritePaletteFile(RunState& state, const std::string& destinationName, int setCount) {
  // The palette takes the destination's name only once it is written whole,
  // so a failure leaves an existing palette as it was.
  std::unique_ptr<File> file = File::Open(destinationName, File::Mode::kReplace);
  if (!file) {
    PrintF(kOpenError, ShownName(destinationName).c_str());
    return kWriteFailed;
  }
  if (state.backgroundIndex != 0) {
    PrintF(kBackgroundExchange, state.backgroundIndex);
    ExchangeBackground(state.store, state.backgroundIndex, setCount);
  }
  const std::vector<std::uint8_t> bytes = EncodePaletteFile(state.store, state.outputMode, setCount);
  // Close() also reports a failed write, and it is always called, so the
  // stream is flushed and released before the result is judged.
  const bool written = file->Write(bytes.data(), bytes.size());
  const bool closed = file->Close();
  if (!written || !closed) {
    PrintF(kWriteError, ShownName(destinationName).c_str());
    if (file->LostOldContents()) PrintF(kOldContentsLost, ShownName(destinationName).c_str());
    return kWriteFailed;
  }
  return kWriteDone;
}

}  // namespace kiss::palconv
