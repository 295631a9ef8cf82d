// The example jobs run by the real program with the multistep methods, "ode15s" on the stiff
// example and "ode113" on the entrained one, at the jobs' tolerances with Refine 2: the job
// succeeds, every output point is recorded, and the states at the end agree with the reference.
#include <gtest/gtest.h>

#include <string>

#include "app/jobs/example_job.h"

namespace {

class MultistepJob : public ::testing::TestWithParam<jobs::ExampleJobCase> {};

TEST_P(MultistepJob, RecordsEveryPointAndEndsNearTheReference) {
  jobs::expectExampleJobEndsNearTheReference(GetParam());
}

// Steps across a light switch can be shorter than the six decimals of the time column.
INSTANTIATE_TEST_SUITE_P(
    Methods, MultistepJob,
    ::testing::Values(jobs::ExampleJobCase{"stiff", "ode15s", "1e-6", "1e-8", false},
                      jobs::ExampleJobCase{"entrained", "ode113", "1e-6", "1e-8", false}),
    [](const auto& info) { return info.param.solver; });

}  // namespace
