/*
 * Checks the resource calls against small tables registered for one instance handle, in which
 * strings, data and dialogs are looked up. The fixture registers the table before each test and
 * withdraws it afterwards. It also compares the number of global blocks before and after, so a
 * test must free whatever it loads.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "platform/platform.h"

namespace {

const char kHeader[] = "%!PS-Adobe\r\n/bd {bind def} bind def\r\n";
const char kInit[] = {'a', 'b', 'c'};  // data need not end with a NUL

// The ids are in no order and 0 is a valid one, so a lookup can neither rely on sorting nor take 0
// for the end.
const STRINGRESOURCE kStrings[] = {
    {2, "Pagelark"},
    {35, "*.PFB"},
    {36, "*.PS"},
    {0, "Downloading will be canceled after current font has been downloaded"},
};
const DATARESOURCE kData[] = {
    {"TEXT", "PSHeader", kHeader, sizeof kHeader - 1},
    {"TEXT", "Init", kInit, sizeof kInit},
    {"OTHER", "FontList", "x", 1},
};
const DIALOGRESOURCE kDialogs[] = {
    {"AboutBox", 0, 12, 18, 142, 140, nullptr, nullptr, "About", "Helv", 8, nullptr, 0}};
// Each count must match its array by hand; an entry added above is not found until its number is
// raised here.
const RESOURCETABLE kTable = {kStrings, 4, nullptr, 0, kDialogs, 1, nullptr, 0, kData, 3};
constexpr HINSTANCE kInstance = 7;

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetInstanceResources(kInstance, &kTable);
    platform::SetMemoryChecking(true);
    before_ = platform::GetMemoryCounters();
  }
  void TearDown() override {
    EXPECT_EQ(platform::GetMemoryCounters().globalBlocks, before_.globalBlocks);
    SetInstanceResources(kInstance, nullptr);
  }
  platform::MemoryCounters before_{};
};

TEST_F(ResourcesTest, StringLoadsAreCutToTheBuffer) {
  // The size includes the NUL: "*.PFB" just fits in 6, and 50 keeps 49 characters of the long
  // text. An unknown id gives an empty string and 0.
  struct Case {
    UINT id;
    int size;
    const char *expected;
  } cases[] = {
      {35, 6, "*.PFB"},    {36, 6, "*.PS"},
      {2, 50, "Pagelark"}, {2, 5, "Page"},
      {2, 1, ""},          {0, 50, "Downloading will be canceled after current font h"},
      {99, 50, ""},
  };
  for (const Case &c : cases) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadString(kInstance, c.id, buffer, c.size), static_cast<int>(strlen(c.expected)));
    EXPECT_STREQ(buffer, c.expected) << c.id << " size " << c.size;
    // The byte just past the size given must still be the filler.
    EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer";
  }
  char buffer[8] = "x";
  EXPECT_EQ(LoadString(kInstance + 1, 2, buffer, 8), 0) << "an instance without resources";
  EXPECT_STREQ(buffer, "");
}

TEST_F(ResourcesTest, TextResourcesAreFoundWithoutRegardToCase) {
  struct Case {
    const char *name;
    const char *type;
    bool found;
  } cases[] = {
      {"PSHeader", "TEXT", true},  {"psheader", "text", true}, {"INIT", "Text", true},
      {"FontList", "TEXT", false}, {"Missing", "TEXT", false}, {"PSHeader", "OTHER", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(FindResource(kInstance, c.name, c.type) != 0, c.found) << c.name << "/" << c.type;
  }
  // The result is the table's own entry, not a copy, so the addresses can be compared.
  EXPECT_EQ(FindDialogResource(kInstance, "aboutbox"), &kDialogs[0]);
  EXPECT_EQ(FindDialogResource(kInstance, "CancelBox"), nullptr);
}

TEST_F(ResourcesTest, LoadedTextIsAMovableCopyEndedByANul) {
  HRSRC found = FindResource(kInstance, "init", "TEXT");
  EXPECT_EQ(SizeofResource(kInstance, found), 3u);
  HGLOBAL loaded = LoadResource(kInstance, found);
  ASSERT_NE(loaded, 0);
  EXPECT_EQ(platform::GetMemoryCounters().globalBlocks, before_.globalBlocks + 1);
  LPSTR first = LockResource(loaded);
  EXPECT_STREQ(first, "abc");
  GlobalUnlock(loaded);
  LPSTR second = LockResource(loaded);
  // With memory checking on, the block is at another address at the next lock, so a pointer kept
  // from before GlobalUnlock must not be used again.
  EXPECT_NE(second, first);
  EXPECT_STREQ(second, "abc");
  GlobalUnlock(loaded);
  // Success is reported as zero here, the reverse of the usual sense.
  EXPECT_FALSE(FreeResource(loaded));

  HGLOBAL header = LoadResource(kInstance, FindResource(kInstance, "PSHEADER", "TEXT"));
  EXPECT_EQ(std::string(LockResource(header)), kHeader);
  GlobalUnlock(header);
  FreeResource(header);

  // Makes just the next allocation fail: the first load below returns 0 for want of memory, the
  // second because it is given no resource. TearDown then confirms that neither left a block
  // behind.
  platform::FailNextAllocations(1);
  EXPECT_EQ(LoadResource(kInstance, found), 0);
  EXPECT_EQ(LoadResource(kInstance, 0), 0);
}

}  // namespace
