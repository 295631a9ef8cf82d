#include "output/result_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "runtime/text/text_file.h"

namespace vemtor {

int ResultSet::linkNoFollow(const char* from, const char* to) {
  return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}

ResultFile& ResultSet::add(std::string name, NumberFormat format, std::string kind) {
  files_.push_back(std::make_unique<ResultFile>(std::move(name), format, std::move(kind)));
  return *files_.back();
}

bool ResultSet::stickyForbids(const struct stat& directory, const struct stat& file, uid_t user) {
  return (directory.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user &&
         directory.st_uid != user;
}

ResultSet::Backup ResultSet::keepEarlier(ResultFile& file) {
  const char* name = file.name().c_str();
  // In a directory with the sticky bit only the owner of a file (or of the directory) may
  // replace or remove it: the rename into place would fail, and a second link made here could
  // not be removed again. Such a name fails as its rename would, before anything is made.
  struct stat earlier {
  }, directory{};
  const std::string parent = std::filesystem::path(file.name()).parent_path().string();
  if (::lstat(name, &earlier) == 0 &&
      ::stat(parent.empty() ? "." : parent.c_str(), &directory) == 0 &&
      stickyForbids(directory, earlier, ::geteuid()))
    file.failWith(std::strerror(EPERM), "cannot put it in place");
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string backup = rt::siblingName(file.name(), ".bak");
    if (link_(name, backup.c_str()) == 0) return {backup, true};
    if (errno == EEXIST) continue;
    if (errno == ENOENT) return {};  // no earlier file
    // No second link here (a file system without them, a file of another user): the earlier
    // file moves to a new file of our own instead, and the name stays empty until its rename.
    const int fd =
        ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    ::close(fd);
    if (rename_(name, backup.c_str()) == 0) return {backup, false};
    const int err = errno;
    ::unlink(backup.c_str());
    if (err == ENOENT) return {};
    errno = err;
    break;
  }
  file.failWith(std::strerror(errno), "cannot keep the earlier file of that name");
}

std::string ResultSet::rollBack(const std::vector<Backup>& backups, std::size_t placed) {
  std::string undone;
  for (std::size_t k = backups.size(); k-- > 0;) {
    const std::string& name = files_[k]->name();
    const Backup& backup = backups[k];
    if (k >= placed && backup.linked) {
      ::unlink(backup.name.c_str());  // the name still holds the earlier file
    } else if (!backup.name.empty()) {
      if (rename_(backup.name.c_str(), name.c_str()) != 0)
        undone += " The earlier file \"" + name +
                  "\" could not be put back: " + std::strerror(errno) + "; it is kept as \"" +
                  backup.name + "\".";
    } else if (k < placed && ::unlink(name.c_str()) != 0 && errno != ENOENT) {
      undone +=
          " The new file \"" + name + "\" could not be removed: " + std::strerror(errno) + ".";
    }
  }
  return undone;
}

void ResultSet::commit() {
  // A directory is the one thing a rename cannot replace; find it before anything moves.
  for (const auto& f : files_) {
    struct stat st {};
    if (::lstat(f->name().c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      f->failWith("a directory has that name");
  }
  std::vector<Backup> backups;
  backups.reserve(files_.size());
  std::size_t placed = 0;
  try {
    for (; placed < files_.size(); ++placed) {
      // Nothing can fail after the last rename: its earlier file needs no backup.
      backups.push_back(placed + 1 < files_.size() ? keepEarlier(*files_[placed]) : Backup{});
      files_[placed]->place(rename_);
    }
  } catch (const std::exception& e) {
    const std::string undone = rollBack(backups, placed);
    files_.clear();  // removes the temporary files not put in place
    if (undone.empty()) throw;
    throw std::runtime_error(e.what() + undone);
  }
  for (const Backup& backup : backups)
    if (!backup.name.empty()) ::unlink(backup.name.c_str());
  files_.clear();
}

}  // namespace vemtor
