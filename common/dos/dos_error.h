// DOS error numbers as the programs report them, the outcome of a file operation with what
// failed, and the input/output error stop.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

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
  bool operator==(const CodeAddress&) const = default;
};

// What a failed file operation was, for the sysop. It travels with the code of the failure in
// the operation's outcome, so the error stop names the operation that failed, and no other.
struct IoFailure {
  std::string operation{};  // "open", "create", "read", "write", "erase", "link", ...
  std::string dos_name{};   // the name as the program gave it
  std::string host_path{};  // where it led on the host; empty when it reached no host path
  // For a link: the new name, and where it led.
  std::string dos_target{};
  std::string host_target{};
  std::string reason{};  // the system's reason, in its own words
};

// The outcome of a file operation that gives no value: `kOk`, or the DOS code of its failure and
// what failed. Made from a code alone, it tells nothing more than the code.
struct DosStatus {
  DosStatus(int code = kOk, IoFailure what = {}) : error(code), failure(std::move(what)) {}
  int error;
  IoFailure failure;  // empty unless the operation failed and the file services told what
  bool ok() const { return error == kOk; }
};

// A value, or the DOS code of the failure that prevented it and what failed.
template <class T>
struct DosResult {
  DosResult() = default;
  DosResult(T got, int code = kOk, IoFailure what = {})
      : value(std::move(got)), error(code), failure(std::move(what)) {}
  // `failed` with `got` (a handle of -1, say) as the value.
  DosResult(T got, DosStatus failed)
      : value(std::move(got)), error(failed.error), failure(std::move(failed.failure)) {}
  T value{};
  int error = kOk;
  IoFailure failure{};
  bool ok() const { return error == kOk; }
};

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

// Throws `IoErrorStop`, with what failed, when the operation did not succeed.
void CheckIo(const DosStatus& status, CodeAddress at);
template <class T>
void CheckIo(const DosResult<T>& result, CodeAddress at) {
  if (!result.ok()) throw IoErrorStop{result.error, at, result.failure};
}
// A bare code carries no account of what failed: pass the operation's outcome instead.
void CheckIo(int code, CodeAddress at) = delete;

}  // namespace tik
