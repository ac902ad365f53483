// DOS error numbers as the programs report them, and the input/output error stop.
#pragma once

#include <cstdint>
#include <string>

namespace tik {

// The codes a file service can fail with: DOS's own, the file layer's, and 150 plus a DOS
// critical-error code for disk and device failures.
enum DosCode : int {
  kOk = 0,
  // The file system does not offer the function asked for (a FAT partition keeps no hard links).
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  // Another run holds the lock of the directory.
  kLockViolation = 33,
  kReadError = 100,
  kWriteError = 101,
  // Not DOS's own 6 (invalid handle): that exit code already means the usage text was shown.
  kFileNotOpen = 103,
  // Out of memory: the toolkit's heap overflow.
  kHeapOverflow = 203,
};

// Where an error stop happened, printed as "SSSS:OOOO". Each call site that can stop the program
// owns one fixed address, so a sysop's bug report names the place.
struct CodeAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// What a failed file operation was, for the sysop: the file services note every failure they
// report, and the error stop takes the note along.
struct IoFailure {
  int code = kOk;
  std::string operation{};  // "open", "create", "read", "write", "erase", "rename", ...
  std::string dos_name{};   // the name as the program gave it
  std::string host_path{};  // where it led on the host; empty when it reached no host path
  // For a rename: the new name, and where it led.
  std::string dos_target{};
  std::string host_target{};
  std::string reason{};  // the system's reason, in its own words
};

// Keeps `failure` as the latest one, for the error stop or a message that follows it.
void NoteIoFailure(IoFailure failure);

// The latest failure noted when it is the one that gave `code`, and forgets it; else a failure
// holding only `code`.
IoFailure TakeIoFailure(int code);

// Thrown when a file operation or a console write fails where the program does not test the
// outcome itself. Caught only at the top of a program run, which prints `RuntimeErrorLine` and
// ends with `code` as the exit code.
struct IoErrorStop {
  int code;
  CodeAddress at;
  IoFailure failure{};  // what failed, as far as the file services told
};

// Thrown at a safe point after the user asked the program to stop (Ctrl-C, SIGTERM, SIGHUP).
struct BreakStop {};

// "Runtime error NNN at SSSS:OOOO." with NNN in exactly three digits.
std::string RuntimeErrorLine(const IoErrorStop& stop);

// What a DOS code means, in a few words ("access denied").
const char* DosCodeMeaning(int code);

// The standard-error line for an error stop: the code, the operation, the DOS name, the host
// path and the system's reason, as far as they are known.
std::string RuntimeErrorDiagnostic(const IoErrorStop& stop);

// Throws `IoErrorStop`, with the failure noted for `code`, when `code` is not `kOk`.
void CheckIo(int code, CodeAddress at);

}  // namespace tik
