// Every text the palette converter prints, letter for letter, in one place.
// Odd spellings are part of what users and scripts see and stay as they are.
#ifndef KISS_PALCONV_MESSAGES_H_
#define KISS_PALCONV_MESSAGES_H_

namespace kiss::palconv {

// The dialogue.
inline constexpr char kBanner[] = "<< .BMP to KISS/GS's .KCF converter Ver 2.2 >> by NUBO\n";
inline constexpr char kDestinationPrompt[] = "\n\n: distination.KCF File name = ";
inline constexpr char kOverwriteQuestion[] = "%s already exists.\n   OVERWRITE ?\?( Y / N )";
inline constexpr char kSourcePrompt[] = "\n :( %d ) source.BMP File name = ";
inline constexpr char kSourceNotFound[] = " File '%s' not found\n";
inline constexpr char kSummary[] = "\n  filename : %s ( %d sets )complete.\n";
inline constexpr char kBackgroundSummary[] =
    "   Background color of this palette is %d.\n   Make cells by  ZARN with  /C%d .\n";
inline constexpr char kAbortLine[] = "\n[ ABORT ]\n";
inline constexpr char kUsage[] =
    " usage : QUIM  options\n"
    "    options\n"
    "      /T  : Test Background color\n"
    "      /Cn : Cange Background color to n(0-255)\n"
    "      /TC : Test Background color and create palette file\n"
    "\n"
    "      /2  : KiSS Ver2.24 compatible format\n"
    "      /4  : KiSS/GS 4 bit DAC( 4096 color) format, default on 16 color data\n"
    "      /8  : KiSS/GS 8 bit DAC( 16M color ) format, default on 256 color data\n";

// Reading a source picture. "File read error\n", "Not BMP File error\n" and
// "Not supported type error\n" are the bitmap reader's BitmapErrorMessage.
inline constexpr char kOpenError[] = "File '%s' open error\n";
inline constexpr char kReportName[] = "\n Filename = %s\n";
inline constexpr char kReportColors[] = "   %s colors ";
inline constexpr char kReportKind[] = "   %s type Bitmap data.\n\n";
inline constexpr char kModeLine[] = " Distination .CNF file is %d color\n    KiSS%s type.\n";
inline constexpr char kModeWordV224[] = " v2.24 compatible 4bit/color mode";
inline constexpr char kModeWord12[] = "/GS : normal 4bit/color (4096 color) palette";
inline constexpr char kModeWord24[] = "/GS : extend 8bit/color ( 16M color) palette";
inline constexpr char kNotSameColor[] = " Not same color. Source file must be %d color.\n";
inline constexpr char kTestResult[] = " Background color will be .... %d \n Please try again with  /C%d\n";
inline constexpr char kOutOfRange[] = " Background color out of range error.\n";
inline constexpr char kCornerWarning[] = "The color of left-down corner is %d.\n .... check background color is %d ?\n";

// Writing the palette file.
inline constexpr char kBackgroundExchange[] = " Background color is %d.\n";
inline constexpr char kWriteError[] = "File '%s' write error\n";
// After the write error, when the palette was being written in place.
inline constexpr char kOldContentsLost[] = "File '%s' old contents are lost\n";

}  // namespace kiss::palconv

#endif  // KISS_PALCONV_MESSAGES_H_
