// Who else has a file open, on a Linux host: what a rewrite of a list asks before it reads the
// list and after it has renamed the new list over it, so that a board still writing to the old
// list is waited for and nothing it wrote is left behind.
//
// A write lease answers first, in one call: granted, nobody else has the file open at all. Only
// when it is refused are the processes looked through, as fuser(1) does: each one's open files
// (/proc/PID/fd, with the open flags from /proc/PID/fdinfo) and its mappings (/proc/PID/maps),
// compared by device and inode. A process the run may not look into (another user's, when the
// run is not root) is not seen.
#pragma once

#include <string>
#include <vector>

namespace tik {

// What the one-call question told of the open file `fd`.
enum class LeaseAnswer {
  kNobody,   // granted (and let go at once): no other process has the file open
  kRefused,  // someone has it open, reading or writing: look through the processes
  kUnknown,  // no leases here (another owner's file, a file system without them)
};

// Asks for a write lease on `fd` and gives it back at once: a held lease would keep the board's
// next open of the file waiting. The lease-break signal such an open sends is ignored from the
// first call on.
LeaseAnswer AskWriteLease(int fd);

// Takes a write lease on `fd` and keeps it: until `ReleaseLease`, another process's open of the
// file waits (at most the system's lease-break time). For a write that must not land inside a
// line another process is writing. Answers as `AskWriteLease`.
LeaseAnswer TakeWriteLease(int fd);
void ReleaseLease(int fd);

// A process that has a file open for writing, or mapped shared and writable.
struct FileWriter {
  long pid = 0;
  std::string command;  // its name from /proc/PID/comm, or empty
};

// The processes other than this one that hold the file `device`/`inode` open for writing or
// mapped shared and writable; a process that only reads it is none of them.
std::vector<FileWriter> FindWriters(unsigned long long device, unsigned long long inode);

// "process 123 (dosemu), process 456": the writers as a standard-error line names them.
std::string NameWriters(const std::vector<FileWriter>& writers);

}  // namespace tik
