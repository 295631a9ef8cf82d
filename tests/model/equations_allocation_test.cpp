// A model evaluation in the steady state allocates nothing: the integrators call it thousands
// of times per job. This file replaces the global allocation functions of model_tests with
// counting ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "model/equations.h"
#include "model_fixture.h"

namespace {
std::size_t allocations = 0;
}

void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vemtor {
namespace {

TEST(Equations, SteadyStateEvaluationsDoNotAllocate) {
  RunContext ctx = testing::contextWithLight({1.0, 0.5});
  for (double t = 12; t <= 240; t += 12) ctx.LD_DEF.appendRow({t, t / 12 - 2 * (int(t) / 24), 0.5});
  ctx.TEMP_DEF.appendRow({0, 20});
  ctx.TEMP_DEF.appendRow({100, 25});
  ctx.HAS_TEMP = 1;
  ctx.PARAM_PET = {{12, 24, 36, 0.5, 'f'}, {30, 50, 10, 1, 'p'}};
  for (int c : {1, 2, 3, 17, 38, 39, 55, 71, 0}) ctx.OPREQUIRED.push_back(c);
  const std::vector<double> y = testing::exampleStates();
  std::vector<double> dydt;
  equations(ctx, 0, y, dydt);  // first call sizes the reused vectors

  const std::size_t probe = allocations;
  {
    std::vector<double> counted(3);
    (void)counted;
  }
  ASSERT_EQ(allocations, probe + 1) << "the counting allocator is not in use";

  const std::size_t before = allocations;
  for (double t = 0; t < 240; t += 0.37) equations(ctx, t, y, dydt);
  for (double t = 240; t > 0; t -= 5.1) equations(ctx, t, y, dydt);
  EXPECT_EQ(allocations - before, 0u);
}

}  // namespace
}  // namespace vemtor
