// The cell check: what form a .CEL file is in, its size, offset and whether
// its header and its length agree. It reads the header with ReadCellLayout
// as celtopng does, but it only reports what celtopng refuses (another mark,
// an odd depth, a wrong length) and goes on.
#ifndef KISS_INSPECT_CELL_CHECK_H_
#define KISS_INSPECT_CELL_CHECK_H_

#include <cstdint>
#include <span>
#include <string>

#include "common/host_file.h"

namespace kiss::inspect {

// Returns the report on a cell whose first bytes are `headerBytes` (up to 32;
// a shorter file gives fewer, and the missing ones count as 0) and whose size
// is `fileSize`. The report continues the heading's line. Never fails: any
// bytes get a report, at worst " This file is not KiSS's CELL.\n".
std::string CheckCellFile(std::span<const std::uint8_t> headerBytes, std::int64_t fileSize);

// Reads up to 32 bytes from the start of `file` into a cleared header record
// and prints the report above. A read error reads like a short file.
void CheckCellFile(File& file, std::int64_t fileSize);

}  // namespace kiss::inspect

#endif  // KISS_INSPECT_CELL_CHECK_H_
