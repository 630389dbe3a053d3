// The framework's exceptions: class names, descriptions, display texts, and nested
// exceptions that survive copy, clone and rethrow.
#include <memory>
#include <string>

#include "platform/windows/crt_codec_control.h"
#include "solvik/common/oru/exceptions.h"
#include "support/vesk_test.h"

namespace {

using vesktest::VeskTest;

// Takes the size from the string itself and not from a terminator, so a null character inside the
// text would be kept and show up as a mismatch. The result compares by value with the u"" literals
// in the tests.
std::u16string str(const oru::wstring_t& s) { return std::u16string(s.c_str(), s.size()); }

class Exceptions : public VeskTest {};

// The pointer is to the base class, so one loop can hold every exception class and what() and
// description() are always asked through oru::Exception.
struct DescriptionCase {
  std::shared_ptr<oru::Exception> e;
  const char* what;
  const char16_t* description;
};

TEST_F(Exceptions, NamesAndDescriptions) {
  // The ResultCodeException rows cover both forms of the text: a message is joined to the code by
  // ": ", while a missing or an empty message leaves the separator out. The interface classes
  // append the iid as eight hex digits, so 0x1234 reads 0x00001234.
  const DescriptionCase cases[] = {
      {std::make_shared<oru::CheckResultFailedException>("a.cpp", 7, 0x80000046), "CheckResultFailedException",
       u"0x80000046 (Invalid argument)"},
      {std::make_shared<oru::ResultCodeException>(u"open", "b.cpp", 1, 0x80010102), "ResultCodeException",
       u"open: 0x80010102 (File not found)"},
      {std::make_shared<oru::ResultCodeException>("b.cpp", 1, 0), "ResultCodeException", u"0x00000000 (No error)"},
      {std::make_shared<oru::ResultCodeException>(u"", "b.cpp", 1, 0x80000073), "ResultCodeException",
       u"0x80000073 (Unknown result code)"},
      {std::make_shared<oru::SystemException>(u"CreateFileW", "s.cpp", 2, 0x80010103), "SystemException",
       u"CreateFileW: 0x80010103 (Path not found)"},
      {std::make_shared<oru::GetInterfaceException>(0x6ef3329b, 0x8000004c), "GetInterfaceException",
       u"0x8000004c (Not found): iid = 0x6ef3329b"},
      {std::make_shared<oru::CreateInstanceException>(0x1234, 0x80000040), "CreateInstanceException",
       u"0x80000040 (Unexpected): iid = 0x00001234"},
      {std::make_shared<oru::CheckFailedException>("c.cpp", 9), "CheckFailedException", u""},
      {std::make_shared<oru::contract::RequireViolation>(u"n > 0", "r.cpp", 3), "RequireViolation", u"n > 0"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.e->what(), c.what);
    EXPECT_EQ(str(c.e->description()), c.description) << c.what;
  }
}

TEST_F(Exceptions, FixedSourcesAndUncopiedFilePointer) {
  oru::GetInterfaceException gi(0x9CCA5603, 0x80000001);
  EXPECT_STREQ(gi.file(), "oru/rtl/error_handling/objclient");
  EXPECT_EQ(gi.line(), 110);
  EXPECT_EQ(gi.iid(), 0x9CCA5603u);
  EXPECT_EQ(gi.code(), 0x80000001u);
  EXPECT_TRUE(gi.message().empty());
  oru::CreateInstanceException ci(0x77, 0x80000041);
  EXPECT_STREQ(ci.file(), "oru/rtl/error_handling/objclient");
  EXPECT_EQ(ci.line(), 84);
  // Static, so the array outlives both exceptions that point at it.
  static const char kSource[] = "Vesk/source/core/CVeskCore";
  oru::CheckResultFailedException e(kSource, 236, 0x80000040);
  // EXPECT_EQ on two char pointers compares addresses, unlike EXPECT_STREQ above, so an equal text
  // stored elsewhere would fail. Whoever constructs such an exception must pass a file name that
  // lives at least as long as the exception and its copies.
  EXPECT_EQ(e.file(), kSource) << "the pointer is kept, not a copy";
  oru::CheckResultFailedException copy(e);
  EXPECT_EQ(copy.file(), kSource);
}

TEST_F(Exceptions, DisplayText) {
  oru::CheckResultFailedException e("a.cpp", 7, 0x80000046);
  // The layout is class name, " - ", description, ". At ", file and the line in brackets. The
  // blank at the end belongs to the text.
  EXPECT_EQ(str(oru::GetExceptionDisplayText(e)),
            u"CheckResultFailedException - 0x80000046 (Invalid argument). At a.cpp(7) ");
  oru::ResultCodeException open(u"open", "io/file", -3, 0x80010102);
  EXPECT_EQ(str(oru::GetExceptionDisplayText(open)), u"ResultCodeException - open: 0x80010102 (File not found). At io/file(-3) ");
  // With no file and no description the fixed parts still appear: nothing stands between " - " and
  // the dot, and the null file is written as (null).
  oru::CheckFailedException noFile(nullptr, 0);
  EXPECT_EQ(str(oru::GetExceptionDisplayText(noFile)), u"CheckFailedException - . At (null)(0) ");
}

TEST_F(Exceptions, DisplayTextOfANonAsciiSourceThrowsBadCast) {
  // 0xC3 0xA9 is the UTF-8 form of one accented letter, and both bytes lie outside ASCII. Without
  // a codec table the conversion of the file name throws, and no partly converted text comes back.
  oru::CheckResultFailedException e("src/caf\xC3\xA9.cpp", 7, 0x80000046);
  try {
    oru::GetExceptionDisplayText(e);
    FAIL() << "no exception";
  } catch (const std::bad_cast& b) {
    EXPECT_STREQ(b.what(), "bad cast");
  }
  // With a locale that knows the bytes, the same path converts character by character.
  winsim::installCrtCodecTable({{"\xC3", 0x00C3}, {"\xA9", 0x00A9}});
  // Each byte is converted on its own: 0xC3 becomes U+00C3 and 0xA9 becomes U+00A9, so the
  // two-byte letter comes out as two characters.
  EXPECT_EQ(str(oru::GetExceptionDisplayText(e)),
            u"CheckResultFailedException - 0x80000046 (Invalid argument). At src/caf\u00c3\u00a9.cpp(7) ");
}

TEST_F(Exceptions, MessageKeepsTheAllocatorOfItsText) {
  orusim::Allocator& allocator = orusim::allocator();
  // Taken before the inner block, because the message, the exception and its copy may all hold
  // references to the allocator. Once the block has destroyed them the count must be back at this
  // number.
  uint32_t refs = allocator.references();
  {
    oru::wstring_t message(u"a message longer than the inline buffer", &allocator);
    oru::ResultCodeException e(message, "m.cpp", 1, 0x8000004B);
    EXPECT_EQ(e.message().allocator(), &allocator);
    oru::ResultCodeException copy(e);
    EXPECT_EQ(copy.message().allocator(), &allocator);
    EXPECT_EQ(str(copy.description()), u"a message longer than the inline buffer: 0x8000004b (Unspecified error)");
  }
  EXPECT_EQ(allocator.references(), refs);
}

TEST_F(Exceptions, CloneAndRethrowKeepTheClass) {
  oru::CheckResultFailedException original("a.cpp", 7, 0x80000046);
  // clone() returns a new object that the caller has to free, here through the unique_ptr.
  std::unique_ptr<oru::Exception> stored(original.clone());
  EXPECT_NE(dynamic_cast<oru::CheckResultFailedException*>(stored.get()), nullptr);
  // The exact class is caught first. An object sliced to its base on the way would miss that
  // handler and end in catch (...).
  try {
    stored->rethrow();
  } catch (const oru::CheckResultFailedException& e) {
    EXPECT_EQ(e.code(), 0x80000046u);
    EXPECT_EQ(e.line(), 7);
  } catch (...) {
    FAIL() << "rethrown as another class";
  }
  // The exception being cloned is a temporary that dies at the end of this statement, so the clone
  // has to stand on its own.
  std::unique_ptr<oru::Exception> gi(oru::GetInterfaceException(5, 0x8000004C).clone());
  try {
    gi->rethrow();
  } catch (const oru::GetInterfaceException& e) {
    EXPECT_EQ(e.iid(), 5u);
  } catch (...) {
    FAIL() << "rethrown as another class";
  }
}

TEST_F(Exceptions, NestedExceptionIsOwnedAndDeepCopied) {
  oru::ResultCodeException inner(u"inner", "i.cpp", 2, 0x80010102);
  oru::CheckFailedException innermost("z.cpp", 3);
  // The innermost exception goes in before outer takes inner. setNested copies what it is given,
  // so a change made to inner after that would not reach outer.
  inner.setNested(innermost);
  oru::CheckResultFailedException outer("o.cpp", 1, 0x80000040);
  outer.setNested(inner);
  ASSERT_NE(outer.nested(), nullptr);
  EXPECT_NE(outer.nested(), &inner) << "a copy is kept";
  ASSERT_NE(outer.nested()->nested(), nullptr);
  EXPECT_STREQ(outer.nested()->nested()->what(), "CheckFailedException");

  oru::CheckResultFailedException copy(outer);
  ASSERT_NE(copy.nested(), nullptr);
  // Every copy has its own nested object. If two exceptions shared one, both would free it.
  EXPECT_NE(copy.nested(), outer.nested());
  EXPECT_EQ(str(copy.nested()->description()), u"inner: 0x80010102 (File not found)");

  std::unique_ptr<oru::Exception> clone(outer.clone());
  ASSERT_NE(clone->nested(), nullptr);
  EXPECT_NE(clone->nested(), outer.nested());
  try {
    clone->rethrow();
  } catch (const oru::Exception& e) {
    ASSERT_NE(e.nested(), nullptr);
    ASSERT_NE(e.nested()->nested(), nullptr);
    EXPECT_EQ(e.nested()->nested()->line(), 3);
  }

  oru::CheckFailedException assigned("x.cpp", 0);
  assigned = oru::CheckFailedException("y.cpp", 4);
  assigned.setNested(outer);
  assigned.setNested(inner);  // replaces, the old one is freed
  EXPECT_STREQ(assigned.nested()->what(), "ResultCodeException");
  oru::CheckFailedException target("t.cpp", 5);
  // target already holds a nested exception before the assignment below, so the assignment has to
  // replace one and not merely fill an empty place.
  target.setNested(outer);
  target = assigned;
  EXPECT_STREQ(target.file(), "y.cpp");
  EXPECT_STREQ(target.nested()->what(), "ResultCodeException");
  // An assignment that freed the nested exception before copying it would read freed memory here.
  target = target;  // self-assignment keeps everything
  EXPECT_STREQ(target.nested()->what(), "ResultCodeException");
}

}  // namespace
