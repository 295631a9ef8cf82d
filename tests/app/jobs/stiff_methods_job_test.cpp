// The stiff example job run by the real program with "ode23s", "ode23t" and "ode23tb": the job
// succeeds, every output point is recorded, and the states at the end agree with the reference.
#include <gtest/gtest.h>

#include <string>

#include "app/jobs/example_job.h"

namespace {

class StiffMethodJob : public ::testing::TestWithParam<std::string> {};

TEST_P(StiffMethodJob, RecordsEveryPointAndEndsNearTheReference) {
  jobs::expectExampleJobEndsNearTheReference({"stiff", GetParam(), "1e-4", "1e-7", true});
}

INSTANTIATE_TEST_SUITE_P(Methods, StiffMethodJob, ::testing::Values("ode23s", "ode23t", "ode23tb"));

}  // namespace
