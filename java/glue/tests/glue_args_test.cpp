// The glue's argument and result handling against a fake JNI environment:
// short and long strings (stack and heap buffers), the refusals and the
// exception each leaves pending, file-name bytes, int arrays, and strings
// returned to Java. Run under the sanitizers in the debug and tsan presets.
#include "glue_args.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each fake derives from the matching JNI handle type, so a pointer to it passes as a jstring or
// array, and the fake functions below cast it back to read or write the std::string or vector
// inside.
struct FakeString : _jstring {
  std::u16string chars;
};
struct FakeBytes : _jbyteArray {
  std::string bytes;
};
struct FakeInts : _jintArray {
  std::vector<jint> ints;
};
struct FakeLongs : _jlongArray {
  std::vector<jlong> longs;
};

// What the fake JVM saw; one per test.
struct Jvm {
  // FindClass records every name it is asked for, so thrown_class holds the last class the glue
  // looked up, which the tests read as the class of the exception ThrowNew then raised.
  std::string thrown_class, thrown_message;
  std::u16string made_string;
  bool pending = false;
  // GetArrayLength gets a plain jarray and cannot tell byte arrays from int arrays, so this flag
  // picks which fake it casts to; only the int array test clears it.
  bool arrays_are_bytes = true;
};
// The fake functions are captureless lambdas turned into function pointers and cannot reach the
// fixture, so they go through this global, which SetUp points at the test's state and TearDown
// clears.
Jvm* jvm = nullptr;
_jclass a_class;
// Every NewStringUTF and NewString returns this one object and puts its text in jvm->made_string,
// so a test can check only the last string made.
FakeString made;

JNINativeInterface_ fake_functions() {
  JNINativeInterface_ f;
  // Zeroing first leaves every function the tests do not fake as a null pointer rather than
  // garbage.
  std::memset(&f, 0, sizeof f);
  f.FindClass = [](JNIEnv*, const char* name) -> jclass {
    jvm->thrown_class = name;
    return &a_class;
  };
  f.ThrowNew = [](JNIEnv*, jclass, const char* message) -> jint {
    jvm->thrown_message = message;
    jvm->pending = true;
    return 0;
  };
  f.DeleteLocalRef = [](JNIEnv*, jobject) {};
  f.ExceptionCheck = [](JNIEnv*) -> jboolean { return jvm->pending ? JNI_TRUE : JNI_FALSE; };
  f.GetStringRegion = [](JNIEnv*, jstring s, jsize start, jsize len, jchar* buf) {
    const std::u16string& chars = static_cast<FakeString*>(s)->chars;
    // Fails the test when the glue asks for units past the end of the fake string.
    ASSERT_LE(static_cast<size_t>(start + len), chars.size());
    std::memcpy(buf, chars.data() + start, sizeof(jchar) * static_cast<size_t>(len));
  };
  f.GetArrayLength = [](JNIEnv*, jarray a) -> jsize {
    if (jvm->arrays_are_bytes) return static_cast<jsize>(static_cast<FakeBytes*>(a)->bytes.size());
    return static_cast<jsize>(static_cast<FakeInts*>(a)->ints.size());
  };
  f.GetByteArrayRegion = [](JNIEnv*, jbyteArray a, jsize start, jsize len, jbyte* buf) {
    std::memcpy(buf, static_cast<FakeBytes*>(a)->bytes.data() + start, static_cast<size_t>(len));
  };
  f.GetIntArrayRegion = [](JNIEnv*, jintArray a, jsize start, jsize len, jint* buf) {
    std::memcpy(buf, static_cast<FakeInts*>(a)->ints.data() + start,
                sizeof(jint) * static_cast<size_t>(len));
  };
  f.SetLongArrayRegion = [](JNIEnv*, jlongArray a, jsize start, jsize len, const jlong* buf) {
    auto& longs = static_cast<FakeLongs*>(a)->longs;
    std::memcpy(longs.data() + start, buf, sizeof(jlong) * static_cast<size_t>(len));
  };
  f.NewStringUTF = [](JNIEnv*, const char* utf) -> jstring {
    jvm->made_string.clear();
    for (const char* p = utf; *p != 0; ++p) {
      // A lead byte of 0xF0 or more starts a four-byte sequence; the take_string test expects such
      // text to arrive through NewString instead.
      EXPECT_LT(static_cast<unsigned char>(*p), 0xF0u)
          << "a four-byte sequence reached NewStringUTF";
      jvm->made_string.push_back(
          static_cast<char16_t>(static_cast<unsigned char>(*p)));  // bytes, for checking
    }
    return &made;
  };
  f.NewString = [](JNIEnv*, const jchar* chars, jsize len) -> jstring {
    jvm->made_string.assign(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(len));
    return &made;
  };
  return f;
}

class GlueArgs : public testing::Test {
 protected:
  void SetUp() override { jvm = &state; }
  void TearDown() override { jvm = nullptr; }
  Jvm state;
  // functions is declared before env because env is built from its address and members initialize
  // in declaration order.
  JNINativeInterface_ functions = fake_functions();
  JNIEnv env{&functions};
};

TEST_F(GlueArgs, StringsOnTheStackAndOnTheHeap) {
  // Lengths 191, 192 and 193 sit either side of 192, with 0 and 5000 at the extremes.
  for (size_t n : {size_t{0}, size_t{1}, size_t{191}, size_t{192}, size_t{193}, size_t{5000}}) {
    FakeString s;
    s.chars.assign(n, u'\u00f1');
    const vorn_glue::StringArg arg(&env, &s, static_cast<jint>(n), vorn_glue::StringPolicy::kStored,
                                   "world");
    ASSERT_TRUE(arg.ok()) << n;
    // U+00F1 takes two UTF-8 bytes, so n units give 2n bytes, e.g. 193 units give 386.
    EXPECT_EQ(std::strlen(arg.c_str()), 2 * n);
    EXPECT_FALSE(state.pending);
  }
}

TEST_F(GlueArgs, RefusalsNameTheArgumentAndTheIndex) {
  struct Case {
    std::u16string chars;
    vorn_glue::StringPolicy policy;
    const char* message;  // nullptr: accepted
  };
  // Indexes count UTF-16 units: 300 'x' put the lone low surrogate at index 300; under kShown the
  // lone surrogate is replaced and under kChecked U+0000 becomes a space, so both are accepted.
  const Case cases[] = {
      {std::u16string{u'w', char16_t(0xD800)}, vorn_glue::StringPolicy::kStored,
       "world contains an unpaired surrogate at index 1"},
      {std::u16string(300, u'x') + char16_t(0xDC00), vorn_glue::StringPolicy::kStored,
       "world contains an unpaired surrogate at index 300"},
      {std::u16string{u'a', char16_t(0), u'b'}, vorn_glue::StringPolicy::kShown,
       "world contains U+0000 at index 1"},
      {std::u16string{u'a', char16_t(0xD800)}, vorn_glue::StringPolicy::kShown, nullptr},
      {std::u16string{u'a', char16_t(0)}, vorn_glue::StringPolicy::kChecked, nullptr},
  };
  for (const Case& c : cases) {
    // Reset so each case sees only its own thrown class, message and pending flag.
    state = Jvm{};
    FakeString s;
    s.chars = c.chars;
    const vorn_glue::StringArg arg(&env, &s, static_cast<jint>(c.chars.size()), c.policy, "world");
    EXPECT_EQ(arg.ok(), c.message == nullptr);
    if (c.message != nullptr) {
      EXPECT_EQ(state.thrown_class, "java/lang/IllegalArgumentException");
      EXPECT_EQ(state.thrown_message, c.message);
      // A refused argument gives no text as well as a pending exception.
      EXPECT_EQ(arg.c_str(), nullptr);
    }
  }
}

TEST_F(GlueArgs, NullStringsAndArraysPassNull) {
  // A null jstring or array is accepted and passed on as null, not refused.
  const vorn_glue::StringArg s(&env, nullptr, 0, vorn_glue::StringPolicy::kStored, "data");
  EXPECT_TRUE(s.ok());
  EXPECT_EQ(s.c_str(), nullptr);
  const vorn_glue::ByteArg b(&env, nullptr, "path");
  EXPECT_TRUE(b.ok());
  EXPECT_EQ(b.c_str(), nullptr);
  const vorn_glue::IntArrayArg i(&env, nullptr, 0);
  EXPECT_TRUE(i.ok());
  EXPECT_EQ(i.data(), nullptr);
  EXPECT_EQ(i.size(), 0u);
}

TEST_F(GlueArgs, FileNameBytesAreTerminatedAndANulIsRefused) {
  for (size_t n : {size_t{1}, size_t{511}, size_t{512}, size_t{4000}}) {
    state = Jvm{};
    FakeBytes b;
    // 0xE1 bytes alone are not valid UTF-8, so a match shows ByteArg copies bytes without checking
    // their encoding.
    b.bytes.assign(n, '\xE1');  // Latin-1 bytes, not UTF-8: passed as they are
    const vorn_glue::ByteArg arg(&env, &b, "path");
    ASSERT_TRUE(arg.ok()) << n;
    EXPECT_EQ(std::string(arg.c_str()), b.bytes);
  }
  state = Jvm{};
  FakeBytes nul;
  // The explicit length keeps the bytes after the NUL, which a plain literal would cut off.
  nul.bytes = std::string("a\0b", 3);
  const vorn_glue::ByteArg arg(&env, &nul, "path");
  EXPECT_FALSE(arg.ok());
  EXPECT_EQ(state.thrown_message, "path contains a NUL byte");
}

TEST_F(GlueArgs, IntArraysOnTheStackAndOnTheHeap) {
  // Makes GetArrayLength read FakeInts for this test.
  state.arrays_are_bytes = false;
  for (size_t n : {size_t{1}, size_t{256}, size_t{257}, size_t{100000}}) {
    FakeInts a;
    a.ints.assign(n, 7);
    const vorn_glue::IntArrayArg arg(&env, &a, static_cast<jint>(n));
    ASSERT_TRUE(arg.ok());
    ASSERT_EQ(arg.size(), n);
    // Reading the last element checks that the whole array was copied, also for the 100000-element
    // case.
    EXPECT_EQ(arg.data()[n - 1], 7);
  }
}

// Counts calls so the test can see each non-null string handed to take_string released once; it
// frees what strdup allocated.
int released = 0;
void release(char* text) noexcept {
  ++released;
  std::free(text);
}

TEST_F(GlueArgs, ReturnedStringsAreConvertedAndReleased) {
  released = 0;
  // A null result gives a null jstring and nothing is released.
  EXPECT_EQ(vorn_glue::take_string(&env, nullptr, &release), nullptr);
  EXPECT_EQ(released, 0);
  // Without four-byte sequences: NewStringUTF reads the bytes as they are.
  vorn_glue::take_string(&env, strdup("vorn:m\xC3\xA1quina"), &release);
  // Each byte shows as its own char16_t, proof that this text went through NewStringUTF.
  EXPECT_EQ(state.made_string, std::u16string(u"vorn:m\u00C3\u00A1quina"));
  // With one: converted to UTF-16 with a surrogate pair, on the heap when long.
  vorn_glue::take_string(&env, strdup("\xF0\x9F\x93\x8A x"), &release);
  // U+1F4CA arrives as one surrogate pair, so this text went through NewString.
  EXPECT_EQ(state.made_string, std::u16string(u"\U0001F4CA x"));
  const std::string long_text = std::string(300, 'a') + "\xF0\x9F\x98\x80";
  vorn_glue::take_string(&env, strdup(long_text.c_str()), &release);
  EXPECT_EQ(state.made_string, std::u16string(300, u'a') + u"\U0001F600");
  // Three non-null strings were taken, each released once.
  EXPECT_EQ(released, 3);
}

TEST_F(GlueArgs, OutValuesGoIntoTheArray) {
  FakeLongs out;
  out.longs.assign(3, 0);
  const jlong values[3] = {1, -1, 42};
  vorn_glue::store_longs(&env, &out, values, 3);
  EXPECT_EQ(out.longs, (std::vector<jlong>{1, -1, 42}));
  // With a null array nothing is stored and a NullPointerException is raised instead.
  vorn_glue::store_longs(&env, nullptr, values, 3);
  EXPECT_EQ(state.thrown_class, "java/lang/NullPointerException");
}

}  // namespace
