#include "nandrig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "fixture.h"
#include "hostbus.h"
#include "tfs.h"

namespace {
std::vector<std::pair<u32, std::array<u8, HOSTNAND_PAGE_BYTES>>> g_Formatted;
std::string g_Path;

bool erased(const std::array<u8, HOSTNAND_PAGE_BYTES>& a) {
  for (u8 b : a) {
    if (b != 0xFF) return false;
  }
  return true;
}

void powerOnFresh() {
  if (g_Path.empty()) {
    char name[] = "/tmp/nandrigXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    g_Path = name;
  }
  unlink(g_Path.c_str());
  ASSERT_TRUE(hostnand_PowerOn(g_Path.c_str(), nandrig_Config()));
  ASSERT_TRUE(hostnand_AttachBus());
}
}  // namespace

t_hostnand_Config nandrig_Config() {
  t_hostnand_Config c;
  c.v_ReadNs = 1'000;
  c.v_ProgramNs = 3'000;
  c.v_EraseNs = 10'000;
  return c;
}

void nandrig_Fresh() {
  fixture_PowerOn();
  powerOnFresh();
  if (g_Formatted.empty()) {
    hostnand_Prepare();
    ASSERT_EQ(ftl_format(0), 0);
    std::array<u8, HOSTNAND_PAGE_BYTES> a;
    for (u32 p = 0; p < HOSTNAND_PAGES; ++p) {
      hostnand_Peek(p, 0, a.data(), HOSTNAND_PAGE_BYTES);
      if (!erased(a)) g_Formatted.emplace_back(p, a);
    }
    ::testing::Test::RecordProperty("formatted_pages", static_cast<int>(g_Formatted.size()));
    return;
  }
  for (const auto& [page, bytes] : g_Formatted) hostnand_Poke(page, 0, bytes.data(), HOSTNAND_PAGE_BYTES);
}

void nandrig_Reboot() {
  fixture_PowerOn();
  hostnand_PowerOff();
  ASSERT_TRUE(hostnand_PowerOn(g_Path.c_str(), nandrig_Config()));
}
