#pragma once
// The bundled example jobs (examples/<name>) loaded for in-process benchmarks, with the loaders
// that the tests measure against the references: the run context as the input readers leave
// it, the initial state, and the context with its result tables reserved as a job's would be.
#include <string>
#include <vector>

#include "../tests/integration/example_reference.h"

namespace bench {

using vemtor::testing::exampleContext;
using vemtor::testing::exampleInitialState;

struct ExampleJob {
  vemtor::RunContext ctx;
  std::vector<double> y0;
};

// The example ready to integrate over [0, hours], its result tables reserved for the rows of
// a run at MaxStep 1 with a few rejected steps.
inline ExampleJob prepareJob(const std::string& example, double hours) {
  ExampleJob e{exampleContext(example), exampleInitialState(example)};
  vemtor::RunContext& ctx = e.ctx;
  const std::size_t rows = static_cast<std::size_t>(hours * 50 / 24);
  ctx.RESULTS = vemtor::Matrix(rows, ctx.OPREQUIRED.size());
  ctx.TIME_POINTS = vemtor::Matrix(rows, 1);
  ctx.LD_CYCLE = vemtor::Matrix(rows, static_cast<std::size_t>(ctx.HAS_LD));
  return e;
}

}  // namespace bench
