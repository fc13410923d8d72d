// Every text the inspector prints, letter for letter (the odd spellings are
// part of what users and scripts see and stay as they are).
//
// File sizes, ideal sizes and set counts are computed at 64 bits and printed
// in full, so their conversions are %lld; the text they print is the same.
#ifndef KISS_INSPECT_MESSAGES_H_
#define KISS_INSPECT_MESSAGES_H_

namespace kiss::inspect {

// Run (command line and file enumeration).
inline constexpr char kUsage[] = "\n: KiSS's cell & pallet data information\n  usage: TESH filename\n";
inline constexpr char kNotFound[] = "Target file '%s' not found.\n";
inline constexpr char kHeading[] = "[ %-8s%4s ]     ";
inline constexpr char kOpenError[] = "file open ERROR\n";

// Shared by both checks.
inline constexpr char kAbnormalDataValue[] = "\n    Abnormal data value.";
inline constexpr char kAbnormalFileSize[] = "\n    Abnormal file size ( real:%lld  ideal:%lld )";
inline constexpr char kReportEnd[] = "\n\n";

// Cell check.
inline constexpr char kCellTypeV224[] = "TYPE : KiSS v2.24 based\n";
inline constexpr char kCellTypeGs[] = "TYPE : KiSS/GS based\n";
inline constexpr char kNotCell[] = " This file is not KiSS's CELL.\n";
inline constexpr char kCellSize[] = "  %d bit/pix.   cell size(%3d,%3d )";
inline constexpr char kCellOffset[] = "    ofst(%3d,%3d )";
inline constexpr char kCellLoadSize[] = "    load size(%3d,%3d )";
inline constexpr char kCellOverStandard[] = "\n    Cell size over standerd.";

// Palette check.
inline constexpr char kPaletteTypeV218[] = "TYPE : KiSS v2.18 based\n";
inline constexpr char kPaletteTypeV224[] = "TYPE : KiSS v2.24 based\n";
inline constexpr char kPaletteTypeUnknown[] = "TYPE : UNKNOWN KiSS DATA\n";
inline constexpr char kPaletteTypeGs[] = "TYPE : KiSS/GS based\n";
inline constexpr char kNotPalette[] = " This file is not KiSS's PALLET.\n";
inline constexpr char kPaletteSummary[] = "     %1dbit -%3dcolor ( %3d/%4s )      %2lld sets";
inline constexpr char kDepth12[] = "4096";
inline constexpr char kDepth24[] = "16M ";

}  // namespace kiss::inspect

#endif  // KISS_INSPECT_MESSAGES_H_
