// The whitelist status of a file through the product's IO fakes: every failure point of
// the way to the file-status face against Reset, Set and Get, with the tracer's exact
// lines, the status left behind, the IO creator's arguments and the references.
#include "utils/windows/helpers/file_whitelist_status.h"

#include <string>
#include <vector>

#include "platform/product/control_io.h"
#include "platform/product/control_process.h"
#include "platform/windows/wtext.h"
#include "support/vesk_test.h"
#include "utils/CVeskUtils.h"

namespace {

using namespace solvik::vesk;
using vesktest::VeskTest;
namespace io = productsim::io;
namespace process = productsim::process;
using Status = qxif::file_whitelist_status;

// The path is kept in two forms: UTF-16 for the helpers and the file fake, and narrow text for the
// expected trace lines. Both must name the same file.
constexpr char16_t kPath[] = u"C:\\Apps\\tool.exe";
constexpr char kPathText[] = "C:\\Apps\\tool.exe";

// What the tests compare of a trace record: its level and its exact text.
struct Line {
  uint32_t level;
  std::string text;
  bool operator==(const Line&) const = default;
};

// Lets a failed comparison print the level and text of a line instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const Line& line) { return os << line.level << " " << line.text; }

// Shared start and middle of the failed-check lines. The comparison is exact, so the number that
// follows the prefix and the spacing inside the quoted expressions count as well.
const std::string kCheck = "Vesk/source/utils/CVeskUtils:";
const std::string kCondition = "),(((oru::sOk) == _result)) failed: result = ";
const Line kByPathFailed{300, kCheck +
                                  "468(ServiceWrapper<solvik::IModuleInfoProvider>::Get()->GetModuleInfoByPath(path, "
                                  "module.Ref())" +
                                  kCondition + "0x8000004c"};
const Line kIoCreatorFailed{
    300, kCheck + "478(oru::query_interface_cast(moduleInfo, ioCreator.Ref())" + kCondition + "0x80000001"};
// Takes the code as a parameter because two failures share this text: a refused open with
// 0x80000045 and a missing file with 0x80010102.
Line createIoFailed(const char* code) {
  return {300, kCheck +
                   "486(ioCreator->CreateIo( oru::io_access_mode::Read | oru::io_access_mode::ForceRead, "
                   "oru::io_share_mode::Read, oru::io_disposition::OpenIfExist, oru::file_attributes::Normal, io )" +
                   kCondition + code};
}
// Written in another form and at level 500, with the calling function and the meaning of the code,
// whereas the failed checks above are at level 300.
const Line kFileStatusFailed{500,
                             "vesk\t[solvik::vesk::FileWhitelistStatusHelpers::TryGetFileWhitelistStatus] ret = "
                             "oru::query_interface_cast(ioNew.Get(), fileStatus) call failed, result = 0x80000001 "
                             "(Interface not supported)"};
// Each operation writes either this line or the next one, depending on whether the status
// interface was obtained. The path is the one given to Reset, and the text "(null)" for Set and
// Get.
Line gotIface(const std::string& path) { return {700, "vesk\tGet file status iface Ok. path: " + path}; }
Line noIface(const std::string& path) { return {700, "vesk\tCant get file status iface. path: " + path}; }
// Written by Set and Get only; the expected lines for Reset contain none.
Line statusLine(const char* method, const char* status) {
  return {700, std::string("vesk\tsolvik::vesk::FileWhitelistStatusHelpers::") + method + ", file status: " + status};
}
const Line kResetFailed{500,
                        "vesk\t[solvik::vesk::FileWhitelistStatusHelpers::Reset] "
                        "fileStatus->SetStatus(qxif::file_whitelist_status::Unknown) call failed, result = 0x8000004c "
                        "(Not found)"};
const Line kSetFailed{500,
                      "vesk\t[solvik::vesk::FileWhitelistStatusHelpers::Set] fileStatus->SetStatus(status) call "
                      "failed, result = 0x8000004c (Not found)"};
const Line kGetFailed{500,
                      "vesk\t[solvik::vesk::FileWhitelistStatusHelpers::Get] fileStatus->GetStatus(whitelistStatus) "
                      "call failed, result = 0x8000004c (Not found)"};

// Every test starts with one known file of status 7 and helpers that hold a provider and a tracer.
// The reference counts are taken at that point, so a test can show that an operation gave back
// what it took.
class Whitelist : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    io::addFile(kPath, 7);
    // Has to come before the counts are taken, so that the references held by the helpers are part
    // of the baseline.
    m_helpers = FileWhitelistStatusHelpers(process::moduleProvider(), &orusim::tracer());
    m_fakeReferences = fakeReferences();
    m_tracerReferences = orusim::tracer().references();
  }
  void TearDown() override {
    // Assigning empty helpers releases the provider and the tracer. Only then can the counts be
    // expected to reach zero, and it must happen before the base class tears down.
    m_helpers = FileWhitelistStatusHelpers();
    EXPECT_EQ(fakeReferences(), 0u);
    EXPECT_EQ(orusim::tracer().references(), 0u);
    VeskTest::TearDown();
  }
  // On the module objects and the provider, and on the IO creators and IO objects.
  static uint32_t fakeReferences() { return process::outstandingReferences() + io::outstandingReferences(); }
  static std::vector<Line> lines() {
    std::vector<Line> out;
    for (auto& r : orusim::tracer().records()) out.push_back({r.level, r.bytes});
    return out;
  }
  // Only what the helpers themselves hold is left.
  void expectReferencesBalanced() const {
    EXPECT_EQ(fakeReferences(), m_fakeReferences) << "fake references left";
    EXPECT_EQ(orusim::tracer().references(), m_tracerReferences) << "tracer references left";
    // Compared with zero and not with a baseline, since the helpers should hold no trace buffer
    // between calls.
    EXPECT_EQ(orusim::tracer().outstandingBuffers(), 0u);
  }

  FileWhitelistStatusHelpers m_helpers;
  uint32_t m_fakeReferences = 0;
  uint32_t m_tracerReferences = 0;
};

enum class Operation { kReset, kSet, kGet };
// Listed in the order in which the steps are reached. kNoModule is used with Set and Get, which
// are given a module, and kModuleByPath with Reset, which looks the module up by path.
enum class Failure { kNone, kNoModule, kModuleByPath, kIoCreator, kCreateIo, kMissingFile, kFileStatus, kStatusCall };

// One row of the table: what is run, where it fails and what must be left behind. For a missing
// file storedAfter is 0, the answer of the fake for a path it does not hold.
struct Case {
  const char* name;
  Operation operation;
  Failure failure;
  std::vector<Line> lines;
  uint32_t storedAfter;  // the file's status after the call (7 before)
  uint32_t returned;     // Get's answer
  bool createIoCalled;
};

// Prepares a single failure for the operation that follows. It must run after the file has been
// added again, or the removal for kMissingFile would be undone.
void arrange(Failure failure, Operation operation) {
  switch (failure) {
    case Failure::kNone:
    case Failure::kNoModule:
      break;
    case Failure::kModuleByPath:
      process::failNext(process::Op::kModuleInfoByPath, 0x8000004C);
      break;
    case Failure::kIoCreator:
      io::failNext(io::Op::kQueryIoCreator, 0x80000001);
      break;
    case Failure::kCreateIo:
      io::failNext(io::Op::kCreateIo, 0x80000045);
      break;
    case Failure::kMissingFile:
      // No code is injected here: the file is really gone, and opening it yields the code expected
      // in the table.
      io::removeFile(kPath);
      break;
    case Failure::kFileStatus:
      io::failNext(io::Op::kQueryFileStatus, 0x80000001);
      break;
    case Failure::kStatusCall:
      // The last step is a different call for each operation: Get reads the status, Reset and Set
      // write it. The failed read leaves 9, a value found nowhere else, so it can be recognised in
      // the result of Get.
      if (operation == Operation::kGet)
        io::failNextGetStatus(0x8000004C, 9);  // what a failed read leaves is what Get answers
      else
        io::failNext(io::Op::kSetStatus, 0x8000004C);
      break;
  }
}

// Crosses the three operations with the failure points that apply to them. Every row checks the
// trace, the stored status, the returned value, the open arguments and the references.
TEST_F(Whitelist, FailurePointsByOperation) {
  const std::string path = kPathText;
  const auto missing = createIoFailed("0x80010102");
  const auto refused = createIoFailed("0x80000045");
  // Set reports the status it was asked to write even if nothing was written, so this line also
  // appears in every failing row of Set.
  const auto set5 = statusLine("Set", "5");
  // If the interface cannot be had, Get answers Unknown, which is 0, and still writes its status
  // line.
  const auto get0 = statusLine("Get", "0");
  const auto get9 = statusLine("Get", "9");
  const auto okNull = gotIface("(null)");
  const auto cantNull = noIface("(null)");
  const Case cases[] = {
      {"reset", Operation::kReset, Failure::kNone, {gotIface(path)}, 0, 0, true},
      {"reset, module by path", Operation::kReset, Failure::kModuleByPath, {kByPathFailed, noIface(path)}, 7, 0, false},
      {"reset, io creator", Operation::kReset, Failure::kIoCreator, {kIoCreatorFailed, noIface(path)}, 7, 0, false},
      {"reset, create io", Operation::kReset, Failure::kCreateIo, {refused, noIface(path)}, 7, 0, true},
      {"reset, missing file", Operation::kReset, Failure::kMissingFile, {missing, noIface(path)}, 0, 0, true},
      {"reset, file status", Operation::kReset, Failure::kFileStatus, {kFileStatusFailed, noIface(path)}, 7, 0, true},
      {"reset, set status", Operation::kReset, Failure::kStatusCall, {gotIface(path), kResetFailed}, 7, 0, true},
      {"set", Operation::kSet, Failure::kNone, {okNull, set5}, 5, 0, true},
      {"set, no module", Operation::kSet, Failure::kNoModule, {cantNull, set5}, 7, 0, false},
      {"set, io creator", Operation::kSet, Failure::kIoCreator, {kIoCreatorFailed, cantNull, set5}, 7, 0, false},
      {"set, create io", Operation::kSet, Failure::kCreateIo, {refused, cantNull, set5}, 7, 0, true},
      {"set, missing file", Operation::kSet, Failure::kMissingFile, {missing, cantNull, set5}, 0, 0, true},
      {"set, file status", Operation::kSet, Failure::kFileStatus, {kFileStatusFailed, cantNull, set5}, 7, 0, true},
      {"set, set status", Operation::kSet, Failure::kStatusCall, {okNull, kSetFailed, set5}, 7, 0, true},
      {"get", Operation::kGet, Failure::kNone, {okNull, statusLine("Get", "7")}, 7, 7, true},
      {"get, no module", Operation::kGet, Failure::kNoModule, {cantNull, get0}, 7, 0, false},
      {"get, io creator", Operation::kGet, Failure::kIoCreator, {kIoCreatorFailed, cantNull, get0}, 7, 0, false},
      {"get, create io", Operation::kGet, Failure::kCreateIo, {refused, cantNull, get0}, 7, 0, true},
      {"get, missing file", Operation::kGet, Failure::kMissingFile, {missing, cantNull, get0}, 0, 0, true},
      {"get, file status", Operation::kGet, Failure::kFileStatus, {kFileStatusFailed, cantNull, get0}, 7, 0, true},
      {"get, get status", Operation::kGet, Failure::kStatusCall, {okNull, kGetFailed, get9}, 7, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    io::clearCalls();
    process::clearCalls();
    // Puts the file back with status 7, as the previous row may have changed the status or removed
    // the file.
    io::addFile(kPath, 7);
    orusim::tracer().clearRecords();
    arrange(c.failure, c.operation);
    // The module pointer is not released here, and the balance check at the end of the row
    // confirms that it left no reference outstanding.
    product::IModuleInfo* module = c.failure == Failure::kNoModule ? nullptr : process::moduleObject(kPath);

    // Stays at Unknown for Reset and Set, whose rows therefore expect 0 in the returned column.
    Status returned = Status::Unknown;
    switch (c.operation) {
      case Operation::kReset:
        FileWhitelistStatusHelpers::Reset(m_helpers, kPath);
        break;
      case Operation::kSet:
        FileWhitelistStatusHelpers::Set(m_helpers, module, static_cast<Status>(5));
        break;
      case Operation::kGet:
        returned = FileWhitelistStatusHelpers::Get(m_helpers, module);
        break;
    }

    EXPECT_EQ(lines(), c.lines);
    EXPECT_EQ(io::fileStatus(kPath), c.storedAfter);
    EXPECT_EQ(static_cast<uint32_t>(returned), c.returned);
    auto creates = io::createIoCalls();
    // Has to be fatal, because the first entry is read right below.
    ASSERT_EQ(creates.size(), c.createIoCalled ? 1u : 0u);
    if (c.createIoCalled) {
      // The numeric values of the arguments named in the createIoFailed text: Read with ForceRead
      // gives 9, shared Read 1, OpenIfExist 4 and the Normal attribute 0x80. They are checked even
      // when the open itself was refused.
      EXPECT_EQ(creates[0].accessMode, 9u);
      EXPECT_EQ(creates[0].shareMode, 1u);
      EXPECT_EQ(creates[0].disposition, 4u);
      EXPECT_EQ(creates[0].fileAttributes, 0x80u);
    }
    // Only Reset goes by the path; the others never ask the provider.
    auto asked = process::modulePathsAsked();
    EXPECT_EQ(asked.size(), c.operation == Operation::kReset ? 1u : 0u);
    // The size check above does not stop the test, so the entry is read only if it exists.
    if (c.operation == Operation::kReset && !asked.empty()) {
      EXPECT_EQ(asked[0], kPath);
    }
    // A status interface that was never had is never called.
    bool reachedStatus = c.failure == Failure::kNone || c.failure == Failure::kStatusCall;
    // A failing status call still counts as one call. After any earlier failure the count must be
    // 0.
    EXPECT_EQ(io::calls(c.operation == Operation::kGet ? io::Op::kGetStatus : io::Op::kSetStatus),
              reachedStatus ? 1u : 0u);
    expectReferencesBalanced();
  }
}

// Turning a level off must drop only the lines of that level and leave the work itself unchanged.
TEST_F(Whitelist, LinesAreSkippedWhenTheirLevelIsOff) {
  orusim::tracer().setLevelEnabled(300, false);
  process::failNext(process::Op::kModuleInfoByPath, 0x8000004C);
  FileWhitelistStatusHelpers::Reset(m_helpers, kPath);
  // The failed lookup writes at level 300, which is off, so only the level 700 line that follows
  // it remains.
  EXPECT_EQ(lines(), (std::vector<Line>{noIface(kPathText)}));

  orusim::tracer().setLevelEnabled(700, false);
  // Removes the line left by the Reset above, so the empty trace expected below speaks for the
  // next two calls alone.
  orusim::tracer().clearRecords();
  // Still 7, because the Reset above failed at the lookup and never reached the file.
  EXPECT_EQ(FileWhitelistStatusHelpers::Get(m_helpers, process::moduleObject(kPath)), static_cast<Status>(7));
  FileWhitelistStatusHelpers::Set(m_helpers, process::moduleObject(kPath), static_cast<Status>(2));
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(io::fileStatus(kPath), 2u);
  expectReferencesBalanced();
}

// With all bits set, a signed conversion would print -1 where 4294967295 is expected. The value
// also has to come back from Get unchanged.
TEST_F(Whitelist, TheStatusIsWrittenAsAnUnsignedNumber) {
  FileWhitelistStatusHelpers::Set(m_helpers, process::moduleObject(kPath), static_cast<Status>(0xFFFFFFFFu));
  EXPECT_EQ(lines().back(), statusLine("Set", "4294967295"));
  EXPECT_EQ(static_cast<uint32_t>(FileWhitelistStatusHelpers::Get(m_helpers, process::moduleObject(kPath))),
            0xFFFFFFFFu);
  EXPECT_EQ(lines().back(), statusLine("Get", "4294967295"));
}

// Checks the return codes of CreateFileIo directly, as well as who owns the object it returns.
TEST_F(Whitelist, CreateFileIoCodes) {
  product::IIo* made = nullptr;
  // Neither module information nor a path: an invalid argument, and no line.
  EXPECT_EQ(CVeskUtils::CreateFileIo(m_helpers, nullptr, nullptr, &made), 0x80000046u);
  // A failed call leaves the output pointer null, so a caller has nothing to release.
  EXPECT_EQ(made, nullptr);
  EXPECT_TRUE(lines().empty());
  // A path the provider does not know: its code.
  EXPECT_EQ(CVeskUtils::CreateFileIo(m_helpers, u"C:\\nowhere.exe", nullptr, &made), 0x8000004Cu);
  EXPECT_EQ(made, nullptr);
  // By path and by module information: one reference on the IO for the caller.
  for (product::IModuleInfo* module : {static_cast<product::IModuleInfo*>(nullptr), process::moduleObject(kPath)}) {
    // With a null module the file is found through the path; in the second round the module
    // information is given too.
    ASSERT_EQ(CVeskUtils::CreateFileIo(m_helpers, kPath, module, &made), 0u);
    ASSERT_NE(made, nullptr);
    // The one additional reference is the caller's. The module and the IO creator used on the way
    // have already been given back.
    EXPECT_EQ(fakeReferences(), m_fakeReferences + 1);
    made->Release();
    // Cleared so that the null check in the next round cannot succeed on the old pointer.
    made = nullptr;
  }
  expectReferencesBalanced();
}

TEST_F(Whitelist, HelpersWithoutATracerStillWork) {
  // These helpers are separate from m_helpers and get a null tracer, so every place that would
  // trace has to cope without one.
  FileWhitelistStatusHelpers quiet(process::moduleProvider(), nullptr);
  FileWhitelistStatusHelpers::Reset(quiet, kPath);
  EXPECT_EQ(io::fileStatus(kPath), 0u);
  // Forces the path that writes a failed-check line when a tracer is present, so that it too is
  // run without one.
  io::failNext(io::Op::kQueryIoCreator, 0x80000001);
  EXPECT_EQ(FileWhitelistStatusHelpers::Get(quiet, process::moduleObject(kPath)), Status::Unknown);
  EXPECT_TRUE(lines().empty());
}

// A copy adds its own reference to the provider and to the tracer, and gives both back when it is
// destroyed.
TEST_F(Whitelist, CopiesOfTheHelpersHoldTheirOwnReferences) {
  {
    FileWhitelistStatusHelpers copy(m_helpers);
    EXPECT_EQ(fakeReferences(), m_fakeReferences + 1);
    EXPECT_EQ(orusim::tracer().references(), m_tracerReferences + 1);
    // Shows that the copy works by itself: the status it resets is checked after it is gone.
    FileWhitelistStatusHelpers::Reset(copy, kPath);
  }
  EXPECT_EQ(io::fileStatus(kPath), 0u);
  // Runs after the inner scope has closed, when the counts must be back at the baseline with only
  // m_helpers holding references.
  expectReferencesBalanced();
}

}  // namespace
