// Pipelines over the data-access layer: the engine moves the master query's
// cursor, the detail query follows it through its master data source, and
// the sub-report reads whatever the detail holds for the row being printed.
#include <QStringList>

#include "platform/db/connection.h"
#include "platform/db/data_source.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/report/report.h"
#include "support/test_support.h"

using namespace trevo;

namespace {

const char* kLayout = R"({
  "name": "notes", "pipeline": "notes",
  "bands": {
    "detail": { "name": "noteBand", "height": 8, "autoHeight": true, "beforePrint": "noteBeforePrint", "objects": [
      { "type": "dbText", "name": "number", "field": "NUMERO", "left": 0, "top": 0, "width": 20, "height": 4 },
      { "type": "subReport", "name": "items", "left": 30, "top": 4, "width": 100, "height": 4, "columns": 2,
        "report": { "pipeline": "items", "bands": { "detail": { "height": 4, "objects": [
          { "type": "dbText", "name": "material", "field": "MATERIAL", "left": 0, "top": 0, "width": 40, "height": 4 } ] } } } } ] }
  }
})";

}  // namespace

TEST(DataSourcePipeline, SubReportFollowsTheMasterQueryRowByRow) {
  const std::string url = "sqlite:" + test::tempPath("notes.db");
  db::connect({url}, /*create=*/true);
  db::Session session("report");
  db::Database database("Data_Base", session);
  database.setParams({"SERVER NAME=" + url});
  auto exec = [&](const std::string& sql) {
    db::Query q("Data_Base", session);
    q.setSql({sql});
    q.execSql();
  };
  exec("CREATE TABLE nota (seq INTEGER, numero INTEGER)");
  exec("CREATE TABLE item (seq INTEGER, material VARCHAR(10))");
  exec("INSERT INTO nota VALUES (1, 100)");
  exec("INSERT INTO nota VALUES (2, 200)");
  exec("INSERT INTO nota VALUES (3, 300)");
  exec("INSERT INTO item VALUES (1, 'A')");
  exec("INSERT INTO item VALUES (1, 'B')");
  exec("INSERT INTO item VALUES (1, 'D')");
  exec("INSERT INTO item VALUES (3, 'C')");

  db::Query notes("Data_Base", session);
  notes.setSql({"SELECT seq, numero FROM nota ORDER BY seq"});
  db::DataSource notesSource(&notes);
  db::Query items("Data_Base", session);
  items.setSql({"SELECT material FROM item WHERE seq = :SEQ ORDER BY material"});
  items.setMasterSource(&notesSource);
  db::DataSource itemsSource(&items);
  notes.open();
  items.open();

  report::DataSourcePipeline notesPipe(notesSource), itemsPipe(itemsSource);
  auto layout = report::loadLayoutJson(kLayout);
  std::vector<std::int64_t> seen;  // the row the handler sees
  report::bind(*layout, {{{"noteBeforePrint", [&](report::Report&, report::Band*) {
                             seen.push_back(notes.field("NUMERO").asInteger());
                           }}},
                         {{"notes", &notesPipe}, {"items", &itemsPipe}}});

  report::ReportRun run(*layout);
  run.generate();
  ASSERT_EQ(run.pageCount(), 1);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{100, 200, 300}));

  const report::Page& page = run.page(0);
  QStringList texts;
  std::map<QString, std::pair<float, float>> at;
  for (const report::Op& op : page.ops) {
    const QString s = page.chars.mid(op.a, op.b);
    texts << s;
    at[s] = {op.x, op.y};
  }
  EXPECT_EQ(texts, (QStringList{"100", "A", "B", "D", "200", "300", "C"}));
  // Two columns, left to right; the third entry starts a new line.
  EXPECT_EQ(at["A"].second, at["B"].second);
  EXPECT_NEAR(at["B"].first - at["A"].first, 50, 0.01);
  EXPECT_EQ(at["D"].first, at["A"].first);
  EXPECT_NEAR(at["D"].second - at["A"].second, 4, 0.01);
  // The note without items still prints, and the band shrinks to its line.
  EXPECT_NEAR(at["300"].second - at["200"].second, 4, 0.01);

  // A closed data set reads as no rows: the report prints its empty frame.
  notes.close();
  report::ReportRun empty(*layout);
  empty.generate();
  EXPECT_EQ(empty.pageCount(), 1);
  EXPECT_TRUE(empty.page(0).ops.empty());
}
