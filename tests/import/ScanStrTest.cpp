#include <gtest/gtest.h>

#include <vector>

#include "uErrors.h"
#include "uUtils.h"

namespace {

// Up to six integer slots, as the program's callers use them.
struct TIntCase {
  const char* input;
  const char* format;
  int slots;
  std::vector<int32_t> values;  // the stored ones, in order
};

int ScanInts(const TIntCase& ACase, int32_t (&VValues)[6]) {
  int32_t* v = VValues;
  switch (ACase.slots) {
    case 1: return ScanStr(ACase.input, ACase.format, {&v[0]});
    case 2: return ScanStr(ACase.input, ACase.format, {&v[0], &v[1]});
    case 4: return ScanStr(ACase.input, ACase.format, {&v[0], &v[1], &v[2], &v[3]});
    case 5: return ScanStr(ACase.input, ACase.format, {&v[0], &v[1], &v[2], &v[3], &v[4]});
    default: return ScanStr(ACase.input, ACase.format, {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]});
  }
}

class ScanStrIntTest : public testing::TestWithParam<TIntCase> {};

TEST_P(ScanStrIntTest, StoresValues) {
  int32_t values[6] = {-7, -7, -7, -7, -7, -7};
  const TIntCase& c = GetParam();
  ASSERT_EQ(ScanInts(c, values), static_cast<int>(c.values.size()));
  for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(values[i], c.values[i]) << "value " << i;
  for (size_t i = c.values.size(); i < 6; ++i) EXPECT_EQ(values[i], -7) << "untouched " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScanStrIntTest,
    testing::Values(TIntCase{"[10,20,300,400]", "[%d,%d,%d,%d]", 4, {10, 20, 300, 400}},
                    TIntCase{
                        "[10,20,300,400]", "[%d,%d,%d,%d]", 5, {10, 20, 300, 400}},  // the trailing "]" is never read
                    TIntCase{"[-5,+6,7,8]", "[%d,%d,%d,%d]", 4, {-5, 6, 7, 8}}, TIntCase{"12", "%d.%d", 2, {12}},
                    TIntCase{"1.2", "%d.%d", 1, {1}},  // the slots bound the conversions
                    TIntCase{"", "%d.%d", 2, {}}, TIntCase{"1x.2", "%d.%d", 2, {1, 2}},  // the literal skips the x
                    TIntCase{"1x2", "%d.%d", 2, {1}},  // the last character is taken as the "."
                    TIntCase{"A1.b2.C3.d4.E5.f6", "%x.%x.%x.%x.%x.%x", 6, {161, 178, 195, 212, 229, 246}},
                    TIntCase{"FFFFFFFF.7fffffff", "%x.%x", 2, {-1, 0x7FFFFFFF}},
                    TIntCase{"0x10", "%x", 1, {0}},           // no prefix: the token is "0"
                    TIntCase{" 5. 6", "%d.%d", 2, {5, 6}},    // blanks before a token
                    TIntCase{"1 . 2", "%d . %d", 2, {1, 2}},  // blanks in the format
                    TIntCase{"7", "%D", 1, {7}},              // the letter ignores case
                    TIntCase{"2147483647.-2147483648", "%d.%d", 2, {2147483647, -2147483647 - 1}},
                    TIntCase{"5", "%%d", 1, {}}, TIntCase{"5", "%q", 1, {}}, TIntCase{"5", "%", 1, {}},
                    TIntCase{"5", "", 1, {}}, TIntCase{"abc", "%d", 1, {}}, TIntCase{"1-2", "%d%d", 2, {1, -2}},
                    TIntCase{"x", "[%d]", 1, {}}));

struct TErrorCase {
  const char* input;
  const char* format;
};

class ScanStrErrorTest : public testing::TestWithParam<TErrorCase> {};

TEST_P(ScanStrErrorTest, RaisesConvertError) {
  int32_t n = 0;
  double f = 0;
  const TErrorCase& c = GetParam();
  if (std::string(c.format) == "%f")
    EXPECT_THROW(ScanStr(c.input, c.format, {&f}), EConvertError);
  else
    EXPECT_THROW(ScanStr(c.input, c.format, {&n}), EConvertError);
}

INSTANTIATE_TEST_SUITE_P(Table, ScanStrErrorTest,
                         testing::Values(TErrorCase{"-", "%d"}, TErrorCase{"+x", "%d"}, TErrorCase{"2147483648", "%d"},
                                         TErrorCase{"-2147483649", "%d"}, TErrorCase{"99999999999999999999999", "%d"},
                                         TErrorCase{"123456789", "%x"}, TErrorCase{"000000001", "%x"},
                                         TErrorCase{"-", "%f"}, TErrorCase{"e5", "%f"},
                                         TErrorCase{"1e-5", "%f"},  // the exponent's sign is not part of the token
                                         TErrorCase{"1.2.3", "%f"}, TErrorCase{".", "%f"}, TErrorCase{"1e999", "%f"}));

TEST(ScanStrTest, ErrorNamesTheToken) {
  int32_t n = 0;
  try {
    ScanStr("[12,99999999999]", "[%d,%d]", {&n, &n});
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'99999999999' is not a valid integer value");
  }
}

struct TFloatCase {
  const char* input;
  const char* format;
  int stored;
  double a, b;
};

class ScanStrFloatTest : public testing::TestWithParam<TFloatCase> {};

TEST_P(ScanStrFloatTest, StoresDoubles) {
  double a = -7, b = -7;
  const TFloatCase& c = GetParam();
  ASSERT_EQ(ScanStr(c.input, c.format, {&a, &b}), c.stored);
  EXPECT_DOUBLE_EQ(a, c.a);
  EXPECT_DOUBLE_EQ(b, c.b);
}

INSTANTIATE_TEST_SUITE_P(Table, ScanStrFloatTest,
                         testing::Values(TFloatCase{"1.5", "%f", 1, 1.5, -7},
                                         TFloatCase{"-2.5e3;+4", "%f;%f", 2, -2500, 4},
                                         TFloatCase{"3E2 x", "%f %f", 1, 300, -7}, TFloatCase{"1.", "%f", 1, 1, -7},
                                         TFloatCase{".25", "%f", 1, 0.25, -7}, TFloatCase{"abc", "%f", 0, -7, -7}));

struct TStringCase {
  const char* input;
  const char* format;
  int stored;
  const char* a;
  const char* b;
};

class ScanStrStringTest : public testing::TestWithParam<TStringCase> {};

TEST_P(ScanStrStringTest, StoresStrings) {
  std::string a = "unset", b = "unset";
  const TStringCase& c = GetParam();
  ASSERT_EQ(ScanStr(c.input, c.format, {&a, &b}), c.stored);
  EXPECT_EQ(a, c.a);
  EXPECT_EQ(b, c.b);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScanStrStringTest,
    testing::Values(TStringCase{"ab,cd,ef", "%s,%s", 2, "ab", "cd,ef"},  // the last conversion takes the rest
                    TStringCase{"  ab", "%s", 1, "ab", "unset"},
                    TStringCase{"", "%s", 1, "", "unset"},  // stored even when empty
                    TStringCase{",x", "%s,%s", 2, "", "x"}, TStringCase{"x", "[%s]", 1, "", "unset"},
                    TStringCase{"name=val;", "%s=%s;", 2, "name", "val"}));

TEST(ScanStrTest, MixedSlots) {
  int32_t n = 0;
  double f = 0;
  std::string s;
  ASSERT_EQ(ScanStr("7:2.5:tail", "%d:%f:%s", {&n, &f, &s}), 3);
  EXPECT_EQ(n, 7);
  EXPECT_DOUBLE_EQ(f, 2.5);
  EXPECT_EQ(s, "tail");
}

TEST(ScanStrTest, WrongSlotTypeIsAProgrammingError) {
  double f = 0;
  int32_t* none = nullptr;
  EXPECT_THROW(ScanStr("1", "%d", {&f}), EAssertionFailed);
  EXPECT_THROW(ScanStr("1", "%d", {none}), EAssertionFailed);
}

}  // namespace
