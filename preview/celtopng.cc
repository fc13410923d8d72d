/*
 * Turns the parsed command line into a picture and an exit status. Main hands the options to Run,
 * which tells a lone configuration from a list of cells and palettes. Each branch reads and checks
 * its inputs, builds a row source over them and passes it to Emit, which draws its rows to the
 * terminal, standard output or a PNG file. Faults travel as a Problem to Report, whose return
 * value becomes the exit status.
 */
#include "preview/celtopng.h"

#include <cstdio>
#include <new>
#include <optional>

#include "common/console.h"
#include "common/host_file.h"
#include "common/terminal.h"
#include "preview/doll_drawing.h"
#include "preview/drawing.h"
#include "preview/inputs.h"
#include "preview/messages.h"
#include "preview/options.h"
#include "preview/png_writer.h"
#include "preview/terminal_drawing.h"

#ifndef KISS_VERSION
#define KISS_VERSION "unknown"
#endif

namespace kiss::preview {
namespace {

constexpr int kFailure = 1;
constexpr int kUsageFailure = 2;

// Tells the problem and gives the exit status for it, so callers can return the call directly. A
// problem without a name is told by its text alone; a usage problem also gets the help hint and
// status 2 instead of 1.
int Report(const Problem& problem) {
  Complain(kProgramName, problem.name.empty() ? problem.what : problem.name + ": " + problem.what);
  if (!problem.usage) return kFailure;
  std::fputs(kTryHelp, stderr);
  return kUsageFailure;
}

// True when writing `outputPath` would replace one of `inputs`.
bool IsAnInput(const std::string& outputPath, const std::vector<std::string>& inputs) {
  for (const std::string& path : inputs) {
    if (SameEntry(outputPath, path)) return true;
  }
  return false;
}

// Where a run's picture goes, and the files it was drawn from.
struct Output {
  std::string path;  // empty for standard output
  std::string name;  // in messages
  std::vector<std::string> inputs;
};

Output ChooseOutput(const Options& options, const std::string& namedAfter, std::vector<std::string> inputs) {
  // The terminal wins over an output name. Without an output option the comparison with "-" is
  // false, and the name is made from `namedAfter`.
  const bool toStandardOutput = options.terminal || options.output == "-";
  Output output;
  // The path stays empty for standard output, which is how Emit recognises it.
  if (!toStandardOutput) output.path = options.output ? *options.output : DefaultOutputName(namedAfter);
  output.name = toStandardOutput ? kStandardOutput : output.path;
  output.inputs = std::move(inputs);
  return output;
}

// Sends the picture where the options say: the terminal, standard output,
// or a file, which is created only now, every input read and checked.
int Emit(const Options& options, PictureRows& picture, const Output& output) {
  // Declared out here because `rows` may refer to it until the picture is out. At scale 1 it stays
  // empty and the picture is used directly.
  std::optional<ScaledRows> scaled;
  if (options.scale > 1) scaled.emplace(picture, options.scale);
  PictureRows& rows = scaled ? static_cast<PictureRows&>(*scaled) : picture;
  if (options.terminal) {
    // The step comes from the scaled width, so a larger scale is taken into account when fitting
    // the terminal's columns.
    const std::uint32_t step = SamplingStep(rows.Width(), StandardOutputTerminalColumns());
    const std::unique_ptr<File> out = File::OpenStandardOutputText();
    if (out == nullptr || !DrawOnTerminal(rows, step, options.background, *out)) {
      return Report({output.name, kStandardOutputFailed});
    }
    return 0;
  }
  if (output.path.empty()) {
    const std::unique_ptr<File> out = File::OpenStandardOutput();
    if (out == nullptr || !WritePng(rows, *out)) return Report({output.name, kStandardOutputFailed});
    return 0;
  }
  // This must come before the file is opened for replacing: once the new picture took the name,
  // the input would be gone.
  if (IsAnInput(output.path, output.inputs)) return Report({output.name, kOutputIsInput});
  const std::unique_ptr<File> out = File::OpenHostPath(output.path, File::Mode::kReplaceWhole);
  if (out == nullptr) return Report({output.name, kCannotCreate});
  if (!WritePng(rows, *out)) return Report({output.name, kWriteFailed});
  return 0;
}

// A configuration, the only file of the run.
int RunDoll(const Options& options) {
  const std::string& name = options.files.front();
  Doll doll;
  Problem problem;
  // The set is checked only after a successful read, because the check looks into the
  // configuration and its palettes.
  if (!ReadDoll(name, FindHostPath(name), doll, problem) || !CheckDollSet(doll, options.set, problem)) {
    return Report(problem);
  }
  // Gathers the configuration and all files it names, so that none of them can be chosen as the
  // output.
  std::vector<std::string> inputs = {doll.hostPath};
  for (const PaletteInput& palette : doll.palettes) inputs.push_back(palette.hostPath);
  for (const CellInput& cell : doll.cells) inputs.push_back(cell.hostPath);
  const Output output = ChooseOutput(options, doll.hostPath, std::move(inputs));
  // The size test follows the choice of output because its message is told under the output's
  // name.
  if (!PictureFits(doll.config.width, doll.config.height, options.scale, problem.what)) {
    return Report({output.name, problem.what});
  }
  DollRows rows(doll, options.set);
  return Emit(options, rows, output);
}

// True when the file `name` is a configuration, by its name or its content.
bool IsConfiguration(const std::string& name) {
  std::uint64_t size = kUnknownSize;
  std::string what;
  // A file that cannot be opened counts as no configuration. The reason left in `what` is dropped,
  // and the name goes on to ReadInput.
  const std::unique_ptr<File> file = OpenInput(FindHostPath(name), size, what);
  if (file == nullptr) return false;
  return Recognise(ReadHead(*file), name, what) == FileKind::kConfiguration;
}

int Run(const Options& options) {
  for (const std::string& name : options.files) {
    if (!IsConfiguration(name)) continue;
    if (options.files.size() > 1) return Report({{}, kConfigurationNotAlone, true});
    return RunDoll(options);
  }
  Inputs inputs;
  Problem problem;
  for (const std::string& name : options.files) {
    if (!ReadInput(name, options.scale, inputs, problem)) return Report(problem);
  }
  std::vector<std::string> paths;
  // The paths are copied, since `inputs` is still needed for drawing.
  for (const PaletteInput& palette : inputs.palettes) paths.push_back(palette.hostPath);
  for (const CellInput& cell : inputs.cells) paths.push_back(cell.hostPath);
  // The picture is named after the first cell, or the first palette when there are no cells; one
  // of the two lists must hold something.
  const Output output =
      ChooseOutput(options, inputs.cells.empty() ? inputs.palettes.front().hostPath : inputs.cells.front().hostPath,
                   std::move(paths));

  if (inputs.cells.empty()) {
    std::uint32_t height = 0;
    if (!PlanSwatches(inputs, options.scale, output.name, height, problem)) return Report(problem);
    SwatchRows rows(inputs, height);
    return Emit(options, rows, output);
  }
  CellCanvas canvas;
  // The tests stop at the first failure, so `problem` describes that one. PlanCellCanvas also
  // fills `canvas`, which CellRows needs below.
  if (!CheckSet(inputs, options.set, problem) || !PlanCellCanvas(inputs, options.scale, output.name, canvas, problem) ||
      !CheckCellIndices(inputs, problem)) {
    return Report(problem);
  }
  CellRows rows(inputs, options.set, options.background, canvas);
  return Emit(options, rows, output);
}

}  // namespace

std::string DefaultOutputName(const std::string& inputPath) {
  // The view covers the tail of `inputPath`, so cutting off its length leaves the directory: for
  // "p/body.CEL", 10 - 8 keeps "p/".
  const std::string_view name = HostFileName(inputPath);
  return inputPath.substr(0, inputPath.size() - name.size()) + std::string(HostStem(name)) + "-preview.png";
}

int Main(std::span<const std::string_view> args) {
  Options options;
  std::string error;
  // Help and version go out as the pictures do, so that a failed write is
  // told and ends with status 1 like any other.
  switch (ParseCommandLine(args, options, error)) {
    case CommandLine::kHelp:
      return WriteStandardOutputText(kUsage) ? 0 : Report({kStandardOutput, kStandardOutputFailed});
    case CommandLine::kVersion:
      return WriteStandardOutputText(std::string(kProgramName) + " (kiss_tools) " + KISS_VERSION + "\n")
                 ? 0
                 : Report({kStandardOutput, kStandardOutputFailed});
    case CommandLine::kUsageError: return Report({{}, error, true});
    case CommandLine::kRun: break;
  }
  // Running out of memory while reading or drawing ends with a message and status 1 instead of an
  // uncaught exception.
  try {
    return Run(options);
  } catch (const std::bad_alloc&) {
    return Report({{}, kOutOfMemory});
  }
}

}  // namespace kiss::preview
