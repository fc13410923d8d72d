// console_keys: runs a Windows console program with the console as its
// standard input and types keys into that console at given points of the
// dialogue, for the tests of a program's console question under wine.
//
//   console_keys STEP... -- PROGRAM [ARG...]
//
// Steps, done in order once the program has started:
//   --after TEXT   wait until the program's standard output holds TEXT (after
//                  what the previous --after found), then wait 300 ms more so
//                  that the program is waiting for its keys
//   --type KEYS    type KEYS into the console (WriteConsoleInputW into
//                  CONIN$), each a key press and release; "\r" is Enter
//   --mode         write "console mode: line L echo E" with 1 or 0 to
//                  standard error
//   --ctrl-c       send Ctrl-C to the console (GenerateConsoleCtrlEvent)
// The program's standard output is passed on unchanged to ours; its exit code
// ends this program too, after "console mode: ..." once more and
// "exit code: 0xX" on standard error. Standard input of console_keys must be
// a console (under wine: a terminal).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex outputLock;
std::string output;  // everything the program wrote so far
bool outputEnded = false;

BOOL WINAPI KeepRunning(DWORD) { return TRUE; }  // Ctrl-C is for the program

void CopyOutput(HANDLE pipe) {
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    ::_write(1, buffer, got);
    const std::lock_guard<std::mutex> lock(outputLock);
    output.append(buffer, got);
  }
  const std::lock_guard<std::mutex> lock(outputLock);
  outputEnded = true;
}

// Waits until the output from `from` on holds `text`; returns where it ends,
// or std::string::npos when the output ended without it or 20 s passed.
std::size_t WaitFor(const std::string& text, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      const std::lock_guard<std::mutex> lock(outputLock);
      const std::size_t at = output.find(text, from);
      if (at != std::string::npos) return at + text.size();
      if (outputEnded) return std::string::npos;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::string::npos;
}

bool TypeKeys(HANDLE console, const std::string& keys) {
  std::vector<INPUT_RECORD> records;
  for (const char key : keys) {
    const wchar_t character = static_cast<unsigned char>(key);
    const SHORT scan = ::VkKeyScanW(character);
    for (const BOOL down : {TRUE, FALSE}) {
      INPUT_RECORD record{};
      record.EventType = KEY_EVENT;
      record.Event.KeyEvent.bKeyDown = down;
      record.Event.KeyEvent.wRepeatCount = 1;
      record.Event.KeyEvent.wVirtualKeyCode = key == '\r' ? VK_RETURN : static_cast<WORD>(scan & 0xFF);
      record.Event.KeyEvent.uChar.UnicodeChar = character;
      records.push_back(record);
    }
  }
  DWORD written = 0;
  return ::WriteConsoleInputW(console, records.data(), static_cast<DWORD>(records.size()), &written) &&
         written == records.size();
}

void ShowMode(HANDLE console) {
  DWORD mode = 0;
  ::GetConsoleMode(console, &mode);
  std::fprintf(stderr, "console mode: line %d echo %d\n", (mode & ENABLE_LINE_INPUT) != 0,
               (mode & ENABLE_ECHO_INPUT) != 0);
  std::fflush(stderr);
}

// Quotes one argument for the command line the program parses back.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  ::_setmode(1, _O_BINARY);
  int split = 1;
  while (split < argc && std::strcmp(argv[split], "--") != 0) ++split;
  if (split + 1 >= argc) {
    std::fprintf(stderr, "usage: console_keys STEP... -- PROGRAM [ARG...]\n");
    return 2;
  }
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE console = ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherited, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) {
    std::fprintf(stderr, "console_keys: no console\n");
    return 2;
  }
  ::SetConsoleCtrlHandler(KeepRunning, TRUE);
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return 2;
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  std::string commandLine;
  for (int i = split + 1; i < argc; ++i) commandLine += (i > split + 1 ? " " : "") + Quoted(argv[i]);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = console;
  startup.hStdOutput = writeEnd;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "console_keys: cannot start %s (%lu)\n", argv[split + 1], ::GetLastError());
    return 2;
  }
  ::CloseHandle(writeEnd);
  std::thread copier(CopyOutput, readEnd);

  int status = 0;
  std::size_t seen = 0;
  for (int i = 1; i < split && status == 0; ++i) {
    const std::string step = argv[i];
    if (step == "--after" && i + 1 < split) {
      seen = WaitFor(argv[++i], seen);
      if (seen == std::string::npos) {
        std::fprintf(stderr, "console_keys: never saw \"%s\"\n", argv[i]);
        status = 3;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } else if (step == "--type" && i + 1 < split) {
      if (!TypeKeys(console, argv[++i])) status = 3;
    } else if (step == "--mode") {
      ShowMode(console);
    } else if (step == "--ctrl-c") {
      if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) status = 3;
    } else {
      std::fprintf(stderr, "console_keys: unknown step %s\n", step.c_str());
      status = 2;
    }
  }
  if (status != 0) ::TerminateProcess(process.hProcess, 99);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  copier.join();
  DWORD exitCode = 0;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  ShowMode(console);
  std::fprintf(stderr, "exit code: 0x%lX\n", exitCode);
  return status != 0 ? status : static_cast<int>(exitCode & 0xFF);
}
