#pragma once
// The model data reader on a job of model "m" whose file `name` holds the fuzzer's bytes and
// whose other required files are small and valid.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "input/model_data.h"

namespace fuzz {

struct ModelDataRead {
  vemtor::RunContext ctx;
  std::vector<double> states;
  bool ok = false;
};

inline ModelDataRead readModelDataWith(const std::string& name, std::string_view content) {
  enterScratchDir();
  for (const char* optional : {"LD.txt", "Temp.txt", "Vern.txt"}) std::remove(optional);
  writeFile("m.ops", "1\n2\n");
  writeFile("Params.txt", "1 2 3\n");
  writeFile("States.txt", "0.5\n");
  writeFile(name, content);
  ModelDataRead r;
  r.ok = readsOrReports([&] { r.states = vemtor::readModelData(r.ctx, "m"); });
  // A file read to its end is consumed; one that failed stays for the user to see.
  if (name != "m.ops") require(exists(name) != r.ok, "consumed exactly when read");
  return r;
}

inline std::vector<double> column(const vemtor::Matrix& m, std::size_t c) {
  std::vector<double> out;
  for (std::size_t r = 1; r <= m.rows(); ++r) out.push_back(m.at(r, c));
  return out;
}

inline void requireFinite(const std::vector<double>& v, const char* what) {
  for (double x : v) require(std::isfinite(x), what);
}

inline void requireNonDecreasing(const std::vector<double>& t) {
  for (std::size_t i = 1; i < t.size(); ++i) require(t[i - 1] <= t[i], "times do not decrease");
}

}  // namespace fuzz
