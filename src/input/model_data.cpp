#include "input/model_data.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "runtime/text/text_file.h"
#include "runtime/text/text_table.h"

namespace vemtor {

namespace {

std::string fileLine(const rt::InputFile& f, std::size_t line) {
  return rt::quoteText(f.name()) + ", line " + std::to_string(line);
}

// The numbers of the file up to the first text that is not a number; the rest of the file
// (a closing comment, say) is ignored. The model checks the count where it uses them.
std::vector<double> readLeadingNumbers(const std::string& name) {
  rt::InputFile f(name);
  return f.scanReals();
}

[[noreturn]] void rowLengthError(const rt::InputFile& f, std::size_t line, std::size_t got,
                                 std::size_t want) {
  throw std::runtime_error("Cannot read " + fileLine(f, line) + ": a row of " +
                           std::to_string(got) + (got == 1 ? " value" : " values") +
                           " where the rows before have " + std::to_string(want) + ".");
}

std::string timeText(double t) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, t);
  return std::string(buf, r.ptr);
}

// The times of a schedule may repeat but not decrease: the lookup's answer on a table out
// of order would depend on where its cursor happened to stand.
class TimeOrder {
 public:
  void check(const rt::InputFile& f, std::size_t line, double t) {
    if (std::isnan(t))
      throw std::runtime_error("Cannot read " + fileLine(f, line) + ": the time is not a number.");
    if (line_ && t < time_)
      throw std::runtime_error("Cannot read " + fileLine(f, line) + ": the time " + timeText(t) +
                               " comes before the time " + timeText(time_) + " of line " +
                               std::to_string(line_) +
                               "; the times of a schedule must not decrease.");
    time_ = t;
    line_ = line;
  }

 private:
  double time_ = 0;
  std::size_t line_ = 0;
};

// One row per line: the numbers at the start of the line; lines without a number add none.
void readLightSchedule(RunContext& ctx) {
  rt::InputFile f("LD.txt");
  ctx.LD_DEF = Matrix();
  TimeOrder order;
  while (!f.atEnd()) {
    const std::size_t line = f.line();
    rt::TextCursor lineText(f.cursor().takeLine(), f.name(), line);
    const std::vector<double> row = lineText.scanReals();
    if (row.empty()) continue;
    if (ctx.LD_DEF.cols() != 0 && row.size() != ctx.LD_DEF.cols())
      rowLengthError(f, line, row.size(), ctx.LD_DEF.cols());
    order.check(f, line, row[0]);
    ctx.LD_DEF.appendRow(row);
  }
  rt::deleteFile("LD.txt");
  ctx.HAS_LD = static_cast<double>(ctx.LD_DEF.cols()) - 1;
}

// Pairs of numbers, time then temperature, whatever the line breaks.
void readTemperatureSchedule(RunContext& ctx) {
  rt::InputFile f("Temp.txt");
  ctx.TEMP_DEF = Matrix();
  TimeOrder order;
  while (!f.atEnd()) {
    f.cursor().skipSpace();
    const std::size_t line = f.line();
    const std::vector<double> row = f.scanReals(2);
    if (row.size() < 2) f.cursor().skipSpace();
    if (row.size() < 2 && !f.atEnd())
      throw std::runtime_error("Cannot read " + fileLine(f, f.line()) + ": " +
                               rt::quoteText(f.restOfLine(), 30) + " is not a number.");
    if (row.empty()) continue;
    if (ctx.TEMP_DEF.cols() != 0 && row.size() != ctx.TEMP_DEF.cols())
      rowLengthError(f, line, row.size(), ctx.TEMP_DEF.cols());
    order.check(f, line, row[0]);
    ctx.TEMP_DEF.appendRow(row);
  }
  rt::deleteFile("Temp.txt");
  ctx.HAS_TEMP = 1;
}

void readVernLines(RunContext& ctx) {
  rt::InputFile f("Vern.txt", rt::ByteOrderMark::Keep);
  ctx.VERN_VALS.clear();
  while (std::optional<std::string> line = f.readLine()) ctx.VERN_VALS.push_back(std::move(*line));
  rt::deleteFile("Vern.txt");
  ctx.HAS_VERN = 1;
}

}  // namespace

std::vector<double> readModelData(RunContext& ctx, const std::string& modelname) {
  const rt::TextTable ops = rt::readTextTable(modelname + ".ops", "%d");
  ctx.OPREQUIRED.assign(ops.columns[0].integers.begin(), ops.columns[0].integers.end());

  ctx.PARAM_VALS = readLeadingNumbers("Params.txt");
  rt::deleteFile("Params.txt");

  std::vector<double> State_Vals = readLeadingNumbers("States.txt");
  rt::deleteFile("States.txt");

  if (rt::fileExists("LD.txt")) readLightSchedule(ctx);
  else ctx.HAS_LD = 0;

  if (rt::fileExists("Temp.txt")) readTemperatureSchedule(ctx);
  else ctx.HAS_TEMP = 0;

  if (rt::fileExists("Vern.txt")) readVernLines(ctx);
  else ctx.HAS_VERN = 0;

  return State_Vals;
}

}  // namespace vemtor
