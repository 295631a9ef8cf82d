#include "output/result_files.h"

#include "output/result_set.h"
#include "runtime/control/stop_request.h"

namespace vemtor {

namespace {

// Every element, one per line ("%f\n"), column by column.
void writeColumn(ResultFile& file, const Matrix& m) {
  if (m.cols() == 1 && m.rows() > 0) {  // the stored rows lie one after another
    file.column(m.storedRow(1), m.storedRows());
    file.column(nullptr, m.rows() - m.storedRows());
  } else {
    for (std::size_t c = 1; c <= m.cols(); ++c)
      for (std::size_t r = 1; r <= m.rows(); ++r) file.number(m.at(r, c), '\n');
  }
  file.close();
}

// Every row on its line, each value followed by a tab ("%f\t" ... "\n").
void writeRows(ResultFile& file, const Matrix& m) {
  if (m.rows() == 0) return;
  file.rows(m.storedRow(1), m.storedRows(), m.cols());  // the stored rows lie one after another
  file.rows(nullptr, m.rows() - m.storedRows(), m.cols());
}

void writeTable(ResultFile& file, const Matrix& m) {
  writeRows(file, m);
  file.close();
}

}  // namespace

void writeResultFiles(const RunContext& ctx) {
  const NumberFormat format = ctx.FULL_PRECISION ? NumberFormat::Full17 : NumberFormat::Fixed6;
  ResultSet set;
  writeColumn(set.add("Time.txt", format), ctx.TIME_POINTS);
  writeTable(set.add("Data.txt", format), ctx.RESULTS);
  if (ctx.HAS_LD > 0) writeTable(set.add("LD.txt", format), ctx.LD_CYCLE);
  if (ctx.HAS_TEMP > 0) writeColumn(set.add("Temp.txt", format), ctx.TEMP_CYCLE);
  if (ctx.HAS_VERN > 0) {
    ResultFile& file = set.add("Vern.txt");
    for (const std::string& line : ctx.VERN_VALS) file.text(line);
    file.close();
  }
  if (!ctx.PETURBED_PARAMS.empty()) {
    ResultFile& file = set.add("ParamVals.txt", format);
    for (const double number : ctx.PETURBED_PARAMS) file.number(number, '\t');
    file.text("\n");
    writeTable(file, ctx.PARAMETERS);
  }
  rt::throwIfStopRequested([] { return std::string("the result files were being written"); });
  set.commit();
}

}  // namespace vemtor
