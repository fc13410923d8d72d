#include "preview/celtopng.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "common/console.h"
#include "common/host_file.h"
#include "common/terminal.h"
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

void Complain(const std::string& text) {
  // The text holds names as typed or found: on a terminal no control byte
  // of theirs reaches it.
  const std::string line = std::string(kProgramName) + ": " + ShownNameOnError(text) + "\n";
  std::fputs(line.c_str(), stderr);
}

int Report(const Problem& problem) {
  Complain(problem.name.empty() ? problem.what : problem.name + ": " + problem.what);
  if (!problem.usage) return kFailure;
  std::fputs(kTryHelp, stderr);
  return kUsageFailure;
}

// Writes lines of `text` to standard output; false when it or the close
// failed.
bool WriteToStandardOutput(const std::string& text) {
  const std::unique_ptr<File> out = File::OpenStandardOutputText();
  const bool written = out != nullptr && out->Write(text.data(), text.size());
  return out != nullptr && out->Close() && written;
}

// True when writing `outputPath` would replace one of the files drawn.
bool IsAnInput(const std::string& outputPath, const Inputs& inputs) {
  const auto same = [&](const std::string& path) {
    std::error_code error;
    return std::filesystem::equivalent(outputPath, path, error);
  };
  for (const PaletteInput& palette : inputs.palettes) {
    if (same(palette.hostPath)) return true;
  }
  for (const CellInput& cell : inputs.cells) {
    if (same(cell.hostPath)) return true;
  }
  return false;
}

int Run(const Options& options) {
  Inputs inputs;
  Problem problem;
  for (const std::string& name : options.files) {
    if (!ReadInput(name, options.scale, inputs, problem)) return Report(problem);
  }
  const bool toStandardOutput = options.terminal || options.output == "-";
  std::string outputPath;
  if (options.output && !toStandardOutput) {
    outputPath = *options.output;
  } else if (!toStandardOutput) {
    outputPath =
        DefaultOutputName(inputs.cells.empty() ? inputs.palettes.front().hostPath : inputs.cells.front().hostPath);
  }
  const std::string outputName = toStandardOutput ? kStandardOutput : outputPath;

  Picture picture;
  if (inputs.cells.empty()) {
    if (!DrawSwatches(inputs, options.background, options.scale, outputName, picture, problem)) {
      return Report(problem);
    }
  } else {
    if (!CheckSet(inputs, options.set, problem)) return Report(problem);
    if (!DrawCells(inputs, options.set, options.background, options.scale, outputName, picture, problem)) {
      return Report(problem);
    }
  }
  if (options.scale > 1) picture = ScalePicture(picture, options.scale);

  if (options.terminal) {
    const std::uint32_t step = SamplingStep(picture.width, StandardOutputTerminalColumns());
    if (!WriteToStandardOutput(DrawOnTerminal(picture, step, options.background))) {
      return Report({outputName, kStandardOutputFailed});
    }
    return 0;
  }
  if (toStandardOutput) {
    const std::unique_ptr<File> out = File::OpenStandardOutput();
    if (out == nullptr || !WritePng(picture, *out)) return Report({outputName, kStandardOutputFailed});
    return 0;
  }
  if (IsAnInput(outputPath, inputs)) return Report({outputName, kOutputIsInput});
  const std::unique_ptr<File> out = File::OpenHostPath(outputPath, File::Mode::kReplaceWhole);
  if (out == nullptr) return Report({outputName, kCannotCreate});
  if (!WritePng(picture, *out)) return Report({outputName, kWriteFailed});
  return 0;
}

}  // namespace

std::string DefaultOutputName(const std::string& inputPath) {
  return std::filesystem::path(inputPath).replace_extension(".png").string();
}

int Main(std::span<const std::string_view> args) {
  Options options;
  std::string error;
  // Help and version go out as the pictures do, so that a failed write is
  // told and ends with status 1 like any other.
  switch (ParseCommandLine(args, options, error)) {
    case CommandLine::kHelp:
      return WriteToStandardOutput(kUsage) ? 0 : Report({kStandardOutput, kStandardOutputFailed});
    case CommandLine::kVersion:
      return WriteToStandardOutput(std::string(kProgramName) + " (kiss_tools) " + KISS_VERSION + "\n")
                 ? 0
                 : Report({kStandardOutput, kStandardOutputFailed});
    case CommandLine::kUsageError: return Report({{}, error, true});
    case CommandLine::kRun: break;
  }
  try {
    return Run(options);
  } catch (const std::bad_alloc&) {
    return Report({{}, kOutOfMemory});
  }
}

}  // namespace kiss::preview
