// Scripted runs of the tree: each row is a start, an exit, a record rewrite, a flag call
// or a lookup, with the tree expected after it (in its order) and the listener calls it
// caused; the structure is checked after every row.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core_process_tree/tree_fixture.h"

namespace treetest {
namespace {

// The dump of a row that changes nothing.
const char* const kSame = "=";

struct Step {
  std::string what;
  std::function<std::string(ProcessTree&)> act;
  std::string observed;  // what act gives back: a lookup's answer, "" for a change
  std::string dump;
  std::vector<std::string> calls;
};

Step start(const Proc& p, std::string dump, std::vector<std::string> calls = {}) {
  return {"start u" + std::to_string(p.uid) + " pid " + std::to_string(p.pid) + " parent " + std::to_string(p.parentPid),
          [p](ProcessTree& tree) {
            tree.AddProcess(record(p));
            return std::string();
          },
          "", std::move(dump), std::move(calls)};
}

Step exitOf(uint32_t pid, std::string dump, std::vector<std::string> calls = {}) {
  return {"exit " + std::to_string(pid),
          [pid](ProcessTree& tree) {
            tree.ProcessExited(pid);
            return std::string();
          },
          "", std::move(dump), std::move(calls)};
}

Step setInfo(uint32_t pid, const Proc& p, std::string dump) {
  return {"set info of " + std::to_string(pid),
          [pid, p](ProcessTree& tree) {
            tree.SetInfo(pid, record(p));
            return std::string();
          },
          "", std::move(dump), {}};
}

Step setFlag(uint32_t pid, uint32_t bit, bool value) {
  return {"set flag " + std::to_string(bit) + " of " + std::to_string(pid) + " to " + std::to_string(value),
          [=](ProcessTree& tree) {
            tree.SetFlag(pid, bit, value);
            return std::string();
          },
          "", kSame, {}};
}

Step lookPid(uint32_t pid, std::string expected) {
  return {"look up pid " + std::to_string(pid), [pid](ProcessTree& tree) { return byPid(tree, pid); },
          std::move(expected), kSame, {}};
}

Step lookUid(uint64_t uid, std::string expected) {
  return {"look up u" + std::to_string(uid), [uid](ProcessTree& tree) { return byUid(tree, uid); },
          std::move(expected), kSame, {}};
}

Step lookFlag(uint32_t pid, uint32_t bit, std::string expected) {
  return {"test flag " + std::to_string(bit) + " of " + std::to_string(pid),
          [=](ProcessTree& tree) -> std::string {
            bool value = true;
            if (!tree.TestFlag(pid, bit, &value)) return value ? "none" : "out touched";
            return value ? "set" : "clear";
          },
          std::move(expected), kSame, {}};
}

Step lookContainer(uint64_t uid, std::string expected) {
  return {"container of u" + std::to_string(uid),
          [uid](ProcessTree& tree) {
            ProcessInfo info;
            return tree.GetInfoByUniquePid(uid, &info) ? std::to_string(info.containerId) : std::string("none");
          },
          std::move(expected), kSame, {}};
}

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

class ScriptTest : public ProcessTreeTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(ScriptTest, EveryStepGivesItsTreeAndCalls) {
  std::string expected;
  const std::vector<Step>& steps = GetParam().steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("row " + std::to_string(i + 1) + ": " + step.what);
    EXPECT_EQ(step.act(tree()), step.observed);
    if (step.dump != kSame) expected = step.dump;
    EXPECT_EQ(dump(tree()), expected);
    EXPECT_EQ(listener.take(), step.calls);
    ASSERT_TRUE(structureHolds(tree()));
  }
}

const Scenario kScenarios[] = {
    {"Orphans",
     {
         start({.uid = 1, .pid = 10, .parentPid = 99}, "1:10/99"),
         start({.uid = 2, .pid = 11, .parentPid = 10}, "1:10/99[2:11/10]"),
         // An unknown parent: first at the top, before all others.
         start({.uid = 3, .pid = 20, .parentPid = 98}, "3:20/98 1:10/99[2:11/10]"),
         start({.uid = 4, .pid = 21, .parentPid = 99}, "4:21/99 3:20/98 1:10/99[2:11/10]"),
         // Pid 99 starts: each orphan naming it comes under it, in top-level order, with
         // its descendants.
         start({.uid = 5, .pid = 99}, "5:99/0[4:21/99 1:10/99[2:11/10]] 3:20/98"),
         lookPid(11, "u2 parent u1 chain 99,10,11"),
         lookPid(21, "u4 parent u5 chain 99,21"),
         // An exited top-level orphan is not adopted.
         start({.uid = 6, .pid = 30, .parentPid = 97}, "6:30/97 5:99/0[4:21/99 1:10/99[2:11/10]] 3:20/98"),
         start({.uid = 7, .pid = 31, .parentPid = 30}, "6:30/97[7:31/30] 5:99/0[4:21/99 1:10/99[2:11/10]] 3:20/98"),
         exitOf(30, "6:30/97![7:31/30] 5:99/0[4:21/99 1:10/99[2:11/10]] 3:20/98"),
         start({.uid = 8, .pid = 97}, "8:97/0 6:30/97![7:31/30] 5:99/0[4:21/99 1:10/99[2:11/10]] 3:20/98"),
         // A process that has a parent is never re-parented: a second pid 10 adopts
         // nothing, and, first at the top, it is the one that pid 10 finds now.
         start({.uid = 9, .pid = 10}, "9:10/0 8:97/0 6:30/97![7:31/30] 5:99/0[4:21/99 1:10/99[2:11/10]] 3:20/98"),
         lookPid(10, "u9 parent u0 chain 10"),
         start({.uid = 10, .pid = 12, .parentPid = 10},
               "9:10/0[10:12/10] 8:97/0 6:30/97![7:31/30] 5:99/0[4:21/99 1:10/99[2:11/10]] 3:20/98"),
     }},
    {"DuplicatePids",
     {
         start({.uid = 1, .pid = 4}, "1:4/0"),
         start({.uid = 2, .pid = 50, .parentPid = 4}, "1:4/0[2:50/4]"),
         // The exit of u2 was lost.
         start({.uid = 3, .pid = 50, .parentPid = 4}, "1:4/0[2:50/4 3:50/4]"),
         lookPid(50, "u2 parent u1 chain 4,50"),
         start({.uid = 4, .pid = 60, .parentPid = 50}, "1:4/0[2:50/4[4:60/50] 3:50/4]"),
         setFlag(50, 3, true),
         lookUid(2, "pid 50 flags 0x8 chain u1,u2"),
         lookUid(3, "pid 50 flags 0x0 chain u1,u3"),
         // Each exit marks the first live one.
         exitOf(50, "1:4/0[2:50/4![4:60/50] 3:50/4]"),
         lookPid(50, "u3 parent u1 chain 4,50"),
         lookUid(2, "pid 50 flags 0x9 chain u1,u2"),
         exitOf(50, "1:4/0[2:50/4![4:60/50]]", {"removed 50 u3"}),
         lookPid(50, "none"),
         exitOf(60, "1:4/0", {"removed 60 u4", "removed 50 u2"}),
         // Not the earlier start but the earlier place in the tree's order decides.
         start({.uid = 5, .pid = 70, .parentPid = 4}, "1:4/0[5:70/4]"),
         start({.uid = 6, .pid = 70, .parentPid = 99}, "6:70/99 1:4/0[5:70/4]"),
         lookPid(70, "u6 parent u0 chain 70"),
     }},
    {"PidReuse",
     {
         start({.uid = 1, .pid = 4}, "1:4/0"),
         // P2's parent, pid 100, is not running.
         start({.uid = 2, .pid = 20, .parentPid = 100}, "2:20/100 1:4/0"),
         start({.uid = 3, .pid = 30, .parentPid = 20}, "2:20/100[3:30/20] 1:4/0"),
         // P4 gets pid 100: P2 and its subtree go under the System process.
         start({.uid = 4, .pid = 100, .parentPid = 30}, "1:4/0[2:20/4[3:30/20[4:100/30]]]"),
         lookPid(20, "u2 parent u1 chain 4,20"),
         lookPid(100, "u4 parent u3 chain 4,20,30,100"),
     }},
    {"PidReuseWithoutSystem",
     {
         start({.uid = 2, .pid = 20, .parentPid = 100}, "2:20/100"),
         start({.uid = 3, .pid = 30, .parentPid = 20}, "2:20/100[3:30/20]"),
         // No System process: P2 stays at the top with parent pid 4.
         start({.uid = 4, .pid = 100, .parentPid = 30}, "2:20/4[3:30/20[4:100/30]]"),
         lookPid(20, "u2 parent u0 chain 20"),
         // The System process starting later adopts it.
         start({.uid = 1, .pid = 4}, "1:4/0[2:20/4[3:30/20[4:100/30]]]"),
         lookPid(100, "u4 parent u3 chain 4,20,30,100"),
     }},
    {"DuplicateUniqueIds",
     {
         start({.uid = 1, .pid = 10}, "1:10/0"),
         // A known unique id changes nothing...
         start({.uid = 1, .pid = 11, .parentPid = 10}, "1:10/0"),
         lookUid(1, "pid 10 flags 0x0 chain u1"),
         // ...but an empty container id.
         start({.uid = 1, .pid = 12, .containerId = 7}, "1:10/0"),
         lookContainer(1, "7"),
         start({.uid = 1, .pid = 10, .containerId = 9}, "1:10/0"),
         lookContainer(1, "7"),
         start({.uid = 2, .pid = 11, .parentPid = 10}, "1:10/0[2:11/10]"),
         exitOf(10, "1:10/0![2:11/10]"),
         // Also an exited one: it stays exited, no node is added for it.
         start({.uid = 1, .pid = 10, .containerId = 3}, "1:10/0![2:11/10]"),
         lookContainer(1, "7"),
         lookPid(10, "none"),
         start({.uid = 2, .pid = 13, .containerId = 5}, "1:10/0![2:11/10]"),
         lookContainer(2, "5"),
         lookPid(13, "none"),
     }},
    {"PurgeChain",
     {
         start({.uid = 1, .pid = 10, .appId = 7, .effectiveAppId = 70}, "1:10/0"),
         start({.uid = 2, .pid = 11, .parentPid = 10, .appId = 8}, "1:10/0[2:11/10]"),
         start({.uid = 3, .pid = 12, .parentPid = 11, .appId = 7, .effectiveAppId = 71}, "1:10/0[2:11/10[3:12/11]]"),
         exitOf(10, "1:10/0![2:11/10[3:12/11]]"),
         exitOf(11, "1:10/0![2:11/10![3:12/11]]"),
         lookUid(1, "pid 10 flags 0x1 chain u1"),
         lookPid(12, "u3 parent u2 chain 10,11,12"),
         // Leaf first; an application call follows each removal that took the last
         // process of its application, with that process's effective application.
         exitOf(12, "", {"removed 12 u3", "removed 11 u2", "app 8", "removed 10 u1", "app 70"}),
     }},
    {"LiveChildrenKeepAnExitedParent",
     {
         start({.uid = 1, .pid = 10, .appId = 1}, "1:10/0"),
         start({.uid = 2, .pid = 11, .parentPid = 10, .appId = 2}, "1:10/0[2:11/10]"),
         start({.uid = 3, .pid = 12, .parentPid = 10, .appId = 3}, "1:10/0[2:11/10 3:12/10]"),
         exitOf(10, "1:10/0![2:11/10 3:12/10]"),
         lookPid(10, "none"),
         lookUid(1, "pid 10 flags 0x1 chain u1"),
         lookPid(11, "u2 parent u1 chain 10,11"),
         // The chain stops at a parent with another child.
         exitOf(11, "1:10/0![3:12/10]", {"removed 11 u2", "app 2"}),
         exitOf(12, "", {"removed 12 u3", "app 3", "removed 10 u1", "app 1"}),
     }},
    {"ChainsOfExitedProcesses",
     {
         start({.uid = 1, .pid = 10, .appId = 1}, "1:10/0"),
         start({.uid = 2, .pid = 11, .parentPid = 10, .appId = 1}, "1:10/0[2:11/10]"),
         start({.uid = 3, .pid = 12, .parentPid = 11, .appId = 1}, "1:10/0[2:11/10[3:12/11]]"),
         start({.uid = 4, .pid = 13, .parentPid = 12, .appId = 1}, "1:10/0[2:11/10[3:12/11[4:13/12]]]"),
         start({.uid = 5, .pid = 20, .appId = 2}, "5:20/0 1:10/0[2:11/10[3:12/11[4:13/12]]]"),
         start({.uid = 6, .pid = 21, .parentPid = 20, .appId = 2}, "5:20/0[6:21/20] 1:10/0[2:11/10[3:12/11[4:13/12]]]"),
         start({.uid = 7, .pid = 22, .parentPid = 21, .appId = 2},
               "5:20/0[6:21/20[7:22/21]] 1:10/0[2:11/10[3:12/11[4:13/12]]]"),
         exitOf(11, "5:20/0[6:21/20[7:22/21]] 1:10/0[2:11/10![3:12/11[4:13/12]]]"),
         exitOf(12, "5:20/0[6:21/20[7:22/21]] 1:10/0[2:11/10![3:12/11![4:13/12]]]"),
         exitOf(10, "5:20/0[6:21/20[7:22/21]] 1:10/0![2:11/10![3:12/11![4:13/12]]]"),
         // Exited ancestors keep their places in the chain; an exited pid has none, its
         // unique id still has one.
         lookPid(13, "u4 parent u3 chain 10,11,12,13"),
         lookPid(11, "none"),
         lookUid(2, "pid 11 flags 0x1 chain u1,u2"),
         exitOf(21, "5:20/0[6:21/20![7:22/21]] 1:10/0![2:11/10![3:12/11![4:13/12]]]"),
         // The chain stops at a live parent; application 2 still runs there.
         exitOf(22, "5:20/0 1:10/0![2:11/10![3:12/11![4:13/12]]]", {"removed 22 u7", "removed 21 u6"}),
         exitOf(13, "5:20/0", {"removed 13 u4", "removed 12 u3", "removed 11 u2", "removed 10 u1", "app 1"}),
         exitOf(20, "", {"removed 20 u5", "app 2"}),
     }},
    {"SetInfoRewritesTheRecordNotTheNode",
     {
         start({.uid = 1, .pid = 10, .appId = 1}, "1:10/0"),
         start({.uid = 2, .pid = 11, .parentPid = 10, .appId = 2}, "1:10/0[2:11/10]"),
         setInfo(11, {.uid = 99, .pid = 12, .parentPid = 10, .appId = 3, .effectiveAppId = 30}, "1:10/0[2:12/10]"),
         lookPid(11, "none"),
         lookPid(12, "u2 parent u1 chain 10,12"),
         lookUid(2, "pid 12 flags 0x0 chain u1,u2"),
         lookUid(99, "none"),
         start({.uid = 3, .pid = 13, .parentPid = 12, .appId = 3}, "1:10/0[2:12/10[3:13/12]]"),
         // Application 3 is still there (u2's record), then goes with u2, under the
         // node's own unique id.
         exitOf(13, "1:10/0[2:12/10]", {"removed 13 u3"}),
         exitOf(12, "1:10/0", {"removed 12 u2", "app 30"}),
         setInfo(12, {.uid = 2, .pid = 12}, "1:10/0"),
         lookUid(2, "none"),
     }},
    {"Flags",
     {
         start({.uid = 1, .pid = 10}, "1:10/0"),
         setFlag(10, 2, true),
         setFlag(10, 7, true),
         lookUid(1, "pid 10 flags 0x84 chain u1"),
         lookFlag(10, 7, "set"),
         setFlag(10, 2, false),
         lookFlag(10, 2, "clear"),
         // A bit past the word is never set and reads clear.
         setFlag(10, 40, true),
         lookFlag(10, 40, "clear"),
         lookUid(1, "pid 10 flags 0x80 chain u1"),
         setFlag(11, 1, true),
         lookFlag(11, 1, "none"),
         exitOf(10, "", {"removed 10 u1", "app 0"}),
         lookFlag(10, 7, "none"),
     }},
    // The moves of a start never put a subtree under a node inside it.
    {"SystemPidStartsBelowAnOrphanOfFour",
     {
         start({.uid = 5, .pid = 20, .parentPid = 4}, "5:20/4"),
         start({.uid = 1, .pid = 10, .parentPid = 4}, "1:10/4 5:20/4"),
         start({.uid = 2, .pid = 11, .parentPid = 10}, "1:10/4[2:11/10] 5:20/4"),
         // The only live pid 4 is inside u1's subtree: u1 stays at the top. It names pid 4
         // as its parent but holds the new process, so it is passed over; u5 is adopted.
         start({.uid = 3, .pid = 4, .parentPid = 11}, "1:10/4[2:11/10[3:4/11[5:20/4]]]"),
         lookPid(20, "u5 parent u3 chain 10,11,4,20"),
         start({.uid = 6, .pid = 12, .parentPid = 4}, "1:10/4[2:11/10[3:4/11[5:20/4 6:12/4]]]"),
     }},
    {"StaleSystemRecordBelowTheOrphan",
     {
         start({.uid = 9, .pid = 4}, "9:4/0"),
         start({.uid = 1, .pid = 10, .parentPid = 77}, "1:10/77 9:4/0"),
         start({.uid = 2, .pid = 4, .parentPid = 10}, "1:10/77[2:4/10] 9:4/0"),
         // The new pid 77 comes under the stale record (the first live pid 4); u1 goes
         // under the System process outside its own subtree.
         start({.uid = 3, .pid = 77, .parentPid = 4}, "9:4/0[1:10/4[2:4/10[3:77/4]]]"),
         lookPid(10, "u1 parent u9 chain 4,10"),
     }},
    {"StaleSystemRecordWithoutSystem",
     {
         start({.uid = 1, .pid = 10, .parentPid = 77}, "1:10/77"),
         start({.uid = 2, .pid = 4, .parentPid = 10}, "1:10/77[2:4/10]"),
         start({.uid = 3, .pid = 77, .parentPid = 4}, "1:10/4[2:4/10[3:77/4]]"),
         lookPid(10, "u1 parent u0 chain 10"),
     }},
    {"OrphanIsTheSystemRecord",
     {
         start({.uid = 1, .pid = 4, .parentPid = 50}, "1:4/50"),
         // The top-level process itself has pid 4: it cannot go under itself.
         start({.uid = 2, .pid = 50, .parentPid = 4}, "1:4/4[2:50/4]"),
         lookPid(4, "u1 parent u0 chain 4"),
         lookPid(50, "u2 parent u1 chain 4,50"),
     }},
    {"OwnPidAsParent",
     {
         // Not adopted into itself.
         start({.uid = 1, .pid = 30, .parentPid = 30}, "1:30/30"),
         lookPid(30, "u1 parent u0 chain 30"),
         start({.uid = 2, .pid = 30, .parentPid = 30}, "1:30/4[2:30/30]"),
         lookPid(30, "u1 parent u0 chain 30"),
         start({.uid = 9, .pid = 4}, "9:4/0[1:30/4[2:30/30]]"),
     }},
    {"OwnPidAsParentWithSystem",
     {
         start({.uid = 9, .pid = 4}, "9:4/0"),
         start({.uid = 1, .pid = 30, .parentPid = 30}, "1:30/30 9:4/0"),
         start({.uid = 2, .pid = 30, .parentPid = 30}, "9:4/0[1:30/4[2:30/30]]"),
         lookPid(30, "u1 parent u9 chain 4,30"),
     }},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace treetest
