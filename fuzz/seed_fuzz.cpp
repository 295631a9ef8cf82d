// The seed of a limit-cycle refinement: "Time.txt" gives finite numbers, "Data.txt" whole
// groups of the job's output count. The first byte chooses that count.
#include "fuzz_support.h"
#include "integration/limit_cycle_seed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t numOps = data[0] % 8;
  const std::string_view text = fuzz::asText(data + 1, size - 1);
  fuzz::enterScratchDir();
  fuzz::writeFile("Time.txt", text);
  fuzz::writeFile("Data.txt", text);
  fuzz::readsOrReports([] {
    for (double t : vemtor::readSeedTimes("Time.txt"))
      fuzz::require(std::isfinite(t), "seed times are finite");
  });
  fuzz::readsOrReports([&] {
    for (const std::vector<double>& row : vemtor::readSeedStates("Data.txt", numOps)) {
      fuzz::require(row.size() == numOps, "every seed row has one value per output");
      for (double v : row) fuzz::require(std::isfinite(v), "seed values are finite");
    }
  });
  return 0;
}
