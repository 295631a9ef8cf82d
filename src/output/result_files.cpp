#include "output/result_files.h"

#include "output/result_file.h"

namespace vemtor {

namespace {

// Every element, one per line ("%f\n").
void writeColumn(const std::string& name, const Matrix& m, NumberFormat format) {
  ResultFile file(name, format);
  for (std::size_t c = 1; c <= m.cols(); ++c)
    for (std::size_t r = 1; r <= m.rows(); ++r) file.number(m.at(r, c), '\n');
  file.commit();
}

// Every row on its line, each value followed by a tab ("%f\t" ... "\n").
void writeRows(ResultFile& file, const Matrix& m) {
  for (std::size_t r = 1; r <= m.rows(); ++r) {
    for (std::size_t c = 1; c <= m.cols(); ++c) file.number(m.at(r, c), '\t');
    file.text("\n");
  }
}

void writeTable(const std::string& name, const Matrix& m, NumberFormat format) {
  ResultFile file(name, format);
  writeRows(file, m);
  file.commit();
}

}  // namespace

void writeResultFiles(const RunContext& ctx) {
  const NumberFormat format = ctx.FULL_PRECISION ? NumberFormat::Full17 : NumberFormat::Fixed6;
  writeColumn("Time.txt", ctx.TIME_POINTS, format);
  writeTable("Data.txt", ctx.RESULTS, format);
  if (ctx.HAS_LD > 0) writeTable("LD.txt", ctx.LD_CYCLE, format);
  if (ctx.HAS_TEMP > 0) writeColumn("Temp.txt", ctx.TEMP_CYCLE, format);
  if (ctx.HAS_VERN > 0) {
    ResultFile file("Vern.txt");
    for (const std::string& line : ctx.VERN_VALS) file.text(line);
    file.commit();
  }
  if (!ctx.PETURBED_PARAMS.empty()) {
    ResultFile file("ParamVals.txt", format);
    for (const double number : ctx.PETURBED_PARAMS) file.number(number, '\t');
    file.text("\n");
    writeRows(file, ctx.PARAMETERS);
    file.commit();
  }
}

}  // namespace vemtor
