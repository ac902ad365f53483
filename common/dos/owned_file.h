// An open file that closes itself when the code holding it is left by a stop (an error stop, a
// break, out of memory), so that no run inside a longer-lived process keeps a list open. A close
// whose result matters, or that must come before an erase or a rename, is made with `Close`.
#pragma once

#include "common/dos/dos_files.h"

namespace tik {

class OwnedFile {
 public:
  OwnedFile(DosFiles& files, FileHandle file) : files_(files), file_(file) {}
  explicit OwnedFile(DosFiles& files) : OwnedFile(files, -1) {}
  // Passive, as a close on unwind: a file left open by a stop has nothing left worth telling.
  ~OwnedFile() {
    if (file_ >= 0) files_.Close(file_);
  }
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;

  FileHandle get() const { return file_; }
  bool is_open() const { return file_ >= 0; }
  // Takes charge of `file`, which must be the only file held.
  void Reset(FileHandle file) { file_ = file; }
  // Closes the file now; its result is the close's (kOk when nothing was open). A close that
  // stops the run before it is done leaves the file to the unwind.
  DosStatus Close() {
    if (file_ < 0) return kOk;
    DosStatus closed = files_.Close(file_);
    file_ = -1;
    return closed;
  }
  // Hands the file over to a caller that closes it; this handle no longer does.
  FileHandle Release() {
    const FileHandle file = file_;
    file_ = -1;
    return file;
  }

 private:
  DosFiles& files_;
  FileHandle file_;
};

}  // namespace tik
