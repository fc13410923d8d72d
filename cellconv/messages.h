// Every text the cell converter shows the user, letter for letter. The odd
// spellings are part of what users and scripts see and must stay as they are.
// The texts of the bitmap reader's errors ("File read error\n" and the like)
// are the one table BitmapErrorMessage in formats/bitmap.h.
#ifndef KISS_CELLCONV_MESSAGES_H_
#define KISS_CELLCONV_MESSAGES_H_

namespace kiss::cellconv {

// Printed when no file argument was given; it ends without a line feed.
inline constexpr char kUsageText[] =
    "\n<< .BMP to KISS/GS's .CEL converter Ver 2.2 >> by NUBO\n"
    " usage: ZARN options filename\n"
    "   options\n"
    "      /Cn : Cange Background color to n(0-255)\n"
    "      /F  : FIX Left-Up corner mode.\n"
    "      /I  : Display .bmp information.\n"
    "\n"
    "      /2  : Kiss Ver2.24 compatible format\n"
    "      /4 or /8 : KiSS/GS format [ default]\n"
    "   filename : source .BMP file";

// Takes the source path.
inline constexpr char kNotFoundFormat[] = "File '%s' not found.\n";
// Takes the path of the file that could not be opened or created.
inline constexpr char kOpenErrorFormat[] = "File '%s' open error\n";

inline constexpr char kWidthTooBig[] = " The width of source file is too big.\n";
inline constexpr char kPreScanLine[] = "\n --- pre scaning bitmap.\n";
// Takes the label of the output mode.
inline constexpr char kDestinationFormat[] = " Distination.CEL file is KiSS%s color type.\n";
inline constexpr char kBackgroundOutOfRange[] = " Background color out of range error.\n";
// Takes the background index.
inline constexpr char kBackgroundFormat[] = " Bakcground color is %d\n";
inline constexpr char kCornerWarning[] = ":WORNING: Left-top corner is not background color.\n";

// The three reasons for a crop box without a single pixel.
inline constexpr char kTopDownBitmap[] = " Top-down bitmap is not supported.\n";
inline constexpr char kEmptyBitmap[] = " The source bitmap is empty.\n";
inline constexpr char kNoPixelDiffers[] = " No pixel differs from the background color.\n";

inline constexpr char kCellSizeOver[] = "CEL SIZE OVER error\n";
inline constexpr char kV224SizeOver[] = "KiSS v2.24 format does not suport over 640*400 size cell.\n";
inline constexpr char kConvertError[] = " File convert error\n";
// After the convert error, when the cell was being written in place: takes
// its path.
inline constexpr char kOldContentsLostFormat[] = "File '%s' old contents are lost\n";
// The file ends before the picture's pixel rows do, or a read of them fails.
inline constexpr char kPixelReadError[] = " File read error\n";

// Labels of the output modes for the destination line.
inline constexpr char kLabelV224[] = " v2.24 compatible 16";
inline constexpr char kLabelGs4[] = "/GS : 4bit/pix. 16";
inline constexpr char kLabelGs8[] = "/GS : 8bit/pix. 256";

// Bitmap report: source path in capitals; width, height, bits, colour label;
// header kind label.
inline constexpr char kBitmapReportName[] = "\n\n--- BMP file information ---\n filename = %s\n";
inline constexpr char kBitmapReportSize[] =
    "   Width       = %d\n   Height      = %d\n   Pixel size  = %d bit ( %s colors )\n";
inline constexpr char kBitmapReportKind[] = "   %s type Bitmap data.\n\n";

// Cell report: left, top, right, bottom, width, height, pixel count + 32;
// then, with the fix-corner flag, the offset.
inline constexpr char kCellReportBox[] =
    "--- CEL file information ---\n   ( %d, %d )-( %d, %d )\n     SIZE ( %d, %d ) : %ld\n";
inline constexpr char kCellReportOffset[] = "     OFST ( %d, %d )\n";

inline constexpr char kComplete[] = "\n[ COMPLETE ]\n";
inline constexpr char kAbort[] = "\n[ ABORT ]\n";

}  // namespace kiss::cellconv

#endif  // KISS_CELLCONV_MESSAGES_H_
