// The per-process service cache: the one service of a process found by an empty name
// until it names a second one, replacement of a service's path, case-sensitive names,
// erasure, what is left untouched on a miss, and the line each answer writes.
#include "core/process_service_cache.h"

#include <string>
#include <vector>

#include "platform/tessel/control.h"
#include "support/vesk_test.h"

namespace {

using solvik::vesk::ProcessServiceCache;
using vesktest::VeskTest;

struct Line {
  uint32_t level;
  std::string text;
  bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Line& line) { return os << line.level << " " << line.text; }

// The lines since the last call.
std::vector<Line> takeLines() {
  std::vector<Line> out;
  for (auto& line : tesselsim::traceLines()) out.push_back({line.level, line.text});
  tesselsim::clearTrace();
  return out;
}

struct Answer {
  bool found;
  std::u16string name;
  std::u16string path;
  bool operator==(const Answer&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << a.found << " " << std::string(a.name.begin(), a.name.end()) << " "
            << std::string(a.path.begin(), a.path.end());
}

// What the cache answers for `name`; a miss must leave name and path as they came in.
Answer ask(const ProcessServiceCache& cache, uint32_t pid, std::u16string name) {
  std::u16string path = u"untouched";
  bool found = cache.getProcessService(pid, name, path);
  return {found, name, path};
}

class ServiceCache : public VeskTest {
 protected:
  ProcessServiceCache m_cache;
};

TEST_F(ServiceCache, EmptyNameFindsTheOnlyServiceUntilThereAreTwo) {
  m_cache.addProcessService(100, u"Spooler", u"C:\\Windows\\System32\\spoolsv.exe");
  EXPECT_EQ(takeLines(), (std::vector<Line>{{400,
                                             "vesk\tadd process service: pid = 100, name = Spooler, path = "
                                             "C:\\Windows\\System32\\spoolsv.exe"}}));

  EXPECT_EQ(ask(m_cache, 100, u""), (Answer{true, u"Spooler", u"C:\\Windows\\System32\\spoolsv.exe"}));
  EXPECT_EQ(takeLines(), (std::vector<Line>{{400,
                                             "vesk\tget process service: pid = 100, serviceName = Spooler, "
                                             "servicePath = C:\\Windows\\System32\\spoolsv.exe"}}));

  m_cache.addProcessService(100, u"EventLog", u"C:\\Windows\\System32\\svchost.exe");
  takeLines();
  EXPECT_EQ(ask(m_cache, 100, u""), (Answer{false, u"", u"untouched"}));
  EXPECT_EQ(takeLines(), (std::vector<Line>{{400, "vesk\tget process service: several services found for pid = 100"}}));

  EXPECT_EQ(ask(m_cache, 100, u"Spooler"), (Answer{true, u"Spooler", u"C:\\Windows\\System32\\spoolsv.exe"}));
  EXPECT_EQ(ask(m_cache, 100, u"EventLog"), (Answer{true, u"EventLog", u"C:\\Windows\\System32\\svchost.exe"}));
  takeLines();

  // Another process's services are its own.
  EXPECT_EQ(ask(m_cache, 200, u"Spooler"), (Answer{false, u"Spooler", u"untouched"}));
  EXPECT_EQ(takeLines(), (std::vector<Line>{{350, "vesk\tget process service: not found process with pid = 200"}}));
}

TEST_F(ServiceCache, SameNameTwiceKeepsOneEntryWithTheLatestPath) {
  m_cache.addProcessService(100, u"Spooler", u"C:\\old\\spoolsv.exe");
  m_cache.addProcessService(100, u"Spooler", u"C:\\new\\spoolsv.exe");
  takeLines();
  // Still one service: the empty name finds it.
  EXPECT_EQ(ask(m_cache, 100, u""), (Answer{true, u"Spooler", u"C:\\new\\spoolsv.exe"}));
  EXPECT_EQ(ask(m_cache, 100, u"Spooler"), (Answer{true, u"Spooler", u"C:\\new\\spoolsv.exe"}));
}

TEST_F(ServiceCache, NamesAreComparedWithCase) {
  m_cache.addProcessService(100, u"Spooler", u"C:\\a.exe");
  takeLines();
  EXPECT_EQ(ask(m_cache, 100, u"SPOOLER"), (Answer{false, u"SPOOLER", u"untouched"}));
  EXPECT_EQ(
      takeLines(),
      (std::vector<Line>{{400, "vesk\tget process service: service path not found for pid = 100, service = SPOOLER"}}));
  // Two spellings are two services.
  m_cache.addProcessService(100, u"spooler", u"C:\\b.exe");
  EXPECT_EQ(ask(m_cache, 100, u""), (Answer{false, u"", u"untouched"}));
  EXPECT_EQ(ask(m_cache, 100, u"spooler"), (Answer{true, u"spooler", u"C:\\b.exe"}));
  EXPECT_EQ(ask(m_cache, 100, u"Spooler"), (Answer{true, u"Spooler", u"C:\\a.exe"}));
}

TEST_F(ServiceCache, QueryAfterEraseFindsNoProcess) {
  m_cache.addProcessService(100, u"Spooler", u"C:\\a.exe");
  m_cache.addProcessService(100, u"EventLog", u"C:\\b.exe");
  m_cache.addProcessService(200, u"Spooler", u"C:\\c.exe");
  takeLines();

  m_cache.eraseProcessServices(100);
  EXPECT_EQ(takeLines(), (std::vector<Line>{{400, "vesk\terase services for pid = 100"}}));
  EXPECT_EQ(ask(m_cache, 100, u"Spooler"), (Answer{false, u"Spooler", u"untouched"}));
  EXPECT_EQ(ask(m_cache, 100, u""), (Answer{false, u"", u"untouched"}));
  EXPECT_EQ(takeLines(), (std::vector<Line>{{350, "vesk\tget process service: not found process with pid = 100"},
                                            {350, "vesk\tget process service: not found process with pid = 100"}}));
  // The other process keeps its entry.
  EXPECT_EQ(ask(m_cache, 200, u""), (Answer{true, u"Spooler", u"C:\\c.exe"}));
  takeLines();

  m_cache.eraseProcessServices(100);
  EXPECT_EQ(takeLines(), (std::vector<Line>{{350, "vesk\tfailed to erase services for pid = 100, not found"}}));

  // A pid that exits and comes back starts empty.
  m_cache.addProcessService(100, u"Winmgmt", u"C:\\d.exe");
  EXPECT_EQ(ask(m_cache, 100, u""), (Answer{true, u"Winmgmt", u"C:\\d.exe"}));
}

}  // namespace
