#pragma once
// The files of one job's output, put in place all together or not at all: each is written and
// closed under its temporary name first; only then is every name checked and every file renamed
// into place. After a failure every name of the set holds what it held before: the earlier file,
// or nothing.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "output/result_file.h"

namespace vemtor {

class ResultSet {
 public:
  // Makes a second name for a file without following a link at `from` (linkat(2) without
  // AT_SYMLINK_FOLLOW); fails with errno set when `to` exists.
  using LinkFunction = int (*)(const char* from, const char* to);
  static int linkNoFollow(const char* from, const char* to);
  // True when `user` may not replace or remove `file` in `directory`: the directory has the
  // sticky bit and neither it nor the file is the user's (and the user is not root).
  static bool stickyForbids(const struct stat& directory, const struct stat& file, uid_t user);

  // `rename` puts each file in place and `link` keeps the earlier file of its name until the
  // set is in place: the system's, but for tests.
  explicit ResultSet(ResultFile::RenameFunction rename = std::rename,
                     LinkFunction link = linkNoFollow)
      : rename_(rename), link_(link) {}
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;
  // Temporary files of a set that was not committed are removed.
  ~ResultSet() = default;

  // Starts the next file of the set; the one before must be closed by then.
  ResultFile& add(std::string name, NumberFormat format = NumberFormat::Fixed6,
                  std::string kind = "result file");

  // Checks that no name of the set is taken by a directory, then renames every file into
  // place, in the order they were added. A file or link that has the name of a file but the
  // last is first kept under a new backup name beside it ("NAME.<random>.bak"): a second link
  // where one can be made, else it is renamed there. When a step fails, the backups are renamed
  // back over their names, the names that had no earlier file are removed, the temporary files
  // are removed, and the error names the file and the reason; a backup that cannot be put back
  // stays, and the error names it. After success the backups are removed.
  void commit();

 private:
  // The earlier file of a name while the set is put in place.
  struct Backup {
    std::string name;     // empty: none was kept
    bool linked = false;  // a second link: the earlier file still has its own name too
  };
  Backup keepEarlier(ResultFile& file);
  // Puts back the earlier files of the names of files_[0, backups.size()), of which the first
  // `placed` are in place; returns what could not be undone, for the message.
  std::string rollBack(const std::vector<Backup>& backups, std::size_t placed);

  ResultFile::RenameFunction rename_;
  LinkFunction link_;
  std::vector<std::unique_ptr<ResultFile>> files_;
};

}  // namespace vemtor
