// The reader against the real registry: values and sub-keys written here
// with the Win32 API under HKEY_CURRENT_USER, read back through the reader.
#include "registry/RegistryAPI.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace vantrel {
namespace {

// Everything the tests write lies under this key, and the whole tree is deleted around each test,
// so nothing worth keeping may be stored there.
const char* const kTestKey = "Software\\VantrelRegistryTest";

class RegistryReaderTest : public ::testing::Test {
protected:
    // Deleting beforehand too clears what a run that broke off may have left. The result is
    // ignored because the key is usually absent.
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }

    // Creates the key, with any missing parents, and sets one value in it. A null name creates the
    // key alone. subKey is appended as it stands, so it must be empty or begin with a backslash. A
    // failed ASSERT leaves only this function, not the test that called it.
    static void put(const std::string& subKey, const char* name, DWORD type, const void* data,
                    DWORD size) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kTestKey) + subKey).c_str(), 0,
                                  nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (name) {
            EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
                      ERROR_SUCCESS);
        }
        RegCloseKey(key);
    }
    static void putText(const char* name, const std::string& text) {
        // The size of a REG_SZ value includes the terminating null, so an empty text is stored as
        // one byte.
        put("", name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
    }
};

TEST_F(RegistryReaderTest, ReadsEachKindOrGivesTheDefaultUnchanged) {
    const std::string chars1023(1023, 'a');
    // The longest text that is read: 1023 characters and the null make 1024 bytes. One character
    // more and the caller gets the default, not a shortened text.
    putText("s1023", chars1023);
    putText("s1024", std::string(1024, 'b'));
    putText("empty", "");
    // An empty name stands for the key's default value, and the reader is asked for it in the same
    // way.
    putText("", "the default value");
    const unsigned char bytes[] = {0, 1, 0x7f, 0xff};
    put("", "bin", REG_BINARY, bytes, sizeof bytes);
    // A value that exists with no data must come back as empty bytes, which is different from a
    // missing value and its default.
    put("", "bin0", REG_BINARY, nullptr, 0);
    // One byte over the limit for binary data: 4096 bytes are read whole, 4097 give the default.
    const std::vector<unsigned char> big(4097, 0x5a);
    put("", "bin4097", REG_BINARY, big.data(), static_cast<DWORD>(big.size()));
    const std::vector<unsigned char> fits(4096, 0xa5);
    put("", "bin4096", REG_BINARY, fits.data(), static_cast<DWORD>(fits.size()));
    // The reader returns a signed number, so 0xfffffffe is expected back as -2.
    const DWORD minusTwo = 0xfffffffe;
    put("", "dword", REG_DWORD, &minusTwo, sizeof minusTwo);

    // The defaults are of three kinds and often differ from the type asked for, as with the number
    // 7 for a missing text. This shows that a default is handed back as it is, without conversion.
    const RegValue text = RegValue::ofText("fallback");
    const RegValue number = RegValue::ofInt(7);
    const RegValue noBytes = RegValue::ofBytes({9});
    struct Case {
        const char* subKey;
        const char* name;
        int type;
        RegValue fallback;
        RegValue expected;
    };
    const Case cases[] = {
        {"", "s1023", kRegSz, text, RegValue::ofText(chars1023)},
        {"", "s1024", kRegSz, text, text},
        {"", "empty", kRegSz, text, RegValue::ofText("")},
        {"", "", kRegSz, number, RegValue::ofText("the default value")},
        {"", "bin", kRegBinary, text, RegValue::ofBytes({0, 1, 0x7f, 0xff})},
        {"", "bin0", kRegBinary, text, RegValue::ofBytes({})},
        {"", "bin4096", kRegBinary, text, RegValue::ofBytes(fits)},
        {"", "bin4097", kRegBinary, text, text},
        {"", "dword", kRegDword, text, RegValue::ofInt(-2)},
        // The requested type decides how the data is read.
        {"", "dword", kRegBinary, text, RegValue::ofBytes({0xfe, 0xff, 0xff, 0xff})},
        {"", "missing", kRegSz, number, number},
        {"", "missing", kRegBinary, text, text},
        {"", "missing", kRegDword, noBytes, noBytes},
        {"\\NoSuchKey", "s1023", kRegSz, noBytes, noBytes},
        // A key that cannot be opened gives the default before the type is looked at.
        {"\\NoSuchKey", "s1023", 2, number, number},
    };
    for (const Case& c : cases) {
        const RegValue got = regQueryValue(RegRoot::CurrentUser, std::string(kTestKey) + c.subKey,
                                           c.name, c.type, c.fallback);
        EXPECT_TRUE(got == c.expected) << c.subKey << "\\" << c.name << " as type " << c.type;
    }
}

TEST_F(RegistryReaderTest, RefusesOtherTypesWithError1001) {
    // The value has to exist: with a key that cannot be opened, the default would be returned
    // before the type is checked and nothing would be thrown.
    putText("s", "x");
    for (int type : {0, 2, 7, 11}) {
        try {
            regQueryValue(RegRoot::CurrentUser, kTestKey, "s", type, RegValue());
            // Reached only if the call returns. Without this line a type that was wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "type " << type << " was read";
        } catch (const RegistryError& e) {
            EXPECT_EQ(e.number(), 1001);
            EXPECT_STREQ(e.what(), "Unsupported value type");
        }
    }
}

TEST_F(RegistryReaderTest, ListsSubKeysInOrder) {
    std::vector<std::string> expected;
    for (int i = 0; i < 250; ++i) {
        char name[16];
        // The zero padding makes the order of creation the same as the alphabetical one, Sub000 to
        // Sub249, so the expected list needs no sorting.
        std::snprintf(name, sizeof name, "Sub%03d", i);
        expected.push_back(name);
        put(std::string("\\Many\\") + name, nullptr, 0, nullptr, 0);
    }
    // A key without sub-keys. It and a key that does not exist both give an empty list, and
    // neither is an error.
    put("\\None", nullptr, 0, nullptr, 0);

    EXPECT_EQ(regEnumSubKeys(RegRoot::CurrentUser, std::string(kTestKey) + "\\Many"), expected);
    EXPECT_TRUE(regEnumSubKeys(RegRoot::CurrentUser, std::string(kTestKey) + "\\None").empty());
    EXPECT_TRUE(regEnumSubKeys(RegRoot::CurrentUser, std::string(kTestKey) + "\\Missing").empty());
}

TEST_F(RegistryReaderTest, TheEmptyPathListsTheRootItself) {
    const auto contains = [](const std::vector<std::string>& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // What the root holds depends on the machine, so only names found on any Windows system are
    // looked for, not a full list.
    const std::vector<std::string> classes = regEnumSubKeys(RegRoot::ClassesRoot, "");
    EXPECT_TRUE(contains(classes, "CLSID"));
    EXPECT_TRUE(contains(classes, ".ini"));
    EXPECT_TRUE(contains(regEnumSubKeys(RegRoot::CurrentUser, ""), "Software"));
    EXPECT_TRUE(contains(regEnumSubKeys(RegRoot::LocalMachine, ""), "Software"));
    // The root handle stays usable: nothing closed it.
    EXPECT_EQ(regEnumSubKeys(RegRoot::ClassesRoot, ""), classes);
}

}  // namespace
}  // namespace vantrel
