// The download scenarios written once for both links (download_scenarios.cpp):
// each jobs test program instantiates both suites on its own link.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "support/program/job_link.h"

class DownloadScenarioTest : public ::testing::TestWithParam<pagelark::test::LINKCASE> {};
// The scenarios whose window differs with the run mode: true is windowed.
class DownloadModeScenarioTest
    : public ::testing::TestWithParam<std::tuple<pagelark::test::LINKCASE, bool>> {};

// Test names: the link, and the run mode.
std::string LinkName(const ::testing::TestParamInfo<pagelark::test::LINKCASE> &info);
std::string LinkModeName(
    const ::testing::TestParamInfo<std::tuple<pagelark::test::LINKCASE, bool>> &info);
