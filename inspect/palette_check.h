// The palette check: what form a .KCF or .CCB file is in, its colour depth,
// colours per set and number of sets, and whether they and its length agree.
// It reads the header with ReadPaletteLayout as celtopng does, but it only
// reports what celtopng refuses and goes on; its depth test is by bits a
// channel, so a 13-bit header, which celtopng cannot draw, is meant to pass
// here as 4 bits a channel with its size reckoned at 3 bytes a colour.
#ifndef KISS_INSPECT_PALETTE_CHECK_H_
#define KISS_INSPECT_PALETTE_CHECK_H_

#include <cstdint>
#include <span>
#include <string>

#include "common/host_file.h"

namespace kiss::inspect {

// Returns the report on a palette whose first bytes are `headerBytes` (up to
// 32; missing ones count as 0) and whose size is `fileSize`. The report
// continues the heading's line. Never fails: any bytes get a report, at worst
// " This file is not KiSS's PALLET.\n".
std::string CheckPaletteFile(std::span<const std::uint8_t> headerBytes, std::int64_t fileSize);

// Reads up to 32 bytes from the start of `file` into a cleared header record
// and prints the report above. A read error reads like a short file.
void CheckPaletteFile(File& file, std::int64_t fileSize);

}  // namespace kiss::inspect

#endif  // KISS_INSPECT_PALETTE_CHECK_H_
