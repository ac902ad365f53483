#include "common/run/list_carry.h"

#include <algorithm>
#include <string>

#include "common/dos/text_file.h"

namespace tik {

namespace {

constexpr std::size_t kCarryBlock = 64 * 1024;

// The old list's bytes from `from` to `to`, read past the size it had when it was opened.
std::string ReadRange(DosFiles& files, FileHandle old_list, unsigned long long from,
                      unsigned long long to, CodeAddress read_site) {
  std::string bytes;
  while (from < to) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<unsigned long long>(to - from, kCarryBlock));
    const std::size_t had = bytes.size();
    bytes.resize(had + want);
    DosResult<std::size_t> got = files.ReadAt(old_list, from, bytes.data() + had, want);
    CheckIo(got, read_site);
    bytes.resize(had + got.value);
    // Cut since the size was taken: by nobody the run guards against; what is there is taken.
    if (got.value == 0) break;
    from += got.value;
  }
  return bytes;
}

}  // namespace

unsigned long long CarryLines(DosFiles& files, FileHandle old_list, unsigned long long to,
                              bool final, ListRewrite& job, CarryPoint& point,
                              const std::function<void(std::string_view)>& put,
                              CodeAddress read_site) {
  if (to <= point.from) return 0;
  const std::string bytes = ReadRange(files, old_list, point.from, to, read_site);
  std::string out;
  std::string line;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos) break;
    // A CR at the end may be the first half of a CR LF the board has not written yet.
    if (bytes[end] == '\r' && end + 1 == bytes.size() && !final) break;
    const bool cr = bytes[end] == '\r';
    const std::size_t next =
        cr && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? end + 2 : end + 1;
    const std::string_view read(bytes.data() + at, end - at);
    const bool fix = (job.fix_carried || point.fix_first) && (job.fix || job.fix_into) &&
                     (!job.may_change || job.may_change(read));
    point.fix_first = false;
    if (fix && job.fix) {
      line.assign(read);
      job.fix(line);
      out.append(line);
    } else if (fix && job.fix_into) {
      line.clear();
      out.append(job.fix_into(read, line) ? std::string_view(line) : read);
    } else {
      out.append(read);
    }
    out.append(cr ? kCrLf : kLf);
    at = next;
  }
  // A line the board has not ended: taken as it stands only at the end of the carry-over.
  if (final && at < bytes.size()) {
    out.append(bytes, at, std::string::npos);
    at = bytes.size();
  }
  if (!out.empty()) put(out);
  point.from += at;
  return at;
}

}  // namespace tik
