// Tests of each project's last and next run as the status line and the tray's tooltip show them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ProjectStatus.h"

namespace core {
namespace {

using testsupport::At;

TEST(ProjectStatusTest, LastRunFromTheLogAndNextRunFromTheTable) {
  const base::DateTime now = At(2024, 3, 5, 15);
  const IniDocument ini = IniDocument::Parse(
      "[Daily]\nBackupMode=0\nStartTime_or_Increase=18:00:00\n"
      "[Often]\nBackupMode=1\nStartTime_or_Increase=1\n"
      "[Never]\nBackupMode=3\n"
      "[NoDay]\nBackupMode=2\nStartTime_or_Increase=Someday\n");
  const std::vector<std::string> projects = {"Daily", "Never", "NoDay", "Often"};
  const ScheduleTable table = BuildScheduleTable(projects, ini, now);
  ActivityLog log;
  log.rows = {
      {"2024-03-05 14:00:00", "Restore", "Fails", " daily ", "x.zip  wrong password"},
      {"2024-03-05 13:00:00", "Backup", "Succeeds", "Daily", "x.zip  4Kb"},
      {"2024-03-04 12:00:00", "Backup", "Interrupt", "Often", "y.zip"},
  };
  const std::vector<ProjectRunStatus> statuses =
      ProjectRunStatuses(projects, ini, table, log, true, now);
  ASSERT_EQ(statuses.size(), 4u);
  // The newest row of the project, its name matched as the log writes it.
  EXPECT_EQ(ProjectStatusLine(statuses[0]),
            "Last run: Restore Fails 2024-03-05 14:00:00. Next run: 2024-03-05 18:00:00.");
  EXPECT_EQ(ProjectStatusLine(statuses[1]), "Last run: no run logged. Next run: no schedule.");
  EXPECT_EQ(statuses[2].nextRun, "no day chosen");
  // One minute stored is the editor's two, shown and run.
  EXPECT_EQ(ProjectStatusLine(statuses[3]),
            "Last run: Backup Interrupt 2024-03-04 12:00:00. Next run: 2024-03-05 15:02:00.");

  const std::vector<ProjectRunStatus> off =
      ProjectRunStatuses(projects, ini, table, log, false, now);
  EXPECT_EQ(off[0].nextRun, "scheduling off");
  EXPECT_EQ(off[1].nextRun, "no schedule");

  EXPECT_EQ(ProjectStatusLines(statuses, 2),
            "Daily: last Restore Fails 2024-03-05 14:00:00, next 2024-03-05 18:00:00\n"
            "Never: last no run logged, next no schedule\n"
            "and 2 more projects");
  EXPECT_EQ(ProjectStatusLines({statuses[1]}, 0), "and 1 more project");
  EXPECT_EQ(ProjectStatusLines({}, 10), "");
}

}  // namespace
}  // namespace core
