#pragma once
// The files of one job's output, put in place all together or not at all: each is written and
// closed under its temporary name first; only then is every name checked and every file renamed
// into place. After a failure no file of the set is in place.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "output/result_file.h"

namespace vemtor {

class ResultSet {
 public:
  // `rename` puts each file in place: the system's, but for tests.
  explicit ResultSet(ResultFile::RenameFunction rename = std::rename) : rename_(rename) {}
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;
  // Temporary files of a set that was not committed are removed.
  ~ResultSet() = default;

  // Starts the next file of the set; the one before must be closed by then.
  ResultFile& add(std::string name, NumberFormat format = NumberFormat::Fixed6,
                  std::string kind = "result file");

  // Checks that no name of the set is taken by a directory, then renames every file into
  // place, in the order they were added. When a rename fails, the files of the set already in
  // place are removed again, with the temporary files, and the error names the file.
  void commit();

 private:
  ResultFile::RenameFunction rename_;
  std::vector<std::unique_ptr<ResultFile>> files_;
};

}  // namespace vemtor
