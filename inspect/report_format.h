// The formatting of the inspector's reports, which print a few numbers and
// names for every file of a directory: the conversions the report texts use
// ('%', an optional '-', a width, and s, d or lld, and "%%") are written
// directly, exactly as printf writes them. No other conversion is written: a
// '%' that begins one is copied as it stands and takes no argument, so a new
// report text keeps to these.
#ifndef KISS_INSPECT_REPORT_FORMAT_H_
#define KISS_INSPECT_REPORT_FORMAT_H_

#include <string>

namespace kiss::inspect {

// Appends `format`, formatted like printf within the conversions above, to
// `out`.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace kiss::inspect

#endif  // KISS_INSPECT_REPORT_FORMAT_H_
