#include "output/result_set.h"

#include <sys/stat.h>

#include <cstdio>

namespace vemtor {

ResultFile& ResultSet::add(std::string name, NumberFormat format, std::string kind) {
  files_.push_back(std::make_unique<ResultFile>(std::move(name), format, std::move(kind)));
  return *files_.back();
}

void ResultSet::commit() {
  // A directory is the one thing a rename cannot replace; find it before anything moves.
  for (const auto& f : files_) {
    struct stat st {};
    if (::lstat(f->name().c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      f->failWith("a directory has that name");
  }
  std::size_t placed = 0;
  try {
    for (; placed < files_.size(); ++placed) files_[placed]->place(rename_);
  } catch (...) {
    for (std::size_t k = 0; k < placed; ++k) std::remove(files_[k]->name().c_str());
    throw;
  }
  files_.clear();
}

}  // namespace vemtor
